// The publisher's ad requests and the menu components that use them.

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PublisherFixture.h"
#include "publisher/ADEvent.h"
#include "publisher/MyADEvent.h"
#include "publisher/MyADManager.h"
#include "platform/services/EmbeddedShell.h"
#include "platform/ui/Button.h"
#include "publisher/ClientIde.h"
#include "publisher/ClientIdeSystem.h"

using Type = MyADManager::MyAdType;

class MyADManagerTest : public PublisherFixture {
protected:
    // Goes through Instance() on each call instead of keeping a pointer, so the manager is created
    // only when a test first asks for it.
    MyADManager& ads() { return *MyADManager::Instance(); }
};

TEST_F(MyADManagerTest, IsMadeOnFirstUseOncePerRun) {
    MyADManager* first = MyADManager::Instance();
    EXPECT_EQ(MyADManager::Instance(), first);
}

TEST_F(MyADManagerTest, EveryRequestSendsItsCommandAndLogsItsType) {
    struct Case {
        const char* what;
        std::function<void(MyADManager&)> request;
        services::ShellCall sent;
        const char* logged;
    };
    // The command sent and the name logged are listed apart because they differ: the log carries
    // the ad type. ShowAD105Test sends TestADShowNative but logs ADShowNative, and ShowADLogout
    // sends onLogout but logs ADLogout. Parameters are optional and looked at by kind: a missing
    // text is sent as an empty one, and a test flag that is not a bool counts as not set, so the
    // plain command goes out.
    const Case cases[] = {
        {"ShowAd101", [](MyADManager& m) { m.ShowAd101(); }, {"ADShowNative", "101"}, "ShowAd:ADShowNative"},
        {"ShowAd103", [](MyADManager& m) { m.ShowAd103(); }, {"ADShowNative", "103"}, "ShowAd:ADShowNative"},
        {"ShowAd105", [](MyADManager& m) { m.ShowAd105(); }, {"ADShowNative", "105"}, "ShowAd:ADShowNative"},
        {"ShowAd106", [](MyADManager& m) { m.ShowAd106(); }, {"ADShowNative", "106"}, "ShowAd:ADShowNative"},
        {"ShowAd108", [](MyADManager& m) { m.ShowAd108(); }, {"ADShowNative", "108"}, "ShowAd:ADShowNative"},
        {"ShowAD105Test", [](MyADManager& m) { m.ShowAD105Test(); }, {"TestADShowNative", "105"}, "ShowAd:ADShowNative"},
        {"ShowADInterstitialTest", [](MyADManager& m) { m.ShowADInterstitialTest(); }, {"TestADInterstitial", ""}, "ShowAd:ADInterstitial"},
        {"ShowQuit", [](MyADManager& m) { m.ShowQuit(); }, {"ADShowQuit", ""}, "ShowAd:ADShowQuit"},
        {"ShowYszc", [](MyADManager& m) { m.ShowYszc(); }, {"YinSiZhengCe", ""}, "ShowAd:YinSiZhengCe"},
        {"ShowADLogout", [](MyADManager& m) { m.ShowADLogout(); }, {"onLogout", ""}, "ShowAd:ADLogout"},
        {"MoreExciting", [](MyADManager& m) { m.ShowAD(Type::MoreExciting); }, {"ADShowMoreExciting", ""}, "ShowAd:MoreExciting"},
        {"Alert", [](MyADManager& m) { m.ShowAD(Type::Alert, {std::string("hi")}); }, {"ADShowAlert", "hi"}, "ShowAd:Alert"},
        {"Alert without text", [](MyADManager& m) { m.ShowAD(Type::Alert); }, {"ADShowAlert", ""}, "ShowAd:Alert"},
        {"native without parms", [](MyADManager& m) { m.ShowAD(Type::ADShowNative); }, {"ADShowNative", ""}, "ShowAd:ADShowNative"},
        {"native, test flag of the wrong kind", [](MyADManager& m) { m.ShowAD(Type::ADShowNative, {std::string("7"), std::string("yes")}); },
         {"ADShowNative", "7"}, "ShowAd:ADShowNative"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Calls and log are emptied before each case, because several cases log the same line and
        // the count of one must belong to this request alone.
        takeCalls();
        log().clear();
        c.request(ads());
        // The whole list is compared, so an extra command fails the test as much as a missing one.
        EXPECT_EQ(takeCalls(), Calls{c.sent});
        EXPECT_EQ(log().count(c.logged), 1u);
    }
}

TEST_F(MyADManagerTest, ShowAdByRandomShowsThe105SlotFor41DrawsIn100) {
    int draw = 0;
    // The lambda reads draw by reference, so the loop sets the next result by assigning to the
    // local. The hook must be removed before draw goes out of scope.
    ads().drawPercent = [&] { return draw; };
    // 40 is the last draw that shows the ad and 41 the first that does not: 0 to 40 are 41 values
    // out of 100.
    for (const auto& [value, shows] : {std::pair{0, true}, {40, true}, {41, false}, {99, false}}) {
        SCOPED_TRACE(value);
        takeCalls();
        draw = value;
        ads().ShowAdByRandom();
        const Calls expected = shows ? Calls{{"ADShowNative", "105"}} : Calls{};
        EXPECT_EQ(takeCalls(), expected);
    }
    // The real draw stays in 0…99: over many draws both outcomes come, in about 41 in 100.
    ads().drawPercent = nullptr;
    takeCalls();
    for (int i = 0; i < 2000; ++i) ads().ShowAdByRandom();
    const auto shown = takeCalls().size();
    // 2000 draws at 41 in 100 give about 820, with a standard deviation near 22. Both limits lie
    // more than five deviations away, so a correct draw practically never fails here.
    EXPECT_GT(shown, 700u);
    EXPECT_LT(shown, 950u);
}

TEST_F(MyADManagerTest, AVideoWithoutParametersSendsAnEmptyParameterAndNoHandler) {
    // Leaves a handler in place first. The video request without parameters must replace it with
    // none, or the late failure below would reach a caller who asked for something else.
    ClientIdeSystem::Control(ClientIde::Video, "old", [](bool) { FAIL() << "replaced"; });
    takeCalls();
    ads().ShowAD(Type::ADShowVideo);
    EXPECT_EQ(takeCalls(), (Calls{{"ADShowVideo", ""}}));
    EXPECT_FALSE(receiver->Action);
    answer("callFail", "no");  // nobody to tell, so no alert either
    EXPECT_EQ(takeCalls(), Calls{});
}

TEST_F(MyADManagerTest, AFailedVideoTellsTheCallerFalseAndThenShowsTheAlert) {
    std::vector<std::string> order;
    shell->calls.clear();
    // The parameters go by position: the slot text, the test flag, then the handler. The flag set
    // to true turns ADShowVideo into TestADShowVideo.
    ads().ShowAD(Type::ADShowVideo, {std::string("BtFreeMode"), true, std::function<void(bool)>([&](bool ok) {
                                         order.push_back(ok ? "true" : "false");
                                         // Records how many commands had been sent when the
                                         // handler ran. The video request was already taken out of
                                         // the list, so 0 means the alert had not been sent yet
                                         // and the caller heard first.
                                         order.push_back("calls so far: " + std::to_string(shell->calls.size()));
                                     })});
    EXPECT_EQ(takeCalls(), (Calls{{"TestADShowVideo", "BtFreeMode"}}));
    answer("callFail", "no fill");
    EXPECT_EQ(order, (std::vector<std::string>{"false", "calls so far: 0"}));
    EXPECT_EQ(takeCalls(), (Calls{{"ADShowAlert", MyADManager::kVideoFailedText}}));
    // The check above compares with the constant itself and would pass with any text; this one
    // pins the wording.
    EXPECT_EQ(MyADManager::kVideoFailedText, "广告获取错误！");
    // A video watched to the end tells the caller true and shows nothing.
    ads().ShowAD(Type::ADShowVideo, {std::string("BtFreeMode"), true, std::function<void(bool)>([&](bool ok) {
                                         order.push_back(ok ? "true" : "false");
                                     })});
    // Drops the video request, so that the empty list at the end speaks only of what followed the
    // reward.
    takeCalls();
    answer("callMsg", "reward");
    EXPECT_EQ(order.back(), "true");
    EXPECT_EQ(takeCalls(), Calls{});
}

TEST_F(MyADManagerTest, AFailedVideoWithOnlyAParameterStillShowsTheAlert) {
    takeCalls();
    // A parameter without a handler is enough for the alert, unlike the request with no parameters
    // at all, where a failure stays silent.
    ads().ShowAD(Type::ADShowVideo, {std::string("slot")});
    EXPECT_EQ(takeCalls(), (Calls{{"ADShowVideo", "slot"}}));
    answer("callFail", "");
    EXPECT_EQ(takeCalls(), (Calls{{"ADShowAlert", "广告获取错误！"}}));
}

// ----- the menu components -----

class ADEventTest : public PublisherFixture {
protected:
    // Needs menu to exist already, as each button entity becomes its child.
    engine::Entity* child(const char* name) { return engine().createEntity(name, &menu->transform()); }
    // The menu stays inactive throughout the setup, so the tests call the component's methods
    // themselves and read activeSelf, which does not depend on the parent.
    void SetUp() override {
        PublisherFixture::SetUp();
        menu = engine().createEntity("Menu");
        menu->setActive(false);  // fields first, then created
        event = menu->addComponent<ADEvent>();
        event->Email = child("Email");
        event->MoreGame = child("MoreGame");
        event->YsclBtn = child("YsclBtn");
        event->ShowLogout = child("ShowLogout");
        event->infoLink = child("infoLink");
        takeCalls();
    }
    engine::Entity* menu = nullptr;
    ADEvent* event = nullptr;
};

TEST_F(ADEventTest, TheChannelConfigurationShowsTheMenusChannelButtons) {
    // upGrop only asks the shell for the channel information. The buttons change when callChannel
    // brings the answer.
    event->upGrop();
    EXPECT_EQ(takeCalls(), (Calls{{"onChannelInfo", ""}}));
    answer("callChannel", R"({"ysclBtn":true,"showMail":true,"mail":"kf@x.cn","moreGames":false,"showLogout":true})");
    EXPECT_TRUE(event->YsclBtn->activeSelf());
    EXPECT_FALSE(event->MoreGame->activeSelf());
    EXPECT_TRUE(event->Email->activeSelf());
    EXPECT_TRUE(event->ShowLogout->activeSelf());
    event->upGrop();
    // Keys left out of the answer count as false: the second configuration names only moreGames,
    // and the three buttons shown before are hidden again.
    answer("callChannel", R"({"moreGames":true})");
    EXPECT_FALSE(event->YsclBtn->activeSelf());
    EXPECT_TRUE(event->MoreGame->activeSelf());
    EXPECT_FALSE(event->Email->activeSelf());
    EXPECT_FALSE(event->ShowLogout->activeSelf());
}

TEST_F(ADEventTest, TheButtonsSendTheirCommands) {
    event->More();
    event->yinsi();
    event->Quit();
    event->PlayGame();
    EXPECT_EQ(takeCalls(), (Calls{{"ADShowMoreExciting", ""}, {"YinSiZhengCe", ""}, {"ADShowQuit", ""}, {"ADShowNative", "105"}}));
    // Hidden first, so that the active state afterwards can only come from OpenInfoLink.
    event->infoLink->setActive(false);
    event->OpenInfoLink();
    EXPECT_TRUE(event->infoLink->activeSelf());
}

TEST_F(ADEventTest, LogoutClearsBothStoresAndAsksForTheQuitDialogThreeSecondsLater) {
    // One entry in the plain store and a text and a number in the protected one, so that clearing
    // is checked for both stores and both kinds of value.
    stores_->prefs().setText("Agree to the privacy policy", "1");
    stores_->protectedPrefs().setText("Units", "MPH");
    stores_->protectedPrefs().setInt("RateUsCounter", 3);
    event->Logout();
    EXPECT_EQ(takeCalls(), (Calls{{"ADShowTost", "数据已清除"}}));
    EXPECT_TRUE(stores_->prefs().keys().empty());
    EXPECT_FALSE(stores_->protectedPrefs().hasKey("Units"));
    EXPECT_FALSE(stores_->protectedPrefs().hasKey("RateUsCounter"));
    // Real time, not game time: a paused game still gets its dialog.
    engine().time().timeScale = 0.0;
    // At 60 frames a second, 174 frames end just short of the three seconds. The 8 after them
    // bring the total to 182, or 3.03 s, and the dialog must have come by then.
    frames(174);  // 2.9 s
    EXPECT_EQ(takeCalls(), Calls{});
    frames(8);
    EXPECT_EQ(takeCalls(), (Calls{{"ADShowQuit", ""}}));
    // Five more seconds show that the delayed request is sent once and does not repeat.
    frames(300);
    EXPECT_EQ(takeCalls(), Calls{});
}

TEST_F(ADEventTest, MyADEventShowsPrivacyAndLogoutAsTheChannelSays) {
    // The answer arrives before the component exists, so the buttons must take their state from
    // the configuration kept from it, not from a later event.
    answer("callChannel", R"({"ysclBtn":true,"showLogout":false})");
    engine::Entity* buttons = engine().createEntity("Buttons");
    // Inactive while the fields are filled in, so that the component does not start up with its
    // buttons unset.
    buttons->setActive(false);
    auto* publisherButtons = buttons->addComponent<MyADEvent>();
    engine::Entity* yszc = engine().createEntity("yszc", &buttons->transform());
    engine::Entity* logout = engine().createEntity("logout", &buttons->transform());
    publisherButtons->yszcBtn = yszc->addComponent<ui::Button>();
    publisherButtons->logoutBtn = logout->addComponent<ui::Button>();
    buttons->setActive(true);
    frames(1);
    EXPECT_TRUE(yszc->activeSelf());
    EXPECT_FALSE(logout->activeSelf());
    takeCalls();
    publisherButtons->RandAd();
    publisherButtons->ShowAd105Test();
    publisherButtons->ShowADLogout();
    const Calls calls = takeCalls();
    // What RandAd sends is left open here, so only the last two calls are compared. The size check
    // stops the test before calls.size() - 2 could wrap below zero.
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[calls.size() - 2], (services::ShellCall{"TestADShowNative", "105"}));
    EXPECT_EQ(calls.back(), (services::ShellCall{"onLogout", ""}));
}

// ----- with the embedded shell -----

class EmbeddedVideoTest : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        services::EmbeddedShellSettings settings;
        // Two seconds are 120 frames; the frame counts in the tests below are chosen around that
        // number.
        settings.videoSeconds = 2.0;
        auto made = std::make_unique<services::EmbeddedShell>(settings, services::EmbeddedShell::Hooks{});
        // The raw pointer is taken before the move hands the shell to the bridge. The bridge owns
        // it from then on, and the tests only borrow it.
        shell = made.get();
        services::ShellBridge::install(engine(), std::make_shared<services::ShellBridge>(std::move(made)));
        // The bridge is installed before this component is created, and the frame that follows
        // lets the component start before a test asks for a video.
        engine().createEntity("ClientIdeMessage")->addComponent<ClientIdeMessage>();
        frames(1);
    }
    // The handler keeps a reference to heard, so the vector must outlive the video.
    void watch(std::vector<bool>& heard) {
        MyADManager::Instance()->ShowAD(Type::ADShowVideo, {std::string("BtFreeMode"), true,
                                                            std::function<void(bool)>([&heard](bool ok) { heard.push_back(ok); })});
    }
    services::EmbeddedShell* shell = nullptr;
};

TEST_F(EmbeddedVideoTest, AVideoRewardsExactlyOnceWhateverThePlayerDoesMeanwhile) {
    std::vector<bool> heard;
    watch(heard);
    frames(30);  // half a second
    // Neither the 600 frames in the background nor the 600 without focus count. Ten seconds each
    // would otherwise end a two-second video several times over.
    engine().setApplicationPaused(true);  // to the background: the video holds
    frames(600);
    engine().setApplicationPaused(false);
    engine().setApplicationFocused(false);
    frames(600);
    engine().setApplicationFocused(true);
    engine().time().timeScale = 0.0;  // the game's own pause does not stop the video
    // The repeated request must not restart the video: only 100 frames follow, fewer than the 120
    // of a full one. The replaced handler stays silent, so heard ends up with one entry and not
    // two.
    watch(heard);                      // asked again meanwhile: the same video answers the newest handler
    EXPECT_TRUE(heard.empty());
    // 30 frames from before and these 80 make 110, or 1.83 s, still short of the end. The next 20
    // reach 130, or 2.17 s, and the reward arrives between the two checks.
    frames(80);
    EXPECT_TRUE(heard.empty());
    frames(20);
    EXPECT_EQ(heard, (std::vector<bool>{true}));
    EXPECT_TRUE(shell->act(services::ShellAction::Back));  // closing after the end changes nothing
    frames(200);
    EXPECT_EQ(heard, (std::vector<bool>{true}));
}

TEST_F(EmbeddedVideoTest, AVideoClosedEarlyFailsOnceAndShowsTheAlert) {
    std::vector<bool> heard;
    watch(heard);
    frames(60);
    // Closed after 60 of 120 frames, halfway through. The frame that follows gives the answer time
    // to arrive.
    EXPECT_TRUE(shell->act(services::ShellAction::Close));
    frames(1);
    EXPECT_EQ(heard, (std::vector<bool>{false}));
    // Runs well past the moment the video would have ended, so a late reward or a second failure
    // would show up in heard.
    frames(300);
    EXPECT_EQ(heard, (std::vector<bool>{false}));
    EXPECT_EQ(services::ShellBridge::of(engine())->calls().back(), (services::ShellCall{"ADShowAlert", "广告获取错误！"}));
}
