/*
 * Describes the main menu as JSON, gathered afresh from the live components each time the section
 * is asked for. Panel, banner and buttons come from what is active in the scene, while the policy
 * and rating values come from the menu's manager and its data.
 */
#include "headless/MenuReport.h"

#include "menus/Data_MainMenu.h"
#include "menus/GUI_MainMenu.h"
#include "menus/GUI_MainMenuButtons.h"
#include "menus/Manager_MainMenu.h"
#include "platform/engine/EnumNames.h"
#include "platform/services/TimeZone.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Panel.h"

namespace {

// A template because the references are to different widget types. An empty reference counts as
// hidden.
template <class W>
bool shown(const engine::Ref<W>& widget) {
    const W* w = widget.get();
    return w && w->entity().activeInHierarchy();
}

}  // namespace

void addMenuReport(Report& report, engine::Engine& engine) {
    report.addSection("menu", [&engine]() -> nlohmann::json {
        GUI_MainMenu* gui = engine.findComponent<GUI_MainMenu>();
        if (!gui) return nullptr;
        nlohmann::json menu;
        // The game-mode panel is tested first, so it wins if the main panel is active as well.
        menu["panel"] = shown(gui->pnGameMode) ? nlohmann::json("gameMode")
                        : shown(gui->pnMainMenu) ? nlohmann::json("main")
                                                 : nlohmann::json(nullptr);
        menu["banner"] = shown(gui->wgPolicy);
        menu["rateButton"] = shown(gui->btRateUs);
        // Made an array from the start, since a default JSON value would be reported as null when
        // no button is shown.
        nlohmann::json buttons = nlohmann::json::array();
        bool moreGames = false;
        bool privacy = false;
        for (GUI_MainMenuButtons* button : engine.findComponents<GUI_MainMenuButtons>()) {
            // Inactive buttons are skipped before the flags are set, so `moreGames` and `privacy`
            // mean shown, not merely present.
            if (!button->entity().activeInHierarchy()) continue;
            buttons.push_back(engine::enumName(button->mainMenuButton));
            moreGames = moreGames || button->mainMenuButton == MainMenuButton::MORE_GAMES;
            privacy = privacy || button->mainMenuButton == MainMenuButton::PRIVACY;
        }
        menu["moreGames"] = moreGames;
        menu["privacy"] = privacy;
        menu["buttons"] = std::move(buttons);
        const ui::Label* title = gui->lbGameTitle.get();
        menu["title"] = title ? nlohmann::json(title->text()) : nlohmann::json(nullptr);
        const Manager_MainMenu* manager = engine.findComponent<Manager_MainMenu>();
        // A missing manager leaves `data` null too, so `policyViewed` is null in either case,
        // while `rateUsCounter` needs the manager alone.
        const Data_MainMenu* data = manager ? manager->dataMainMenu.get() : nullptr;
        menu["policyViewed"] = data ? nlohmann::json(data->policyViewed()) : nlohmann::json(nullptr);
        menu["rateUsCounter"] = manager ? nlohmann::json(manager->rateUsCounter) : nlohmann::json(nullptr);
        const services::TimeZoneNow zone = services::timeZoneOf(engine).now();
        menu["timeZone"] = {{"offsetHours", zone.utcOffsetHours}, {"daylightSaving", zone.daylightSaving}};
        return menu;
    });
}
