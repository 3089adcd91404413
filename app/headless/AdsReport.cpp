/*
 * Puts the ad adapters under script control and reports their state as JSON. An `ads` line is
 * checked when it is parsed and becomes a closure, which AdsStep keeps until the step runs. Each
 * closure looks its objects up from the engine at that moment, so a script can be parsed before
 * the objects it drives exist. The report section repeats the lookup whenever it is written: the
 * facade leads to the time counter and both adapters, while the networks are found through the
 * engine. A missing object becomes a failed step or a `present: false` entry, not a parse error.
 */
#include "headless/AdsReport.h"

#include <functional>

#include "ads/Admob_Universal.h"
#include "ads/AdsTimeCounter.h"
#include "ads/Fyber_Qor.h"
#include "ads/Manager_Ads.h"
#include "platform/engine/EnumNames.h"
#include "platform/services/ads/SimulatedAdNetworks.h"

using engine::makeError;
using engine::Result;
using Status = ScriptStep::Status;
using Outcome = ScriptStep::Outcome;

namespace {

// Null gives an object with `present` alone, so a reader has to test that key before the others.
// The double braces matter: nlohmann reads a list of string-first pairs as an object, while a
// single pair of braces would make the array ["present", false]. The keys repeat the fields'
// spelling.
nlohmann::json admobJson(const Admob_Universal* admob) {
    if (!admob) return {{"present", false}};
    return {{"present", true},
            {"initialized", admob->initialized},
            {"intersitialLoaded", admob->intersitialLoaded},
            {"adlocation", engine::enumName(admob->adlocation)},
            {"admobFromPauseFlag", admob->admobFromPauseFlag},
            {"handleOnAdBannerFailedToLoadFlag", admob->handleOnAdBannerFailedToLoadFlag},
            {"handeOnAdInterstitialClosedFlag", admob->handeOnAdInterstitialClosedFlag},
            {"interstitial", static_cast<bool>(admob->interstitial)},
            {"banner", static_cast<bool>(admob->bannerView)},
            {"requests", {{"interstitial", admob->interstitialRequests()}, {"banner", admob->bannerRequests()}}},
            {"interstitialShows", admob->interstitialShows()}};
}

// The user id itself stays out of the report; only whether it is non-empty is written.
nlohmann::json fyberJson(const Fyber_Qor* fyber) {
    if (!fyber) return {{"present", false}};
    return {{"present", true},
            {"initialize", fyber->initialize},
            {"disableAds", fyber->disableAds},
            {"userIdKnown", !fyber->userId.empty()},
            {"videoAdAvailable", fyber->IsVideoAdAvailable()},
            {"videoRewardAvailable", fyber->IsVideoRewardAvailable()},
            {"requests", {{"interstitial", fyber->interstitialRequests()}, {"rewardedVideo", fyber->rewardedVideoRequests()}}}};
}

// These counts come from the networks' side. The adapters' own request counts stand in admobJson
// and fyberJson, so the two sides can be compared when a request seems to get lost between them.
nlohmann::json networksJson(const services::SimulatedAdNetworks* networks) {
    if (!networks) return {{"present", false}};
    const services::AdNetworkCounts& c = networks->counts();
    const services::AdScreen screen = networks->screen();
    return {{"present", true},
            {"interstitialFill", std::string(services::adFillName(networks->settings().interstitial))},
            {"bannerFill", std::string(services::adFillName(networks->settings().banner))},
            {"loadSeconds", networks->settings().loadSeconds},
            {"interstitialLoads", c.interstitialLoads},
            {"interstitialsLoaded", c.interstitialsLoaded},
            {"interstitialLoadFailures", c.interstitialLoadFailures},
            {"interstitialShows", c.interstitialShows},
            {"interstitialCloses", c.interstitialCloses},
            {"bannerLoads", c.bannerLoads},
            {"bannersLoaded", c.bannersLoaded},
            {"bannerLoadFailures", c.bannerLoadFailures},
            {"videoInterstitialRequests", c.videoInterstitialRequests},
            {"videoRewardedRequests", c.videoRewardedRequests},
            {"screen", {{"banner", screen.banner}, {"interstitial", screen.interstitial}}}};
}

/// One `ads` command: what it does to the adapters, the facade or the networks.
class AdsStep final : public ScriptStep {
public:
    using Action = std::function<Outcome(engine::Engine&)>;
    explicit AdsStep(Action action) : action_(std::move(action)) {}
    // Only the engine is passed on, so an action has no access to the rest of the script's
    // context.
    Outcome run(ScriptContext& ctx) override { return action_(ctx.engine); }

private:
    Action action_;
};

// Returns the first Manager_Ads found and ignores further ones, or null when there is none, so
// each caller checks the result before using it. The pointer is looked up anew for each step and
// report and is not stored.
Manager_Ads* facade(engine::Engine& engine) {
    const auto found = engine.findComponents<Manager_Ads>();
    return found.empty() ? nullptr : found.front();
}

/// Runs `what` on the facade's Admob adapter.
AdsStep::Action onAdmob(std::function<void(Admob_Universal&)> what) {
    // The callable is moved into the closure because the step runs after the parse call has
    // returned. A missing facade and a facade without an Admob adapter end in the same failure,
    // and `what` is reached only with a live adapter.
    return [what = std::move(what)](engine::Engine& engine) -> Outcome {
        Manager_Ads* ads = facade(engine);
        Admob_Universal* admob = ads ? ads->Admob.get() : nullptr;
        if (!admob) return {Status::Failed, "the game has no Admob_Universal (Manager_Ads.Admob)"};
        what(*admob);
        return {};
    };
}

constexpr const char* kUsage =
    "expected ads init, interstitial, request-interstitial, banner show|hide|request, close, disable, "
    "video-reward true|false or native-error TEXT";

}  // namespace

void registerAdsCommands(ScriptCommands& commands) {
    // The parser gets no engine, so it can judge the words alone; whether the game has the adapter
    // shows when the step runs.
    commands.add("ads", [](const ScriptLine& line) -> Result<std::unique_ptr<ScriptStep>> {
        // An index past the end gives an empty word instead of an out-of-range read, so a bare
        // `ads` matches no verb and ends in the usage error.
        const auto word = [&](std::size_t i) { return line.words.size() > i ? unquoteScriptWord(line.words[i]) : std::string(); };
        const std::string verb = word(1);
        // The count includes the command word: `ads init` has 2 words and `ads banner show` has 3.
        // Comparing it exactly refuses `ads init now` instead of dropping the extra word.
        const std::size_t count = line.words.size();
        AdsStep::Action action;
        if (verb == "init" && count == 2) {
            action = onAdmob([](Admob_Universal& a) { a.Init(); });
        } else if (verb == "interstitial" && count == 2) {
            action = onAdmob([](Admob_Universal& a) { a.ShowIntersitialAd(); });
        } else if (verb == "request-interstitial" && count == 2) {
            action = onAdmob([](Admob_Universal& a) { a.RequestInterstitial(); });
        } else if (verb == "banner" && count == 3 && word(2) == "show") {
            action = onAdmob([](Admob_Universal& a) { a.ShowBanner(); });
        } else if (verb == "banner" && count == 3 && word(2) == "hide") {
            action = onAdmob([](Admob_Universal& a) { a.HideBanner(); });
        } else if (verb == "banner" && count == 3 && word(2) == "request") {
            // Calls the facade's own method, so unlike the other banner verbs it needs only
            // Manager_Ads and does not check for an adapter.
            action = [](engine::Engine& engine) -> Outcome {
                Manager_Ads* ads = facade(engine);
                if (!ads) return {Status::Failed, "the game has no Manager_Ads"};
                ads->RequestBanner();
                return {};
            };
        } else if (verb == "close" && count == 2) {
            action = [](engine::Engine& engine) -> Outcome {
                services::SimulatedAdNetworks* networks = services::SimulatedAdNetworks::of(engine);
                // Having no networks and having nothing to close are reported alike, since either
                // way no interstitial could be closed.
                if (!networks || !networks->closeInterstitial()) return {Status::Failed, "no interstitial is on screen"};
                return {};
            };
        } else if (verb == "disable" && count == 2) {
            action = [](engine::Engine& engine) -> Outcome {
                Manager_Ads* ads = facade(engine);
                if (!ads) return {Status::Failed, "the game has no Manager_Ads"};
                ads->DisableAllAds();
                return {};
            };
        } else if (verb == "video-reward" && count == 3 && (word(2) == "true" || word(2) == "false")) {
            // Worked out during parsing and captured by value: `word` refers to the line being
            // parsed, which the closure must not rely on when it runs later.
            const bool success = word(2) == "true";
            action = [success](engine::Engine& engine) -> Outcome {
                Manager_Ads* ads = facade(engine);
                Fyber_Qor* fyber = ads ? ads->Fyber.get() : nullptr;
                if (!fyber) return {Status::Failed, "the game has no Fyber_Qor (Manager_Ads.Fyber)"};
                // Calls the adapter's callback directly, so no video has to be requested or shown
                // first.
                fyber->OnVideoRewardComplete(success);
                return {};
            };
        } else if (verb == "native-error" && count >= 3) {
            const std::size_t at = line.rest.find("native-error");
            // Takes the text from the unsplit line so that spaces between its words survive. 12 is
            // the length of "native-error": in `native-error  no fill` the verb is at 0, the
            // search starts at 12, the first non-blank is at 14 and the text is `no fill`. The
            // check for at least 3 words matters here, because with nothing after the verb substr
            // would throw.
            std::string text = line.rest.substr(line.rest.find_first_not_of(" \t", at + 12));
            action = [text = std::move(text)](engine::Engine& engine) -> Outcome {
                services::SimulatedAdNetworks* networks = services::SimulatedAdNetworks::of(engine);
                if (!networks) return {Status::Failed, "the game has no ad networks"};
                networks->raiseNativeError(text);
                return {};
            };
        } else {
            return makeError(kUsage);
        }
        return std::unique_ptr<ScriptStep>(std::make_unique<AdsStep>(std::move(action)));
    });
}

void addAdsReport(Report& report, engine::Engine& engine) {
    // The lambda keeps a reference to the engine, which therefore has to outlive the section.
    // Values are read when the section is built, not when it is added.
    report.addSection("ads", [&engine]() -> nlohmann::json {
        Manager_Ads* ads = facade(engine);
        if (!ads) return {{"present", false}};
        // Starts as absent and is replaced whole when there is a counter, so `timeCounter` is an
        // object with `present` in both cases.
        nlohmann::json clock = {{"present", false}};
        if (const AdsTimeCounter* counter = ads->AdsTime.get()) {
            clock = {{"present", true},
                     {"started", counter->started},
                     {"timeBetweenAds", counter->timeBetweenAds},
                     {"notice", static_cast<bool>(counter->timeBetweenAdsBannerInstance)}};
        }
        return {{"present", true},
                {"disabledAds", ads->disabledAds},
                {"gameIsPaused", ads->gameIsPaused},
                {"gameOnMenu", ads->gameOnMenu},
                {"lastAdLocation", engine::enumName(ads->lastAdLocation())},
                {"videosRewarded", ads->videosRewarded()},
                {"videosFailed", ads->videosFailed()},
                {"videoIsReady", ads->videoIsReady()},
                {"timeCounter", clock},
                {"admob", admobJson(ads->Admob.get())},
                {"fyber", fyberJson(ads->Fyber.get())},
                {"networks", networksJson(services::SimulatedAdNetworks::of(engine))}};
    });
}
