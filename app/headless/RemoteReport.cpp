#include "headless/RemoteReport.h"

#include "platform/engine/EnumNames.h"
#include "platform/services/ObjectStorage.h"
#include "platform/ui/Sprite.h"
#include "remote/CrossPromoActivator.h"
#include "remote/FirebaseRemoteConfigManager.h"
#include "remote/GUI_CrossPromotion.h"
#include "remote/Manager_CrossPromotion.h"
#include "remote/Manager_RemoteConfiguration.h"

namespace {

template <class T>
T* first(engine::Engine& engine) {
    const auto found = engine.findComponents<T>();
    return found.empty() ? nullptr : found.front();
}

const char* sourceName(Manager_RemoteConfiguration::Source source) {
    switch (source) {
        case Manager_RemoteConfiguration::Source::Stored: return "stored";
        case Manager_RemoteConfiguration::Source::Fallback: return "fallback";
        case Manager_RemoteConfiguration::Source::Remote: return "remote";
    }
    return "stored";
}

}  // namespace

void addRemoteReport(Report& report, engine::Engine& engine) {
    report.addSection("remote", [&engine]() -> nlohmann::json {
        Manager_RemoteConfiguration* manager = first<Manager_RemoteConfiguration>(engine);
        if (!manager) return {{"present", false}};
        const services::ObjectStorage* storage = engine.service<services::ObjectStorage>();
        nlohmann::json r = {{"present", true},
                            {"storeConfigured", storage && storage->configured()},
                            {"source", sourceName(manager->source)},
                            {"requests", manager->requestsMade},
                            {"received", manager->configurationReceivedSucessful},
                            {"secondAttempt", manager->secondAttempt},
                            {"lastFailure", manager->lastFailure}};
        if (Config_RemoteConfiguration* config = manager->configuration()) {
            r["refreshPeriod"] = config->refreshPeriod();
            r["lastRefresh"] = Config_RemoteConfiguration::iso8601(config->lastRefresh());
        }
        if (Manager_CrossPromotion* promotion = first<Manager_CrossPromotion>(engine)) {
            r["promoMenu"] = static_cast<int>(promotion->GetPromoMenu());
            r["promoPause"] = static_cast<int>(promotion->GetPromoPause());
            if (Data_CrossPromotion* data = promotion->data()) {
                r["promoMenuLaunched"] = data->promoMenuLaunched();
                r["promoPauseLaunched"] = data->promoPauseLaunched();
            }
        }
        return r;
    });
    report.addSection("crossPromotion", [&engine]() -> nlohmann::json {
        Manager_CrossPromotion* promotion = first<Manager_CrossPromotion>(engine);
        if (!promotion) return {{"present", false}};
        nlohmann::json rows = nlohmann::json::array();
        std::string moreGames;
        if (Config_CrossPromotion* config = promotion->configuration()) {
            for (Config_CrossPromotion::Promo promo : Config_CrossPromotion::kPromos) {
                rows.push_back({{"promo", engine::enumName(promo)},
                                {"url", config->GetURLOfPromo(promo)},
                                {"sprite", config->GetSpriteNameOfPromo(promo)}});
            }
            moreGames = config->GOOGLE_PLAY_DEVELOPER_URL;
        }
        nlohmann::json slots = nlohmann::json::array();
        for (GUI_CrossPromotion* slot : engine.findComponents<GUI_CrossPromotion>()) {
            const engine::Entity* panel = slot->pnPromo.get();
            const ui::Sprite* image = slot->spPromoImage.get();
            slots.push_back({{"location", engine::enumName(slot->promoLocation)},
                             {"selectedPromo", static_cast<int>(slot->selectedPromo)},
                             {"shown", panel && panel->activeInHierarchy()},
                             {"sprite", image ? image->spriteName() : std::string()}});
        }
        const FirebaseData& data = FirebaseRemoteConfigManager::fetchedData();
        bool popUpShown = false;
        for (CrossPromoActivator* activator : engine.findComponents<CrossPromoActivator>()) {
            if (const engine::Entity* popUp = activator->CrossPromoPopUp.get(); popUp && popUp->activeInHierarchy()) popUpShown = true;
        }
        return {{"present", true},
                {"rows", rows},
                {"moreGames", moreGames},
                {"slots", slots},
                {"popUp",
                 {{"enabled", data.crosspromo_enabled},
                  {"constantlyShow", data.crosspromo_constantly_show},
                  {"imageId", data.crosspromo_image_id},
                  {"link", data.crosspromo_link},
                  {"description", data.crosspromo_description},
                  {"alreadyShownInSession", CrossPromoActivator::AlreadyShownInSession()},
                  {"shown", popUpShown}}}};
    });
}
