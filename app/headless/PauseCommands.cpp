/*
 * Drives the pause menu's sliders and the application's focus and pause notices from a script, and
 * reports the menu's state. Slides go through pointer input, so the slider's own handling sets the
 * value, while the notices are given straight to the engine. The report starts from the game-menu
 * manager, goes on to its screen and then to the widgets, and each missing link turns the entries
 * behind it into null or false.
 */
#include "headless/PauseCommands.h"

#include <map>

#include "core/Manager_PlayerSettings.h"
#include "menus/GUI_GameMenu.h"
#include "menus/Manager_GameMenu.h"
#include "menus/MultiToggledObjects.h"
#include "menus/SelectableButton.h"
#include "menus/SelectionButtons.h"
#include "platform/engine/Entity.h"
#include "platform/engine/EnumNames.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/UiRegistry.h"
#include "platform/ui/UiRoot.h"
#include "platform/ui/WidgetLookup.h"

using engine::makeError;
using engine::Result;
using Status = ScriptStep::Status;
using Outcome = ScriptStep::Outcome;

namespace {

/// The script's slider finger: apart from the HUD commands' fingers (100 and up).
constexpr int kSliderPointerId = 90;

// Works out the screen point that stands for a value on the track and taps it. Each run finishes
// with the finger up, so one fixed pointer id can serve every slide.
class Slide final : public ScriptStep {
public:
    Slide(std::string target, float value) : target_(std::move(target)), value_(value) {}
    Outcome run(ScriptContext& ctx) override {
        const ui::UiRegistry* registry = ui::UiRegistry::find(ctx.engine);
        // The tap point is computed from the widget's rectangle, which must be laid out first when
        // nothing is drawn.
        if (registry && !registry->drawn) ui::UiRoot::layoutActive(ctx.engine);
        ui::Widget* widget = ui::findWidget(ctx.engine, target_);
        ui::Slider* slider = widget ? widget->getComponent<ui::Slider>() : nullptr;
        // Covers two cases with one message: no widget of that name, and a widget that has no
        // slider on it.
        if (!slider) return {Status::Failed, "no shown slider is named \"" + target_ + "\""};
        const ui::Rect r = widget->screenRect();
        const bool horizontal = slider->direction == ui::SliderDirection::LeftToRight ||
                                slider->direction == ui::SliderDirection::RightToLeft;
        const bool reversed = slider->direction == ui::SliderDirection::RightToLeft ||
                              slider->direction == ui::SliderDirection::TopToBottom;
        // Turns the value into a distance from the left or bottom edge. With the track from x =
        // 100 and 200 wide, 0.25 gives x = 150 left to right, and x = 250 right to left, where
        // `along` is 0.75.
        const float along = reversed ? 1.0f - value_ : value_;
        // The other axis takes the middle of the rectangle, so the point lies on the widget
        // whatever its thickness.
        const glm::vec2 at = horizontal ? glm::vec2{r.x + along * r.width, r.y + r.height * 0.5f}
                                        : glm::vec2{r.x + r.width * 0.5f, r.y + along * r.height};
        ctx.engine.input().queuePointerDown(kSliderPointerId, at);
        ctx.engine.input().queuePointerUp(kSliderPointerId, at);
        return {};
    }

private:
    std::string target_;
    float value_;
};

// One step for both notices. The flag's sense differs: true means focus gained for Focus, but sent
// to the background for Pause.
class Notice final : public ScriptStep {
public:
    enum class Kind { Focus, Pause };
    Notice(Kind kind, bool value) : kind_(kind), value_(value) {}
    Outcome run(ScriptContext& ctx) override {
        if (kind_ == Kind::Focus) {
            ctx.engine.setApplicationFocused(value_);
        } else {
            ctx.engine.setApplicationPaused(value_);
        }
        return {};
    }

private:
    Kind kind_;
    bool value_;
};

// Finds the control type by comparing the group's current button with the screen's three known
// ones, by identity.
nlohmann::json selectedControl(const GUI_GameMenu& screen) {
    const SelectionButtons* group = screen.sbControlButtons.get();
    const SelectableButton* selected = group ? group->currentButton.get() : nullptr;
    // Must come before the comparisons: a null selection would equal an empty `arrowsControl`
    // reference and be reported as ARROWS.
    if (!selected) return nullptr;
    using Type = Manager_PlayerSettings::TypeControl;
    if (selected == screen.arrowsControl.get()) return engine::enumName(Type::ARROWS);
    if (selected == screen.steeringWheelControl.get()) return engine::enumName(Type::STEER);
    if (selected == screen.accelerometerControl.get()) return engine::enumName(Type::ACCEL);
    return nullptr;
}

}  // namespace

void registerPauseCommands(ScriptCommands& commands) {
    commands.add("slide", [](const ScriptLine& line) -> Result<std::unique_ptr<ScriptStep>> {
        if (line.words.size() != 3) return makeError("expected slide TARGET VALUE (0 to 1 along the slider)");
        auto value = parseScriptNumber(line.words[2]);
        // Both ends are allowed, and a value outside is refused, not clamped, as its point would
        // lie off the track.
        if (!value || *value < 0.0 || *value > 1.0) return makeError("expected slide TARGET VALUE with VALUE from 0 to 1");
        return std::unique_ptr<ScriptStep>(new Slide(unquoteScriptWord(line.words[1]), static_cast<float>(*value)));
    });
    commands.add("focus", [](const ScriptLine& line) -> Result<std::unique_ptr<ScriptStep>> {
        // Only the two exact words pass, so the comparison below can take anything but "gained" to
        // be "lost".
        if (line.words.size() != 2 || (line.words[1] != "lost" && line.words[1] != "gained")) {
            return makeError("expected focus lost or focus gained");
        }
        return std::unique_ptr<ScriptStep>(new Notice(Notice::Kind::Focus, line.words[1] == "gained"));
    });
    commands.add("app", [](const ScriptLine& line) -> Result<std::unique_ptr<ScriptStep>> {
        if (line.words.size() != 2 || (line.words[1] != "pause" && line.words[1] != "resume")) {
            return makeError("expected app pause or app resume");
        }
        return std::unique_ptr<ScriptStep>(new Notice(Notice::Kind::Pause, line.words[1] == "pause"));
    });
}

// Captures no engine because the manager is reached through its own instance, asked for on each
// call.
void addPauseReport(Report& report, engine::Engine& /*engine*/) {
    report.addSection("pause", []() -> nlohmann::json {
        const Manager_GameMenu* manager = Manager_GameMenu::instance();
        if (!manager) return nullptr;
        const engine::AudioSource* music = manager->audioSource.get();
        nlohmann::json out = {{"gameIsPaused", manager->gameIsPaused},
                              {"musicVolume", music ? nlohmann::json(music->volume) : nlohmann::json(nullptr)}};
        const GUI_GameMenu* screen = manager->guiGameMenu.get();
        out["screen"] = screen != nullptr;
        const ui::Panel* panel = screen ? screen->pnPause.get() : nullptr;
        // The null test comes first and makes the entry false, not null, when there is no screen
        // or panel.
        out["panel"] = panel && panel->entity().activeInHierarchy();
        out["controls"] = screen ? selectedControl(*screen) : nlohmann::json(nullptr);
        const ui::Toggle* units = screen ? screen->tgUnits.get() : nullptr;
        // Read from the toggle, so it tells what the menu shows, which need not be the stored
        // setting.
        out["units"] = units ? nlohmann::json(units->value() ? "KMH" : "MPH") : nlohmann::json(nullptr);
        const ui::Slider* volume = screen ? screen->slVolume.get() : nullptr;
        out["volume"] = volume ? nlohmann::json(volume->value()) : nlohmann::json(nullptr);
        const MultiToggledObjects* language = screen ? screen->mTLanguage.get() : nullptr;
        // The selector's state number is cast straight to the enum, so its states must stay in the
        // same order as the Language values.
        out["language"] = language ? nlohmann::json(engine::enumName(static_cast<Manager_PlayerSettings::Language>(language->currentState())))
                                   : nlohmann::json(nullptr);
        return out;
    });
}
