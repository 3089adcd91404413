/*
 * Adds script commands that drive the remote configuration and the cross-promotion, and the two
 * report sections that show the outcome. The parsers check the words when a script line is read,
 * and the steps look their managers up only when they run, so a manager missing at that point
 * fails the step and not the parse. The report lambdas likewise search the engine on each call and
 * keep only a reference to it.
 */
#include "headless/RemoteReport.h"

#include <charconv>

#include "platform/engine/EnumNames.h"
#include "publisher/DepotInfo.h"
#include "platform/ui/UiRoot.h"
#include "platform/services/ObjectStorage.h"
#include "platform/ui/Sprite.h"
#include "remote/CrossPromoActivator.h"
#include "remote/FirebaseRemoteConfigManager.h"
#include "remote/GUI_CrossPromotion.h"
#include "remote/Manager_CrossPromotion.h"
#include "remote/Manager_RemoteConfiguration.h"

namespace {

// Gives the first match, or null when there is none. Callers look again each time and don't store
// the pointer.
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
    // Reached only by a value outside the enumeration, which then reads as "stored".
    return "stored";
}

using Status = ScriptStep::Status;
using Outcome = ScriptStep::Outcome;

// One step serves the four forms of `promo`. The parser lets no other word through, so whatever
// passes the json, menu and pause tests below is `place`.
class PromoStep final : public ScriptStep {
public:
    PromoStep(std::string what, std::string value) : what_(std::move(what)), value_(std::move(value)) {}
    Outcome run(ScriptContext& ctx) override {
        if (what_ == "json") {
            FirebaseRemoteConfigManager* manager = first<FirebaseRemoteConfigManager>(ctx.engine);
            if (!manager) return {Status::Failed, "there is no FirebaseRemoteConfigManager"};
            // The text replaces the manager's default and stays there after the step, so a later
            // ParseJSON starts from it too.
            manager->defaultEconomyJSON = value_;
            manager->ParseJSON();
            return {};
        }
        if (what_ == "menu" || what_ == "pause") {
            Manager_CrossPromotion* promotion = Manager_CrossPromotion::instance();
            if (!promotion) return {Status::Failed, "there is no Manager_CrossPromotion"};
            // std::stoi throws on text that is no number or does not fit an int. The parser has
            // already checked the value with from_chars, so a step made elsewhere needs the same
            // check.
            const int id = std::stoi(value_);
            if (what_ == "menu") promotion->SetPromoMenuID(id);
            else promotion->SetPromoPauseID(id);
            return {};
        }
        ui::UiRoot* top = nullptr;
        for (ui::UiRoot* root : ctx.engine.findComponents<ui::UiRoot>()) {
            // The strict comparison keeps the first root found on a tie: with sort orders 0, 5 and
            // 5 the second root is chosen.
            if (!top || root->sortOrder > top->sortOrder) top = root;
        }
        if (!top) return {Status::Failed, "there is no UI root to place " + value_ + " under"};
        auto placed = ctx.engine.instantiate(engine::TemplateRef{value_}, &top->entity().transform());
        if (!placed) return {Status::Failed, placed.error().message};
        return {};
    }

private:
    std::string what_, value_;
};

/// Gives the checkout's depot an identity and the variant a bucket, as a build's scene does, and
/// asks for the remote file again: the requests then reach the configured endpoints (a
/// checkout's depot holds no identity, so without this a run never asks the network).
class RemoteRequestStep final : public ScriptStep {
public:
    explicit RemoteRequestStep(std::string bucket) : bucket_(std::move(bucket)) {}
    Outcome run(ScriptContext& ctx) override {
        Manager_RemoteConfiguration* manager = first<Manager_RemoteConfiguration>(ctx.engine);
        DepotInfo* depot = first<DepotInfo>(ctx.engine);
        if (!manager || !manager->configuration()) return {Status::Failed, "there is no remote configuration manager"};
        // A missing depot, a depot without truck1 and a truck without a TruckInfo all end as null
        // here and share the message below.
        TruckInfo* truck = depot && depot->truck1 ? depot->truck1->getComponentInChildren<TruckInfo>() : nullptr;
        if (!truck) return {Status::Failed, "there is no depot with a TruckInfo"};
        truck->truckName.set("script password");
        if (auto encrypted = depot->Encrypt("eu-west-1:00000000-0000-0000-0000-000000000000"); !encrypted) {
            return {Status::Failed, "the depot cannot be encrypted: " + encrypted.error().message};
        }
        // The bucket goes in before the request, so that the configuration already holds it when
        // the manager asks.
        manager->configuration()->BUCKET_NAME.set(bucket_);
        manager->RequestConfigurationFile();
        return {};
    }

private:
    std::string bucket_;
};

}  // namespace

void registerRemoteCommands(ScriptCommands& commands) {
    commands.add("remote-request", [](const ScriptLine& line) -> engine::Result<std::unique_ptr<ScriptStep>> {
        if (line.words.size() != 2) return engine::makeError("expected remote-request BUCKET");
        const std::string bucket = unquoteScriptWord(line.words[1]);
        // A word of nothing but quotes passes the count above and is empty once unquoted, so it is
        // refused here.
        if (bucket.empty()) return engine::makeError("expected remote-request BUCKET");
        return std::unique_ptr<ScriptStep>(new RemoteRequestStep(bucket));
    });
    commands.add("promo", [](const ScriptLine& line) -> engine::Result<std::unique_ptr<ScriptStep>> {
        const auto& w = line.words;
        const char* usage = "expected promo json TEXT, promo menu ID, promo pause ID or promo place TEMPLATE";
        if (w.size() != 3) return engine::makeError(usage);
        const std::string value = unquoteScriptWord(w[2]);
        if (w[1] == "menu" || w[1] == "pause") {
            int id = 0;
            const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), id);
            // The whole text has to be used up: "12" passes, "12a" stops at the letter and is
            // refused, and a number too large for an int sets the error. The step's std::stoi
            // relies on this.
            if (error != std::errc() || end != value.data() + value.size()) return engine::makeError("promo " + w[1] + ": ID is a whole number");
        } else if (w[1] != "json" && w[1] != "place") {
            // A template's name is not checked at this point; a wrong one shows only when the step
            // instantiates it.
            return engine::makeError(usage);
        }
        return std::unique_ptr<ScriptStep>(new PromoStep(w[1], value));
    });
}

void addRemoteReport(Report& report, engine::Engine& engine) {
    report.addSection("remote", [&engine]() -> nlohmann::json {
        Manager_RemoteConfiguration* manager = first<Manager_RemoteConfiguration>(engine);
        // Without a manager the section holds this one key, so a reader has to test "present"
        // before the rest.
        if (!manager) return {{"present", false}};
        const services::ObjectStorage* storage = engine.service<services::ObjectStorage>();
        nlohmann::json r = {{"present", true},
                            {"storeConfigured", storage && storage->configured()},
                            {"source", sourceName(manager->source)},
                            {"requests", manager->requestsMade},
                            {"received", manager->configurationReceivedSucessful},
                            {"secondAttempt", manager->secondAttempt},
                            {"lastFailure", manager->lastFailure},
                            {"startToAppliedMs", manager->startToAppliedMs ? nlohmann::json(*manager->startToAppliedMs) : nlohmann::json()},
                            {"mainThreadMs", manager->mainThreadMs}};
        // The keys below are left out, not set to null, when their configuration, manager or data
        // is missing.
        if (Config_RemoteConfiguration* config = manager->configuration()) {
            r["refreshPeriod"] = config->refreshPeriod();
            r["lastRefresh"] = Config_RemoteConfiguration::iso8601(config->lastRefresh());
        }
        if (Manager_CrossPromotion* promotion = first<Manager_CrossPromotion>(engine)) {
            // The ids go out as numbers, the form `promo menu` and `promo pause` take, while the
            // rows of the other section use the names.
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
        // Without a configuration "present" stays true, with no rows and an empty "moreGames".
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
            // Either reference may be empty: a slot without a panel counts as not shown, and one
            // without an image has an empty sprite name.
            const engine::Entity* panel = slot->pnPromo.get();
            const ui::Sprite* image = slot->spPromoImage.get();
            slots.push_back({{"location", engine::enumName(slot->promoLocation)},
                             {"selectedPromo", static_cast<int>(slot->selectedPromo)},
                             {"shown", panel && panel->activeInHierarchy()},
                             {"sprite", image ? image->spriteName() : std::string()}});
        }
        // The fetched data is static, so it is read without looking for a
        // FirebaseRemoteConfigManager in the scenes.
        const FirebaseData& data = FirebaseRemoteConfigManager::fetchedData();
        bool popUpShown = false;
        for (CrossPromoActivator* activator : engine.findComponents<CrossPromoActivator>()) {
            // One visible pop-up among the activators is enough.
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
