// The ads facade: what does nothing does nothing, the reward relay through the publisher layer
// and the embedded native shell (a video watched, a video closed early), the ad clock on real
// time, the notice between ads, the ad icon, the location of the last ad, and the start-up
// scene's managers object carrying the facade with its companions and clock.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Game.h"
#include "ads/AdShowIcon.h"
#include "ads/AdsTimeCounter.h"
#include "ads/Manager_Ads.h"
#include "platform/services/EmbeddedShell.h"
#include "platform/services/ShellBridge.h"
#include "platform/services/Stores.h"
#include "publisher/ClientIdeMessage.h"
#include "publisher/MyADManager.h"
#include "support/EngineFixture.h"

namespace {

// Compares the whole text of an entry, so numbers in a message have to be written just as the code
// prints them.
bool logged(engine::CaptureSink& log, const std::string& text) {
    for (const auto& entry : log.entries()) {
        if (entry.text == text) return true;
    }
    return false;
}

}  // namespace

class AdsFacade : public EngineFixture {
protected:
    // Builds the chain a video takes: the embedded shell plays it, the bridge carries its
    // messages, ClientIdeMessage receives them, and the facade passes the reward on to its
    // subscribers.
    void SetUp() override {
        EngineFixture::SetUp();
        registerGameComponents(engine().registry());
        // Process id and test name together give each test a folder of its own, even with several
        // test processes running; a folder left by an earlier run is removed next.
        dir_ = std::filesystem::temp_directory_path() /
               ("drivesim-ads-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        auto stores = services::Stores::open({dir_, std::nullopt});
        ASSERT_TRUE(stores) << stores.error().message;
        engine().provide(std::shared_ptr<services::Stores>(std::move(*stores)));
        services::EmbeddedShellSettings settings;
        // Shortened to one second so that tests can count frames up to the reward.
        settings.videoSeconds = 1.0;
        settings.channel = R"({"showAdIcon": true})";
        // The bridge takes ownership on the next line; the plain pointer is kept to press the
        // shell's buttons and is valid only as long as the bridge lives.
        shell = new services::EmbeddedShell(settings, {});
        services::ShellBridge::install(engine(), std::make_shared<services::ShellBridge>(std::unique_ptr<services::NativeShell>(shell)));
        receiver = engine().createEntity("ClientIdeMessage")->addComponent<ClientIdeMessage>();
        managers = engine().createEntity("Managers");
        // Companions of the facade on the same entity, which it hands out through configuration()
        // and data().
        managers->addComponent<Config_Ads>();
        managers->addComponent<Data_Ads>();
        clock = managers->addComponent<AdsTimeCounter>();
        ads = managers->addComponent<Manager_Ads>();
        ads->AdsTime = clock;
        ads->OnVideoRewardCompleted.subscribe([this](bool success) { heard.push_back(success); });
        frames(1);
    }
    void TearDown() override {
        // The engine goes first, since it holds the stores that work in the folder deleted
        // afterwards.
        EngineFixture::TearDown();
        std::filesystem::remove_all(dir_);
    }
    /// Asks for a rewarded video as the menus do; the requester's handler notes its outcome.
    void askForVideo() {
        // The requester's own callback and the facade's event are recorded in separate lists, so a
        // test can tell who was told what.
        MyADManager::Instance()->ShowAD(MyADManager::MyAdType::ADShowVideo,
                                        {std::string("BtFreeMode"), false, std::function<void(bool)>([this](bool ok) {
                                             requester.push_back(ok);
                                         })});
    }

    std::filesystem::path dir_;
    services::EmbeddedShell* shell = nullptr;
    ClientIdeMessage* receiver = nullptr;
    engine::Entity* managers = nullptr;
    AdsTimeCounter* clock = nullptr;
    Manager_Ads* ads = nullptr;
    std::vector<bool> heard, requester;
};

// Calls each scheduling operation once and then looks for side effects: no ended event, no running
// clock and no reward.
TEST_F(AdsFacade, TheSchedulingOperationsDoNothingAndTheQueriesAnswerAsTheyMust) {
    EXPECT_EQ(Manager_Ads::instance(), ads);
    int ended = 0;
    const int id = ads->OnAdEnded.subscribe([&] { ++ended; });
    ads->Init();
    ads->ShowAd();
    ads->CheckNextAd();
    ads->InitializeAdsOnGame();
    ads->ChangeToPauseBehaviour();
    ads->ResumePause();
    ads->ChangeToMenuBehaviour();
    ads->ResetAdsTime();
    ads->LaunchAdEndedEvent();
    ads->GetReadyToShowAd();
    ads->GetReadyToGoBackToGame();
    ads->InitAdsCounter();
    ads->ShowActionPhaseAd();
    ads->AdsEnded(AdLocation::pause);
    ads->RequestBanner();
    frames(3);
    EXPECT_EQ(ended, 0) << "OnAdEnded is never raised";
    ads->OnAdEnded.unsubscribe(id);
    EXPECT_FALSE(ads->ShowVideoReward()) << "no video is started, so the workshop paints at once";
    EXPECT_FALSE(ads->CheckMinTimeBetweenAdsOnPause());
    EXPECT_FALSE(ads->videoIsReady());
    EXPECT_FALSE(ads->IsVideoRewardAvailable());
    EXPECT_FALSE(clock->started);
    EXPECT_TRUE(heard.empty());
    EXPECT_FALSE(ads->disabledAds);
    ads->DisableAllAds();
    EXPECT_TRUE(ads->disabledAds);

    ASSERT_NE(ads->data(), nullptr);
    ASSERT_NE(ads->configuration(), nullptr);
    // No scene file has set these fields, so the values checked are the defaults of a freshly
    // added Data_Ads.
    EXPECT_FLOAT_EQ(ads->data()->regularAdsDelay, 10.0f);
    EXPECT_FLOAT_EQ(ads->data()->actionPhaseDelay, 165.0f);
    EXPECT_EQ(ads->data()->mediationConsecutiveAds, 1);
    EXPECT_EQ(ads->data()->admobConsecutiveAds, 3);
    EXPECT_TRUE(ads->data()->mediationIsFirst);
}

TEST_F(AdsFacade, AWatchedVideoRelaysTrueOnceAfterTheRequesterHeardIt) {
    std::vector<std::string> order;
    // Notes which side was told first by looking whether the requester's list is still empty at
    // the moment the facade speaks.
    ads->OnVideoRewardCompleted.subscribe([&](bool) { order.push_back(requester.empty() ? "facade first" : "requester first"); });
    askForVideo();
    ASSERT_EQ(shell->screen().kind, services::ShellScreen::Kind::Video);
    // 50 frames of 0.02 s make exactly the one second the video lasts. The reward is sent at that
    // point and not on closing.
    frames(50, 0.02);  // 1 s of real time: the reward is sent, the video waits to be closed
    EXPECT_EQ(requester, std::vector<bool>{true});
    EXPECT_EQ(heard, std::vector<bool>{true});
    EXPECT_EQ(order, std::vector<std::string>{"requester first"});
    EXPECT_TRUE(shell->act(services::ShellAction::Close));
    frames(10);
    EXPECT_EQ(heard, std::vector<bool>{true}) << "one video, one answer";
    EXPECT_EQ(ads->videosRewarded(), 1);
}

TEST_F(AdsFacade, AVideoClosedEarlyRelaysFalse) {
    askForVideo();
    // 0.2 s into a video of 1 s, so leaving now comes before the reward.
    frames(10, 0.02);
    EXPECT_TRUE(shell->act(services::ShellAction::Back));
    frames(5);
    EXPECT_EQ(requester, std::vector<bool>{false});
    EXPECT_EQ(heard, std::vector<bool>{false});
    EXPECT_EQ(ads->videosFailed(), 1);
    // Two more seconds, well past the point where the full video would have ended: the abandoned
    // video must not pay out late.
    frames(100, 0.02);
    EXPECT_EQ(heard, std::vector<bool>{false});
}

TEST_F(AdsFacade, ARewardWithNoSubscriberIsDroppedAndSubscribersHearItInOrder) {
    // A second facade without subscribers. Its reward of true must not turn up in the list kept
    // for the first one, which is why only false is expected below.
    auto* lone = engine().createEntity("Lone")->addComponent<Manager_Ads>();
    lone->VideoRewardCompleted(true);  // nobody listens: nothing happens
    std::vector<std::string> order;
    ads->OnVideoRewardCompleted.subscribe([&](bool s) { order.push_back(std::string("b ") + (s ? "true" : "false")); });
    ads->VideoRewardCompleted(false);
    EXPECT_EQ(heard, std::vector<bool>{false});
    EXPECT_EQ(order, std::vector<std::string>{"b false"});
}

// The location is set at the moment an ad is asked for, from the flags as they stand: neither
// gives game, gameIsPaused gives pause and gameOnMenu gives menu. Changing a flag later does not
// alter it.
TEST_F(AdsFacade, TheLastAdLocationFollowsTheFlags) {
    EXPECT_EQ(ads->lastAdLocation(), AdLocation::none);
    MyADManager::Instance()->ShowAd105();
    EXPECT_EQ(ads->lastAdLocation(), AdLocation::game);
    ads->gameIsPaused = true;
    MyADManager::Instance()->ShowADInterstitialTest();
    EXPECT_EQ(ads->lastAdLocation(), AdLocation::pause);
    ads->gameIsPaused = false;
    ads->gameOnMenu = true;
    askForVideo();
    EXPECT_EQ(ads->lastAdLocation(), AdLocation::menu);
    ads->gameOnMenu = false;
    MyADManager::Instance()->ShowQuit();  // not an ad
    EXPECT_EQ(ads->lastAdLocation(), AdLocation::menu);
}

// ----- the ad clock -----

TEST_F(AdsFacade, TheClockWaitsRealTimeOnceAndShowsTheNoticeForItsSeconds) {
    const std::string notice = writeContentFile("templates/AdNotice.json", R"({"name": "AdNotice"})");
    clock->TimeBetweenAdsBanner = {notice};
    clock->noticeSeconds = 1.0f;
    clock->Init(2.5f);
    EXPECT_TRUE(logged(log(), "TimeToWait: 2.5"));
    // Set before the clock starts, so the whole wait and the notice run with game time at a
    // standstill.
    engine().time().timeScale = 0.0;  // a stopped game does not stretch the wait
    clock->StartAdsClock();
    clock->StartAdsClock();
    EXPECT_TRUE(clock->started);
    int waits = 0;
    for (const auto& entry : log().entries()) waits += entry.text == "DoWaitUntilNextAd";
    EXPECT_EQ(waits, 1) << "started twice, one wait";
    // 24 steps of 0.1 s are 2.4 s, just under the wait of 2.5 s; two more steps bring it to 2.6 s
    // and the notice is up.
    frames(24, 0.1);
    EXPECT_FALSE(clock->timeBetweenAdsBannerInstance);
    frames(2, 0.1);
    ASSERT_TRUE(clock->timeBetweenAdsBannerInstance);
    EXPECT_EQ(clock->timeBetweenAdsBannerInstance->name(), "AdNotice");
    // 1.1 s further on, which is longer than the one second the notice may stay.
    frames(11, 0.1);
    EXPECT_FALSE(clock->timeBetweenAdsBannerInstance) << "gone after its second";
    EXPECT_TRUE(clock->started) << "the clock does not re-arm; it stays started";
    // Five seconds are two full waits, so a clock that started over would have shown another
    // notice by now.
    frames(50, 0.1);
    EXPECT_FALSE(clock->timeBetweenAdsBannerInstance);
    clock->StopAdsClock();
    EXPECT_FALSE(clock->started);
}

// The flags are looked at when the wait ends and also while a notice is up. Each part stops the
// clock before the next, because a clock still marked as started ignores a new start.
TEST_F(AdsFacade, NoNoticeWhileAdsAreOffOrTheGameIsPausedAndPausingRemovesOne) {
    const std::string notice = writeContentFile("templates/AdNotice.json", R"({"name": "AdNotice"})");
    clock->TimeBetweenAdsBanner = {notice};
    clock->Init(0.5f);
    ads->gameIsPaused = true;
    clock->StartAdsClock();
    // One second, twice the wait, so a missing notice is due to the pause and not to the time.
    frames(10, 0.1);
    EXPECT_FALSE(clock->timeBetweenAdsBannerInstance);
    clock->StopAdsClock();

    ads->gameIsPaused = false;
    clock->StartAdsClock();
    frames(7, 0.1);
    ASSERT_TRUE(clock->timeBetweenAdsBannerInstance);
    ads->gameIsPaused = true;  // the pause menu opens over the notice
    // A single frame is enough: the notice has to be gone as soon as the pause menu is there, not
    // when its own seconds are over.
    frames(1, 0.1);
    EXPECT_FALSE(clock->timeBetweenAdsBannerInstance);
    clock->StopAdsClock();

    ads->gameIsPaused = false;
    ads->DisableAllAds();
    clock->StartAdsClock();
    frames(10, 0.1);
    EXPECT_FALSE(clock->timeBetweenAdsBannerInstance);
    clock->StopAdsClock();

    // Stopping mid-notice removes it.
    EXPECT_FALSE(clock->started);
}

TEST_F(AdsFacade, StoppingTheClockMidNoticeRemovesIt) {
    const std::string notice = writeContentFile("templates/AdNotice.json", R"({"name": "AdNotice"})");
    clock->TimeBetweenAdsBanner = {notice};
    clock->Init(0.2f);
    clock->StartAdsClock();
    frames(4, 0.1);
    ASSERT_TRUE(clock->timeBetweenAdsBannerInstance);
    engine::Entity* shown = clock->timeBetweenAdsBannerInstance.get();
    // The clock may simply drop its own reference when stopped, so a separate one is kept: it
    // turns empty only when the entity itself is destroyed.
    engine::Ref<engine::Entity> watch = shown;
    clock->StopAdsClock();
    frames(1);
    EXPECT_FALSE(watch);
    EXPECT_FALSE(clock->started);
}

// ----- the icon -----

TEST_F(AdsFacade, TheAdIconFollowsTheChannelConfigurationWhenCreated) {
    receiver->showAdIcon = true;
    engine::Entity* shown = engine().createEntity("AdIcon");
    shown->addComponent<AdShowIcon>();
    EXPECT_TRUE(shown->activeSelf());
    // The first icon was created while the flag was true; the second reads the flag afresh and
    // switches its own entity off.
    receiver->showAdIcon = false;
    engine::Entity* hidden = engine().createEntity("AdIcon2");
    auto* icon = hidden->addComponent<AdShowIcon>();
    EXPECT_FALSE(hidden->activeSelf());
    // A direct call wins over the channel's flag, which is still false at this point.
    icon->ChengeShow(true);
    EXPECT_TRUE(hidden->activeSelf());
}

// ----- scene files and the shipped content -----

TEST_F(AdsFacade, SceneFilesSetTheFacadeAndTheClock) {
    writeContentFile("templates/AdNotice.json", R"({"name": "AdNotice"})");
    const std::string path = writeContentFile("templates/AdsManagers.json", R"({
      "name": "M",
      "components": [
        {"type": "Config_Ads"}, {"type": "Data_Ads"},
        {"type": "AdsTimeCounter", "id": 1, "fields": {"timeBetweenAds": 7.5, "noticeSeconds": 2,
          "TimeBetweenAdsBanner": "generated/templates/AdNotice.json", "secondsCountDownLabel": null}},
        {"type": "Manager_Ads", "fields": {"AdsTime": {"ref": 1}, "disabledAds": true, "gameIsPaused": true, "gameOnMenu": true}}
      ],
      "children": [{"name": "Icon", "components": [{"type": "AdShowIcon"}]}]})");
    // Creates the objects from the file just written, which gives each field a value of its own,
    // so one that was not read would show up below.
    auto made = engine().instantiate(engine::TemplateRef{path});
    ASSERT_TRUE(made) << made.error();
    auto* facade = (*made)->getComponent<Manager_Ads>();
    auto* counter = (*made)->getComponent<AdsTimeCounter>();
    // The file links the two by number: the facade's reference 1 has to become the counter with id
    // 1 on the new object.
    EXPECT_EQ(facade->AdsTime.get(), counter);
    EXPECT_TRUE(facade->disabledAds);
    EXPECT_TRUE(facade->gameIsPaused);
    EXPECT_TRUE(facade->gameOnMenu);
    EXPECT_FLOAT_EQ(counter->timeBetweenAds, 7.5f);
    EXPECT_FLOAT_EQ(counter->noticeSeconds, 2.0f);
    EXPECT_EQ(counter->TimeBetweenAdsBanner.path, "generated/templates/AdNotice.json");
}

TEST(AdsContent, TheStartSceneCarriesTheFacadeItsCompanionsAndItsClock) {
    engine::EngineOptions options;
    options.contentRoot = DRIVESIM_CONTENT_DIR;
    options.deterministicLoads = true;
    engine::Engine e(options);
    // Type names in the scene file can be resolved only once the components are registered.
    registerGameComponents(e.registry());
    ASSERT_TRUE(e.scenes().loadScene("StartScene", engine::LoadMode::Single));
    e.frame(1.0 / 60.0);
    const auto facades = e.findComponents<Manager_Ads>();
    ASSERT_EQ(facades.size(), 1u);
    Manager_Ads* facade = facades.front();
    EXPECT_EQ(facade->entity().name(), "Managers");
    ASSERT_NE(facade->configuration(), nullptr);
    ASSERT_NE(facade->data(), nullptr);
    EXPECT_FLOAT_EQ(facade->data()->regularAdsDelay, 10.0f);
    ASSERT_NE(facade->AdsTime.get(), nullptr);
    // The clock has to be the one on the managers entity itself, so that both live and go
    // together.
    EXPECT_EQ(&facade->AdsTime->entity(), &facade->entity());
    EXPECT_GT(facade->AdsTime->timeBetweenAds, 0.0f);
    EXPECT_FALSE(facade->AdsTime->started) << "nothing starts the clock";
}
