// The ad network adapters over the simulated networks: each outcome's callbacks and flags, the
// interstitial over the pause menu (the panel hidden, back two real seconds later at time scale
// 0), the global switch-off, the video adapter's reward relay, errors and delayed requests; the
// simulated networks themselves and their settings file; the shipped content's wiring.

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "GameAds.h"
#include "Game.h"
#include "ads/Admob_Universal.h"
#include "ads/Fyber_Qor.h"
#include "ads/Manager_Ads.h"
#include "menus/GUI_GameMenu.h"
#include "menus/Manager_GameMenu.h"
#include "platform/services/AdvertisingId.h"
#include "platform/services/ads/SimulatedAdNetworks.h"
#include "platform/ui/Panel.h"
#include "support/EngineFixture.h"

using services::AdFill;

namespace {

// Matches the whole text of an entry, not a part of it. The level of the first match goes to the
// optional pointer, which is left untouched when nothing matches, so callers set their variable
// beforehand.
bool logged(engine::CaptureSink& log, const std::string& text, engine::LogLevel* level = nullptr) {
    for (const auto& entry : log.entries()) {
        if (entry.text == text) {
            if (level) *level = entry.level;
            return true;
        }
    }
    return false;
}

// Asking rfind to start at position 0 makes it a "starts with" test, and the comparison adds 0 or
// 1 per entry. Use this where the tail of a message varies or where repeats matter.
int loggedCount(engine::CaptureSink& log, const std::string& prefix) {
    int n = 0;
    for (const auto& entry : log.entries()) n += entry.text.rfind(prefix, 0) == 0;
    return n;
}

}  // namespace

// ----- the simulated networks -----

struct Heard {
    // One list for all event kinds, so a comparison checks the order of events as well as their
    // number.
    std::vector<std::string> events;
    // The handlers keep a pointer to this object, so it has to stay in place for as long as the ad
    // can raise events. Load answers are stored with their arguments, because these carry the ad
    // unit and the error code.
    void listen(services::InterstitialAd& ad) {
        ad.OnAdLoaded.add([this](const services::AdEventArgs& a) { events.push_back("loaded " + a.toString()); });
        ad.OnAdFailedToLoad.add([this](const services::AdEventArgs& a) { events.push_back("failed " + a.toString()); });
        ad.OnAdOpening.add([this](const services::AdEventArgs&) { events.push_back("opening"); });
        ad.OnAdClosed.add([this](const services::AdEventArgs&) { events.push_back("closed"); });
    }
    // Only the two load answers are recorded for a banner; it has no opening or closing to follow
    // here, since it shows by itself once loaded.
    void listen(services::BannerView& ad) {
        ad.OnAdLoaded.add([this](const services::AdEventArgs& a) { events.push_back("loaded " + a.toString()); });
        ad.OnAdFailedToLoad.add([this](const services::AdEventArgs& a) { events.push_back("failed " + a.toString()); });
    }
};

// One row of the outcome table: what the network is set to do, the ad unit asked for and the text
// both ad kinds must then report. The answer is separate from the fill because an empty ad unit
// fails even on a network set to fill.
struct OutcomeCase {
    AdFill fill;
    std::string adUnit;
    std::string answer;  ///< the one event a load gets
};

class SimulatedOutcomes : public ::testing::TestWithParam<OutcomeCase> {};

// Traces one load through the network's clock. With a load time of 0.5 s, the steps are 0.3 s
// active, 0.3 s inactive and 0.25 s active. Counting the inactive step would give 0.6 s and an
// answer too early; leaving it out gives 0.3 s, then 0.55 s, and the answer arrives in the last
// step.
TEST_P(SimulatedOutcomes, ALoadIsAnsweredOnceAfterItsLoadTimeNeverInsideTheCall) {
    const OutcomeCase& c = GetParam();
    services::SimulatedAdSettings settings;
    settings.interstitial = settings.banner = c.fill;
    settings.loadSeconds = 0.5;
    services::SimulatedAdNetworks networks(settings);
    auto interstitial = networks.createInterstitial(c.adUnit);
    auto banner = networks.createBanner(c.adUnit, services::AdPosition::Bottom);
    Heard i, b;
    i.listen(*interstitial);
    b.listen(*banner);
    interstitial->loadAd({});
    banner->loadAd({});
    // Checked before the first update: an answer given inside loadAd would already be in the list,
    // and callers would be re-entered before their own call had returned.
    EXPECT_TRUE(i.events.empty());
    networks.update(0.3);
    networks.update(0.3, /*active=*/false);  // an application in the background holds the load
    EXPECT_TRUE(i.events.empty() && b.events.empty());
    networks.update(0.25);
    EXPECT_EQ(i.events, std::vector<std::string>{c.answer});
    EXPECT_EQ(b.events, std::vector<std::string>{c.answer});
    // Taken from the expected answer and not from the fill, because the row with the empty ad unit
    // has the fill outcome and still must not load.
    const bool filled = c.answer.starts_with("loaded");
    EXPECT_EQ(interstitial->isLoaded(), filled);
    EXPECT_EQ(banner->isLoaded(), filled);
    EXPECT_EQ(networks.screen().banner, filled) << "a loaded banner shows unless hidden";
    // Ten load times more, enough for a repeated answer or an automatic reload to show up in the
    // list or in the counters.
    networks.update(5.0);
    EXPECT_EQ(i.events.size(), 1u) << "one load, one answer";
    EXPECT_EQ(networks.counts().interstitialLoads, 1);
    EXPECT_EQ(networks.counts().bannerLoads, 1);
}

// Three rows cover the network outcomes, the fourth an empty ad unit. That row shares its fill
// with the first one, so the name generator adds "NoUnit" to it: GoogleTest needs a unique name
// for each instance.
INSTANTIATE_TEST_SUITE_P(
    EachOutcome, SimulatedOutcomes,
    ::testing::Values(OutcomeCase{AdFill::Fill, "unit", "loaded adUnitId=unit"},
                      OutcomeCase{AdFill::NoFill, "unit", "failed adUnitId=unit, code=3, message=No fill"},
                      OutcomeCase{AdFill::Fail, "unit", "failed adUnitId=unit, code=2, message=Network error"},
                      OutcomeCase{AdFill::Fill, "", "failed adUnitId=, code=1, message=Invalid request: no ad unit id"}),
    [](const auto& p) { return std::string(services::adFillName(p.param.fill)) + (p.param.adUnit.empty() ? "NoUnit" : ""); });

// Follows one interstitial through refused show, load, show, ignored load and close, and then
// takes ads away at awkward moments: with a load pending, while on screen, and by releasing the
// owner's pointer.
TEST(SimulatedAdNetworks, AnInterstitialShowsOnceUntilThePlayerClosesItAndDestroyedAdsFallSilent) {
    services::SimulatedAdSettings settings;
    settings.loadSeconds = 0.1;
    services::SimulatedAdNetworks networks(settings);
    auto ad = networks.createInterstitial("unit");
    Heard heard;
    heard.listen(*ad);
    ad->show();  // not loaded: nothing
    EXPECT_FALSE(networks.screen().interstitial);
    // The return value tells whether there was an interstitial to close, so it is false here and
    // again for the second close further down.
    EXPECT_FALSE(networks.closeInterstitial());
    ad->loadAd({});
    networks.update(0.2);
    ad->show();
    EXPECT_FALSE(ad->isLoaded()) << "shown once";
    EXPECT_TRUE(networks.screen().interstitial);
    EXPECT_EQ(networks.screen().interstitialAdUnit, "unit");
    ad->loadAd({});  // ignored while it is up
    // A step of zero seconds lets waiting events arrive without moving any load forward, so the
    // list shows just what the calls above caused.
    networks.update(0.0);
    EXPECT_EQ(heard.events, (std::vector<std::string>{"loaded adUnitId=unit", "opening"}));
    EXPECT_TRUE(networks.closeInterstitial());
    EXPECT_FALSE(networks.closeInterstitial());
    networks.update(0.0);
    EXPECT_EQ(heard.events.back(), "closed");
    EXPECT_FALSE(networks.screen().interstitial);
    // Still 1, although loadAd was called twice: a load asked for while the ad is on screen is
    // dropped and not counted, nor is it kept for later.
    EXPECT_EQ(networks.counts().interstitialLoads, 1);

    // Destroyed with a load pending, or while up: no more events, nothing on screen.
    ad->loadAd({});
    ad->destroy();
    // One second is ten load times, so the load begun just before destroy() would have been
    // answered by now.
    networks.update(1.0);
    // The three are loaded, opening and closed from the first showing; the destroyed ad adds no
    // second "loaded".
    EXPECT_EQ(heard.events.size(), 3u);
    auto second = networks.createInterstitial("two");
    second->loadAd({});
    networks.update(0.2);
    second->show();
    // Destroying an ad that is up also has to clear the screen, as nobody would be left to close
    // it.
    second->destroy();
    EXPECT_FALSE(networks.screen().interstitial);
    auto banner = networks.createBanner("b", services::AdPosition::Top);
    banner->loadAd({});
    networks.update(0.2);
    EXPECT_EQ(networks.screen().bannerPosition, services::AdPosition::Top);
    // Hiding keeps the banner loaded: show() brings it back without another load or update.
    banner->hide();
    EXPECT_FALSE(networks.screen().banner);
    banner->show();
    EXPECT_TRUE(networks.screen().banner);
    banner.reset();  // released by its owner: gone from the screen
    EXPECT_FALSE(networks.screen().banner);
}

// The handler asks again from inside the failure event. If a load were answered within the call,
// this would recurse without end; because each load waits its 0.5 s, one second of updates gives
// failures at about 0.5 s and 1.0 s.
TEST(SimulatedAdNetworks, AHandlerThatLoadsAgainAtOnceIsPacedByTheLoadTimeNotALoop) {
    services::SimulatedAdSettings settings;
    settings.interstitial = AdFill::NoFill;
    settings.loadSeconds = 0.5;
    services::SimulatedAdNetworks networks(settings);
    auto ad = networks.createInterstitial("unit");
    int failures = 0;
    ad->OnAdFailedToLoad.add([&](const services::AdEventArgs&) {
        ++failures;
        ad->loadAd({});
    });
    ad->loadAd({});
    for (int i = 0; i < 60; ++i) networks.update(1.0 / 60.0);  // one second
    EXPECT_EQ(failures, 2);
    // The first request plus one from each of the two failures; the third is still waiting when
    // the loop ends.
    EXPECT_EQ(networks.counts().interstitialLoads, 3);
}

// Covers a complete file, then one broken value at a time, and last the limits on the text itself
// and on outcome names.
TEST(SimulatedAdSettings, ReadsEveryKeyAndRefusesBadValuesNamingThem) {
    // The "comment" key is not a setting; the file is accepted all the same, so content authors
    // may leave notes in it.
    auto good = services::SimulatedAdSettings::parse(
        R"({"interstitial": "nofill", "banner": "fail", "loadSeconds": 2.5, "comment": "x",
            "texts": {"interstitial": "Anuncio", "banner": "Publicidad", "close": "Cerrar"}})",
        "n.json");
    ASSERT_TRUE(good) << good.error().message;
    EXPECT_EQ(good->interstitial, AdFill::NoFill);
    EXPECT_EQ(good->banner, AdFill::Fail);
    EXPECT_DOUBLE_EQ(good->loadSeconds, 2.5);
    EXPECT_EQ(good->close, "Cerrar");
    // Each pair is a text and the start of its error. The messages name the file and the key, so a
    // bad value can be found from the log alone. The number 1e999 does not fit a double and is
    // turned down as invalid JSON, before the range check on loadSeconds is reached.
    const std::pair<const char*, const char*> bad[] = {
        {R"([])", "n.json: must be a JSON object"},
        {R"({"interstitial": "sometimes"})", "n.json: \"interstitial\" must be fill, nofill or fail"},
        {R"({"banner": 1})", "n.json: \"banner\" must be fill, nofill or fail"},
        {R"({"loadSeconds": 0})", "n.json: \"loadSeconds\" must be a number from 0.05 to 60"},
        {R"({"loadSeconds": 1e999})", "n.json: not valid JSON"},
        {R"({"loadSeconds": "1"})", "n.json: \"loadSeconds\" must be a number from 0.05 to 60"},
        {R"({"texts": []})", "n.json: \"texts\" must be an object"},
        {R"({"texts": {"close": ""}})", "n.json: \"texts.close\" must be a text of 1 to 200 bytes"},
        {R"({"interstitial": "fill",)", "n.json: not valid JSON"},
    };
    for (const auto& [text, message] : bad) {
        auto parsed = services::SimulatedAdSettings::parse(text, "n.json");
        ASSERT_FALSE(parsed) << text;
        // Only the beginning is compared, since an error may go on with further detail, such as
        // what the JSON parser had to say.
        EXPECT_EQ(parsed.error().message.substr(0, std::string(message).size()), message) << text;
    }
    // A text of 70,000 bytes and one with 500 nested arrays must come back as ordinary errors;
    // their wording is left open.
    EXPECT_FALSE(services::SimulatedAdSettings::parse(std::string(70000, ' '), "n.json"));
    EXPECT_FALSE(services::SimulatedAdSettings::parse(std::string(500, '[') + std::string(500, ']'), "n.json"));
    // Outcome names are matched with their case, and an empty name is no outcome.
    EXPECT_FALSE(services::parseAdFill("FILL"));
    EXPECT_FALSE(services::parseAdFill(""));
}

// Damages a valid file in small ways, so that many texts get past the first character and reach
// the deeper checks. The test asks for no particular result, only that whatever is accepted keeps
// the rules of the settings.
TEST(SimulatedAdSettings, HostileTextsAreRefusedOrReadNeverCrash) {
    const std::string seed =
        R"({"interstitial": "fill", "banner": "nofill", "loadSeconds": 1, "texts": {"interstitial": "A", "banner": "B", "close": "C"}})";
    // The fixed seed gives the same 3000 texts on each run, so a failing round can be repeated.
    std::mt19937 random(7);
    // Made of JSON punctuation, digits and the letters of true, false and null, so edits often
    // yield almost valid JSON; a control byte and a byte that never occurs in UTF-8 are added.
    const std::string alphabet = "{}[]\":,0123456789.-e ntrufalsix\\\x01\xff";
    for (int round = 0; round < 3000; ++round) {
        std::string text = seed;
        const int edits = 1 + static_cast<int>(random() % 6);
        // Up to six edits are applied to the same text. Earlier ones may have erased all of it,
        // and the check for empty keeps the modulo below from dividing by zero.
        for (int e = 0; e < edits && !text.empty(); ++e) {
            const std::size_t at = random() % text.size();
            switch (random() % 3) {
                case 0: text[at] = alphabet[random() % alphabet.size()]; break;
                // May ask for more characters than are left; erase stops at the end of the string.
                case 1: text.erase(at, 1 + random() % 4); break;
                default: text.insert(at, std::string(1 + random() % 3, alphabet[random() % alphabet.size()])); break;
            }
        }
        auto parsed = services::SimulatedAdSettings::parse(text, "fuzz.json");
        if (parsed) {
            EXPECT_GE(parsed->loadSeconds, services::SimulatedAdSettings::kMinLoadSeconds);
            EXPECT_FALSE(parsed->close.empty());
        }
    }
}

// Runs two engines over one content folder. The first meets a file with a bad value, the second a
// good file together with an outcome from the command line.
TEST(AdNetworksInstall, AMalformedFileIsAnErrorAndTheDefaultsStandWhileTheCommandLineSetsBothOutcomes) {
    // The process id in the name keeps test processes that run at the same time out of each
    // other's folder.
    const auto root = std::filesystem::temp_directory_path() / ("drivesim-adnets-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root / "ads");
    {
        // The stream is a temporary, closed at the end of this statement, so the text is on disk
        // before the engine reads it.
        std::ofstream(root / "ads" / "networks.json") << R"({"interstitial": "sometimes", "loadSeconds": 3})";
    }
    auto capture = std::make_shared<engine::CaptureSink>();
    // The log is shared by the whole process, so the sink is added here and taken out again at the
    // end, or later tests would go on writing to it.
    engine::Log::get().addSink(capture);
    {
        engine::EngineOptions options;
        options.contentRoot = root;
        engine::Engine e(options);
        installAdNetworks(e, std::nullopt);
        const services::SimulatedAdNetworks* networks = services::SimulatedAdNetworks::of(e);
        ASSERT_NE(networks, nullptr);
        EXPECT_EQ(services::AdNetworks::of(e), networks);
        EXPECT_EQ(networks->settings().interstitial, AdFill::Fill);
        // The damaged file holds a valid loadSeconds of 3, yet the default of 1 is expected: a
        // file counts as a whole or not at all.
        EXPECT_DOUBLE_EQ(networks->settings().loadSeconds, 1.0) << "nothing of a damaged file is taken";
        engine::LogLevel level{};
        EXPECT_TRUE(logged(*capture, (root / "ads" / "networks.json").string() +
                                         ": \"interstitial\" must be fill, nofill or fail; the ad networks answer with their defaults",
                           &level));
        EXPECT_EQ(level, engine::LogLevel::Error);
    }
    {
        std::ofstream(root / "ads" / "networks.json") << R"({"interstitial": "fill", "banner": "fill", "loadSeconds": 3})";
    }
    {
        engine::EngineOptions options;
        options.contentRoot = root;
        engine::Engine e(options);
        // The outcome given here replaces both of the file's "fill" values, while its load time of
        // 3 s is kept.
        installAdNetworks(e, AdFill::Fail);
        const services::SimulatedAdNetworks* networks = services::SimulatedAdNetworks::of(e);
        EXPECT_EQ(networks->settings().interstitial, AdFill::Fail);
        EXPECT_EQ(networks->settings().banner, AdFill::Fail);
        EXPECT_DOUBLE_EQ(networks->settings().loadSeconds, 3.0) << "the file's other values stay";
    }
    engine::Log::get().removeSink(capture);
    std::filesystem::remove_all(root);
}

// ----- the adapters -----

class AdAdapters : public EngineFixture {
protected:
    // Puts the services into the engine before any adapter exists, so that they are there from the
    // adapters' first moment. The adapters are then wired to the facade by hand, as a scene file
    // would do it.
    void SetUp() override {
        EngineFixture::SetUp();
        registerGameComponents(engine().registry());
        services::SimulatedAdSettings settings;
        settings.loadSeconds = 0.5;
        networks = &services::SimulatedAdNetworks::install(engine(), std::make_shared<services::SimulatedAdNetworks>(settings));
        ids = std::make_shared<services::RecordingAdvertisingId>();
        engine().provide<services::AdvertisingIdService>(ids);
        managers = engine().createEntity("Managers");
        gameMenu = managers->addComponent<Manager_GameMenu>();
        ads = managers->addComponent<Manager_Ads>();
        admob = managers->addComponent<Admob_Universal>();
        // Different ids for the two ads, so that a log line tells which of them it is about.
        admob->ADMOB_BANNER_ID = "banner-unit";
        admob->ADMOB_INTERSTITIAL_ID = "interstitial-unit";
        fyber = managers->addComponent<Fyber_Qor>();
        ads->Admob = admob;
        ads->Fyber = fyber;
        // Listens at the facade and not at the video adapter, so a reward is noted only if it came
        // through the relay.
        ads->OnVideoRewardCompleted.subscribe([this](bool success) { rewards.push_back(success); });
        frames(1);
    }

    /// The game scene's pause screen with its panel, registered with the pause manager.
    ui::Panel* addPauseScreen() {
        engine::Entity* screen = engine().createEntity("GameMenu");
        auto* gui = screen->addComponent<GUI_GameMenu>();
        engine::Entity* panelEntity = engine().createEntity("pnPause", &screen->transform());
        auto* panel = panelEntity->addComponent<ui::Panel>();
        gui->pnPause = panel;
        gameMenu->guiGameMenu = gui;
        return panel;
    }
    void setFill(AdFill fill) { networks->setFill(fill); }
    /// Inits the adapter and lets the first loads answer.
    void initAndLoad() {
        admob->Init();
        // Forty frames are about 0.67 s: past the load time of 0.5 s, but short of the 1.0 s at
        // which a request repeated after a failure would be answered. Tests that count requests
        // rely on this.
        frames(40, 1.0 / 60.0);
    }

    // This and the component pointers below do not own anything; the engine's entities hold the
    // components.
    services::SimulatedAdNetworks* networks = nullptr;
    std::shared_ptr<services::RecordingAdvertisingId> ids;
    engine::Entity* managers = nullptr;
    Manager_GameMenu* gameMenu = nullptr;
    Manager_Ads* ads = nullptr;
    Admob_Universal* admob = nullptr;
    Fyber_Qor* fyber = nullptr;
    std::vector<bool> rewards;
};

// First runs two seconds without Init, then calls Init and tries to show the ad while its load is
// pending. Neither may touch the screen or the pause panel.
TEST_F(AdAdapters, NothingExistsUntilInitAndEveryShowBeforeALoadDoesNothing) {
    frames(120);
    EXPECT_FALSE(admob->initialized);
    EXPECT_FALSE(admob->interstitial);
    EXPECT_EQ(networks->counts().interstitialsMade, 0);
    // The request through the facade is dropped too, as the adapter has no banner to load before
    // Init.
    ads->RequestBanner();
    admob->ShowBanner();
    admob->HideBanner();
    EXPECT_EQ(networks->counts().bannerLoads, 0);

    ui::Panel* panel = addPauseScreen();
    gameMenu->Pause();
    admob->Init();
    EXPECT_TRUE(logged(log(), "InitAdmob"));
    EXPECT_TRUE(logged(log(), "Requesting AdmobInterstitial AdRequest{keywords=[]}"));
    EXPECT_TRUE(logged(log(), "Requesting AdmobBanner AdRequest{keywords=[]}"));
    admob->ShowIntersitialAd();  // still loading
    EXPECT_TRUE(logged(log(), "AdmobInterstitial not loaded"));
    // Hiding the panel for an ad that cannot be shown would leave the player in a paused game
    // without a menu.
    EXPECT_TRUE(panel->entity().activeSelf()) << "the pause panel is left alone";
    EXPECT_FALSE(admob->admobFromPauseFlag);
    admob->Init();  // a second Init makes nothing new
    // Both counters matter: one would reveal a second ad object, the other a second request on the
    // existing one.
    EXPECT_EQ(networks->counts().interstitialsMade, 1);
    EXPECT_EQ(admob->interstitialRequests(), 1);
}

struct AdapterCase {
    AdFill fill;
    bool loaded;
    std::string interstitialLog;
    std::string bannerLog;  ///< empty: the banner logs nothing
};

// The fixture is not a parameterised one itself, so the parameter comes in through
// WithParamInterface.
class AdapterOutcomes : public AdAdapters, public ::testing::WithParamInterface<AdapterCase> {};

TEST_P(AdapterOutcomes, EachOutcomeSetsItsFlagsLogsItsPrefixAndReRequestsOnlyTheInterstitial) {
    const AdapterCase& c = GetParam();
    setFill(c.fill);
    initAndLoad();
    EXPECT_EQ(admob->intersitialLoaded, c.loaded);
    EXPECT_EQ(admob->IsAdmobAdLoaded(), c.loaded);
    EXPECT_TRUE(logged(log(), c.interstitialLog)) << c.interstitialLog;
    // The expected flag follows from the table: a row with a banner message is a row in which the
    // banner failed.
    EXPECT_EQ(admob->handleOnAdBannerFailedToLoadFlag, !c.bannerLog.empty());
    if (!c.bannerLog.empty()) {
        engine::LogLevel level{};
        EXPECT_TRUE(logged(log(), c.bannerLog, &level)) << c.bannerLog;
        EXPECT_EQ(level, engine::LogLevel::Warning);
    }
    // A failed interstitial is asked for again at once, each time; a failed banner is not.
    EXPECT_EQ(admob->interstitialRequests(), c.loaded ? 1 : 2);
    EXPECT_EQ(admob->bannerRequests(), 1);
    frames(60);  // another second: two more failures, two more requests
    // About 1.67 s have passed since Init. On failure the answers came at about 0.5, 1.0 and 1.5
    // s, each bringing a new request: three failures and, with the first, four requests. After a
    // fill there is nothing to repeat.
    EXPECT_EQ(admob->interstitialRequests(), c.loaded ? 1 : 4);
    EXPECT_EQ(loggedCount(log(), "ADS_Admob_Ad_Interstitial_Failed_To_Load: "), c.loaded ? 0 : 3);
    EXPECT_EQ(admob->bannerRequests(), 1);
    EXPECT_EQ(networks->screen().banner, c.loaded);
}

INSTANTIATE_TEST_SUITE_P(
    EachOutcome, AdapterOutcomes,
    ::testing::Values(AdapterCase{AdFill::Fill, true, "ADS_Admob_Ad_Interstitial_Loaded: adUnitId=interstitial-unit", ""},
                      AdapterCase{AdFill::NoFill, false,
                                  "ADS_Admob_Ad_Interstitial_Failed_To_Load: adUnitId=interstitial-unit, code=3, message=No fill",
                                  "ADS_Admob_Ad_Banner_Failed_To_Load: adUnitId=banner-unit, code=3, message=No fill"},
                      AdapterCase{AdFill::Fail, false,
                                  "ADS_Admob_Ad_Interstitial_Failed_To_Load: adUnitId=interstitial-unit, code=2, message=Network error",
                                  "ADS_Admob_Ad_Banner_Failed_To_Load: adUnitId=banner-unit, code=2, message=Network error"}),
    [](const auto& p) { return std::string(services::adFillName(p.param.fill)); });

// The wait for the panel has to run on real time, because the pause menu sets the time scale to 0
// and a wait in game time would never end.
TEST_F(AdAdapters, AnInterstitialOverThePauseMenuHidesThePanelAndItReturnsTwoRealSecondsLater) {
    ui::Panel* panel = addPauseScreen();
    initAndLoad();
    gameMenu->Pause();
    ASSERT_EQ(engine().time().timeScale, 0.0) << "the pause menu stops game time";
    admob->ShowIntersitialAd();
    EXPECT_TRUE(logged(log(), "AdmobInterstitial show"));
    EXPECT_FALSE(panel->entity().activeSelf());
    EXPECT_TRUE(admob->admobFromPauseFlag);
    EXPECT_FALSE(admob->intersitialLoaded);
    // Showing hides the panel and sets the flags at once; the location and the "Shown" line are
    // looked for only after a frame has passed.
    frames(1, 0.1);
    EXPECT_EQ(admob->adlocation, AdLocation::pause) << "the pause menu's own flag tells where it opened";
    EXPECT_TRUE(logged(log(), "ADS_Admob_Ad_Interstitial_Shown: adUnitId=interstitial-unit"));
    EXPECT_TRUE(networks->screen().interstitial);
    // With the single frame above this makes 19 steps of 0.1 s, just short of the two seconds; two
    // more steps bring it to 2.1 s and the panel is back.
    frames(18, 0.1);  // 1.9 s of real time
    EXPECT_FALSE(panel->entity().activeSelf());
    frames(2, 0.1);
    EXPECT_TRUE(panel->entity().activeSelf()) << "back after two real seconds, game time stopped or not";
    EXPECT_FALSE(admob->admobFromPauseFlag);
    // The player closes the ad: the flag, and the next interstitial is asked for.
    EXPECT_TRUE(networks->closeInterstitial());
    frames(1);
    EXPECT_TRUE(admob->handeOnAdInterstitialClosedFlag);
    EXPECT_TRUE(logged(log(), "ADS_Admob_Ad_Interstitial_Closed: adUnitId=interstitial-unit"));
    EXPECT_EQ(admob->interstitialRequests(), 2);
    // About 0.67 s, enough for the 0.5 s load asked for on closing. The game is still paused, so
    // loading too goes on while game time stands still.
    frames(40);
    EXPECT_TRUE(admob->intersitialLoaded);
}

// The panel may come back only if the game is still paused when the wait ends; otherwise the pause
// screen would appear over a running game.
TEST_F(AdAdapters, ThePanelStaysHiddenWhenTheGameResumedBeforeTheTwoSecondsAndAnAdInPlayIsAGameAd) {
    ui::Panel* panel = addPauseScreen();
    // Set by hand, as no pause menu has been opened yet; with the panel down the ad counts as one
    // shown during play.
    panel->entity().setActive(false);  // driving: the pause panel is down
    initAndLoad();
    admob->ShowIntersitialAd();
    frames(1);
    EXPECT_EQ(admob->adlocation, AdLocation::game);
    gameMenu->Pause();
    panel->entity().setActive(true);
    networks->closeInterstitial();
    frames(5, 0.1);
    gameMenu->Resume();
    panel->entity().setActive(false);
    // Now more than 2.5 s have passed since the ad was shown, so the wait has run out with the
    // game already resumed.
    frames(20, 0.1);
    EXPECT_FALSE(panel->entity().activeSelf()) << "not paused any more: the panel is not brought back";
    EXPECT_TRUE(admob->admobFromPauseFlag) << "the flag is cleared only when the panel comes back";
}

// After the switch-off, each request is tried on the adapters directly and, for the banner,
// through the facade as well, so no path gets around the flag.
TEST_F(AdAdapters, SwitchingAdsOffDestroysBothAdsAndEveryLaterRequestIsRefused) {
    initAndLoad();
    ASSERT_TRUE(networks->screen().banner);
    // A copy of the counters, taken after the first loads; later figures must equal it, which
    // shows that no refused call reached the network.
    const services::AdNetworkCounts before = networks->counts();
    ads->DisableAllAds();
    EXPECT_TRUE(ads->disabledAds);
    EXPECT_FALSE(admob->interstitial);
    EXPECT_FALSE(admob->bannerView);
    EXPECT_FALSE(networks->screen().banner);
    EXPECT_TRUE(fyber->disableAds);
    admob->RequestInterstitial();
    admob->RequestBanner();
    ads->RequestBanner();
    admob->ShowBanner();
    admob->ShowIntersitialAd();
    admob->Init();
    EXPECT_TRUE(logged(log(), "Ads Disabled -> Cancel init admob"));
    fyber->InterstitialRequest();
    fyber->RewardedVideoRequest();
    frames(60);
    EXPECT_EQ(networks->counts().interstitialLoads, before.interstitialLoads);
    EXPECT_EQ(networks->counts().bannerLoads, before.bannerLoads);
    EXPECT_EQ(networks->counts().interstitialsMade, before.interstitialsMade);
    // Compared with zero and not with the copy: the video adapter's own first request comes after
    // ten game seconds, and fewer than two have passed here.
    EXPECT_EQ(networks->counts().videoInterstitialRequests, 0);
    EXPECT_EQ(fyber->interstitialRequests(), 0);
    EXPECT_FALSE(ads->videoIsReady());
    EXPECT_FALSE(ads->IsVideoRewardAvailable());
}

TEST_F(AdAdapters, InitWithAdsAlreadyOffMakesNoAdObject) {
    ads->DisableAllAds();
    admob->Init();
    EXPECT_TRUE(logged(log(), "Ads Disabled -> Cancel init admob"));
    EXPECT_FALSE(admob->initialized);
    // Counters do not go below zero, so a sum of zero means that neither kind of ad was made.
    EXPECT_EQ(networks->counts().interstitialsMade + networks->counts().bannersMade, 0);
}

TEST_F(AdAdapters, TheVideoAdapterRelaysRewardsLogsErrorsKeepsTheIdAndAsksTenGameSecondsLater) {
    EXPECT_FALSE(fyber->IsVideoAdAvailable());
    EXPECT_FALSE(fyber->IsVideoRewardAvailable());
    EXPECT_FALSE(ads->videoIsReady());
    EXPECT_FALSE(ads->ShowVideoReward());
    // Calls the handler directly, in place of a finished video, and expects the value to reach the
    // facade's subscribers unchanged and in order.
    fyber->OnVideoRewardComplete(true);
    fyber->OnVideoRewardComplete(false);
    EXPECT_EQ(rewards, (std::vector<bool>{true, false}));

    networks->raiseNativeError("SDK crashed");
    engine::LogLevel level{};
    EXPECT_TRUE(logged(log(), "Fyber Native Exception: SDK crashed", &level));
    EXPECT_EQ(level, engine::LogLevel::Error);
    fyber->OnRequestFail({"timeout"});
    EXPECT_TRUE(logged(log(), "OnRequestError: timeout"));

    EXPECT_TRUE(fyber->userId.empty());
    // The id arrives by callback some time after the adapter asked for it, so the user id stays
    // empty until this answer.
    ids->answer({"0a1b2c3d-0000-4000-8000-000000000000", false, ""});
    EXPECT_EQ(fyber->userId, "0a1b2c3d-0000-4000-8000-000000000000") << "the tracking flag is ignored";

    engine().time().timeScale = 0.0;
    // 700 frames are about 11.7 s, more than the ten seconds of the delay, but at time scale 0 no
    // game time passes.
    frames(700, 1.0 / 60.0);
    EXPECT_EQ(networks->counts().videoRewardedRequests, 0) << "ten seconds of game time, not of real time";
    engine().time().timeScale = 1.0;
    // Another ten seconds, now as game time, together with the frame run in SetUp. The delay ends
    // and both requests go out, counted by the adapter as well as by the network.
    frames(600, 1.0 / 60.0);
    EXPECT_EQ(fyber->interstitialRequests(), 1);
    EXPECT_EQ(fyber->rewardedVideoRequests(), 1);
    EXPECT_EQ(networks->counts().videoInterstitialRequests, 1);
    EXPECT_EQ(networks->counts().videoRewardedRequests, 1);
    // Ten more seconds would bring a second pair of requests if the delay started over.
    frames(600, 1.0 / 60.0);
    EXPECT_EQ(fyber->rewardedVideoRequests(), 1) << "once";
    EXPECT_FALSE(ads->videoIsReady()) << "requests do nothing here";

    // Gone: its error handler goes with it.
    engine().destroyNow(fyber);
    networks->raiseNativeError("later");
    EXPECT_FALSE(logged(log(), "Fyber Native Exception: later"));
}

// ----- the shipped content -----

TEST(AdAdaptersContent, TheStartSceneWiresBothAdaptersToTheFacadeAndTheNetworksFileReads) {
    engine::EngineOptions options;
    options.contentRoot = DRIVESIM_CONTENT_DIR;
    options.deterministicLoads = true;
    engine::Engine e(options);
    // Has to come before the scene is loaded, since the scene file names its components by their
    // registered type.
    registerGameComponents(e.registry());
    installAdNetworks(e, std::nullopt);
    ASSERT_TRUE(e.scenes().loadScene("StartScene", engine::LoadMode::Single));
    e.frame(1.0 / 60.0);
    const auto facades = e.findComponents<Manager_Ads>();
    ASSERT_EQ(facades.size(), 1u);
    Manager_Ads* facade = facades.front();
    Admob_Universal* admob = facade->Admob.get();
    Fyber_Qor* fyber = facade->Fyber.get();
    ASSERT_NE(admob, nullptr);
    ASSERT_NE(fyber, nullptr);
    // Compares addresses: both adapters must sit on the very entity that carries the facade, not
    // on one that looks alike.
    EXPECT_EQ(&admob->entity(), &facade->entity());
    EXPECT_EQ(&fyber->entity(), &facade->entity());
    EXPECT_FALSE(admob->ADMOB_BANNER_ID.empty());
    EXPECT_FALSE(admob->ADMOB_INTERSTITIAL_ID.empty());
    EXPECT_NE(admob->ADMOB_BANNER_ID, admob->ADMOB_INTERSTITIAL_ID);
    EXPECT_FALSE(admob->initialized) << "nothing initialises the adapter";
    EXPECT_EQ(e.findComponents<Admob_Universal>().size(), 1u);
    EXPECT_EQ(e.findComponents<Fyber_Qor>().size(), 1u);

    // Reads the file directly, because installAdNetworks falls back to the defaults on an error
    // and the scene would load even with a damaged file.
    auto settings = services::SimulatedAdSettings::load(std::filesystem::path(DRIVESIM_CONTENT_DIR) / "ads" / "networks.json");
    ASSERT_TRUE(settings) << settings.error().message;
    EXPECT_EQ(settings->interstitial, AdFill::Fill);
    EXPECT_EQ(settings->banner, AdFill::Fill);
}
