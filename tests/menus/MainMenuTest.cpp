// The main menu on the real game and its shipped content: the policy banner by time zone and its
// five triggers (also across a restart), the rate-us dialog every third arrival and never after
// rating, the back key on both panels with the exit dialog's swapped buttons, and the menu
// scene's wiring. Buttons are pressed with taps on their place on the screen.

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <optional>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

#include "Game.h"
#include "core/Manager_PlayerSettings.h"
#include "menus/Data_MainMenu.h"
#include "menus/GUI_MainMenu.h"
#include "menus/GUI_MainMenuButtons.h"
#include "menus/Manager_GameMenu.h"
#include "menus/Manager_MainMenu.h"
#include "remote/GUI_CrossPromotion.h"
#include "notify/AndroidBackButton.h"
#include "notify/IngameNotificationObject.h"
#include "notify/Manager_Notifications.h"
#include "platform/engine/Application.h"
#include "platform/engine/AudioSource.h"
#include "platform/engine/Input.h"
#include "platform/engine/Log.h"
#include "platform/services/Stores.h"
#include "platform/services/TimeZone.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Panel.h"
#include "platform/ui/UiRoot.h"
#include "platform/ui/Widget.h"
#include "scenario/Manager_ScenarioLoader.h"
#include "support/PrivacyConsent.h"

namespace {

using services::TimeZoneNow;

// One hour east of UTC without summer time, a zone in which the policy banner shows. Tests that
// want no banner pass {5.5, false} instead.
constexpr TimeZoneNow kEurope{1.0, false};

// An unset reference gives a marker text, so a missing label fails the comparison instead of being
// dereferenced.
std::string text(const engine::Ref<ui::Label>& label) { return label ? label->text() : std::string("<none>"); }

}  // namespace

// Each test works on its own data directory. boot() may be called several times in a test: it ends
// the running game and starts another on the same directory, which is how a restart is played,
// while bootFresh() empties the directory first. The helpers that look at the screen need a booted
// game.
class MainMenuTest : public ::testing::Test {
public:  // the trigger table's steps use the helpers
    // The log sink is attached before any game exists, so messages from the start of the game are
    // captured too. Process id and test name make the directory unique among tests running at
    // once, and leftovers of an earlier run are deleted.
    void SetUp() override {
        capture_ = std::make_shared<engine::CaptureSink>();
        engine::Log::get().addSink(capture_);
        dataDir_ = std::filesystem::temp_directory_path() /
                   ("drivesim-mainmenu-" + std::to_string(::getpid()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dataDir_);
    }
    // On a failure the captured warnings and errors are printed. The game must end before the
    // directory is removed, because it writes its stores on the way out and would leave files
    // behind otherwise.
    void TearDown() override {
        if (HasFailure()) {
            for (const auto& e : capture_->entries()) {
                if (e.level >= engine::LogLevel::Warning) std::fprintf(stderr, "  log: %s\n", e.text.c_str());
            }
        }
        game_.reset();
        engine::Log::get().removeSink(capture_);
        std::filesystem::remove_all(dataDir_);
    }

    /// A first start on an empty data directory.
    void bootFresh(TimeZoneNow zone = kEurope) {
        // The old game goes first: ending it writes its stores, and doing that after the removal
        // would put old state into the directory that should be empty.
        game_.reset();
        std::filesystem::remove_all(dataDir_);
        boot(zone);
    }
    /// Starts the game (a new run on the same data directory) and waits for the menu's screen.
    void boot(TimeZoneNow zone = kEurope) {
        game_.reset();  // the previous run writes its stores first
        GameOptions options;
        options.contentRoot = DRIVESIM_CONTENT_DIR;
        options.dataDir = dataDir_;
        options.deterministicLoads = true;
        options.timeZone = zone;
        auto created = Game::create(options);
        ASSERT_TRUE(created) << created.error().message;
        game_ = std::move(*created);
        // A new recorder for each run, so the opened addresses a test counts belong to the latest
        // boot only.
        urls_ = std::make_shared<engine::RecordingUrlOpener>();
        engine().application().setUrlOpener(urls_);
        // The consent is stored between create and start, so it is already there when the game
        // starts.
        storePrivacyConsent(*game_);
        ASSERT_TRUE(game_->start());
        waitForMenu();
    }
    engine::Engine& engine() { return game_->engine(); }
    // Fixed steps of 1/60 s keep the runs independent of the machine's speed; sixty frames are one
    // second.
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine().frame(1.0 / 60.0);
    }
    /// Runs frames until a menu screen has started (a new one after a load), then one more.
    void waitForMenu() {
        // Gives up after 120 frames, two seconds of game time. A screen counts only when its main
        // panel is set and active together with its parents.
        for (int i = 0; i < 120; ++i) {
            frames(1);
            GUI_MainMenu* screen = gui();
            if (screen && screen->pnMainMenu && screen->pnMainMenu->entity().activeInHierarchy()) {
                frames(1);
                return;
            }
        }
        FAIL() << "the menu screen never came";
    }
    /// Arrives at the menu again, as the pause menu's exit does.
    void arriveAgain() {
        // An arrival takes at least three frames: one for the load, then the two or more that
        // waitForMenu runs.
        Manager_ScenarioLoader::instance()->LoadMenuScene(false);
        frames(1);  // the load
        waitForMenu();
    }
    // Looked up again on each call, because a load or a boot replaces the screen and a kept
    // pointer would go stale. Gives null when there is no manager or the manager has no screen.
    GUI_MainMenu* gui() {
        Manager_MainMenu* manager = Manager_MainMenu::instance();
        return manager ? manager->guiMainMenu.get() : nullptr;
    }
    // A null component counts as not shown, and so does one whose entity is active itself but sits
    // under an inactive parent.
    template <class C>
    bool shown(C* component) {
        return component && component->entity().activeInHierarchy();
    }
    bool bannerShown() { return shown(gui()->wgPolicy.get()); }
    bool rateButtonShown() { return shown(gui()->btRateUs.get()); }
    // The game-mode panel is asked first, so "main" also says that the game-mode panel is hidden.
    std::string panel() {
        if (shown(gui()->pnGameMode.get())) return "gameMode";
        if (shown(gui()->pnMainMenu.get())) return "main";
        return "none";
    }

    /// A finger down and up on the widget's centre, then two frames (the click and what it asks for).
    void tapWidget(ui::Widget* widget) {
        // The layout is brought up to date before the centre is read, since a widget that has just
        // appeared or moved may not have its place yet.
        ui::UiRoot::layoutActive(engine());
        ASSERT_TRUE(widget && widget->isShown()) << "not on screen";
        const glm::vec2 at = widget->screenCenter();
        // Down and up carry the same pointer id and the same place, which makes them one finger's
        // tap.
        engine().input().queuePointerDown(7, at);
        engine().input().queuePointerUp(7, at);
        frames(2);
    }
    // Goes by the button's action and not by its name. Buttons on hidden panels are skipped, so a
    // tap also proves that the button is on screen; if none is, the test fails here.
    void tap(MainMenuButton value) {
        for (GUI_MainMenuButtons* button : engine().findComponents<GUI_MainMenuButtons>()) {
            if (button->mainMenuButton == value && button->entity().activeInHierarchy()) {
                return tapWidget(button->getComponent<ui::Widget>());
            }
        }
        FAIL() << "no shown menu button " << engine::enumName(value);
    }
    // Press and release fall into different frames, so the key is seen held for one frame. The two
    // frames afterwards let the action and what it asks for take effect.
    void back() {
        engine().input().queueKey(engine::kBackKey, true);
        frames(1);
        engine().input().queueKey(engine::kBackKey, false);
        frames(2);
    }
    // Null when there is no queue, when nothing is shown, or when the notification on show is not
    // a yes/no dialog. The pointer is good only while that dialog is up, so tests fetch it again
    // after an answer.
    YesNoIngameNotficationObject* popup() {
        IngameNotifications* queue = Manager_Notifications::instance()->ingameNotifications();
        engine::Entity* shownPopup = queue ? queue->currentNotificationInstance.get() : nullptr;
        return shownPopup ? shownPopup->getComponent<YesNoIngameNotficationObject>() : nullptr;
    }
    // Reads the stored value and not the menu's own state. An absent entry reads as false, the
    // same as a policy not yet viewed.
    bool storedPolicyViewed() {
        return engine().service<services::Stores>()->protectedPrefs().getBool(Data_MainMenu::kPolicyViewed, false);
    }

protected:
    // Survives boot(), so what one run stores is what the next one finds.
    std::filesystem::path dataDir_;
    std::unique_ptr<Game> game_;
    std::shared_ptr<engine::RecordingUrlOpener> urls_;
    // One sink for the whole test: after several boots it holds the messages of all those runs.
    std::shared_ptr<engine::CaptureSink> capture_;
};

// ----- the shipped menu scene -----

TEST_F(MainMenuTest, TheMenuSceneWiresItsScreenButtonsSlotAndMusic) {
    boot();
    GUI_MainMenu* screen = gui();
    ASSERT_NE(screen, nullptr);
    // These references come from the scene file; a missing one would not stop the menu from
    // loading, so they are checked here.
    EXPECT_TRUE(screen->pnMainMenu && screen->pnGameMode && screen->wgPolicy && screen->btRateUs && screen->lbGameTitle);
    EXPECT_EQ(text(screen->lbGameTitle), "drivesim");
    EXPECT_EQ(panel(), "main");
    // Every action a player can reach is on a button (the rate-us dialog comes by itself).
    std::set<MainMenuButton> values;
    // Inactive children are included because the game-mode panel, with its mode buttons, is hidden
    // while the main panel shows.
    for (GUI_MainMenuButtons* button : screen->entity().getComponentsInChildren<GUI_MainMenuButtons>(/*includeInactive=*/true)) {
        values.insert(button->mainMenuButton);
        EXPECT_NE(button->getComponent<ui::Button>(), nullptr) << button->entity().name();
    }
    for (MainMenuButton v : {MainMenuButton::DRIVE, MainMenuButton::CLOSE_POLICY, MainMenuButton::OPEN_POLICY,
                             MainMenuButton::TRAFFIC_MODE, MainMenuButton::CHECKPOINT_MODE, MainMenuButton::FREE_MODE,
                             MainMenuButton::SHOWMAINMENU, MainMenuButton::RATE, MainMenuButton::MORE_GAMES,
                             MainMenuButton::PRIVACY, MainMenuButton::LOGOUT}) {
        EXPECT_TRUE(values.contains(v)) << engine::enumName(v);
    }
    // The slot holds the menu's cross-promotion banner.
    engine::Entity* slot = engine().find("PromotionSlot");
    ASSERT_NE(slot, nullptr);
    // Exactly one child, so an empty slot and a doubled banner both fail.
    ASSERT_EQ(slot->transform().children().size(), 1u);
    const auto* banner = slot->transform().children().front()->entity().getComponent<GUI_CrossPromotion>();
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(banner->promoLocation, GUI_CrossPromotion::PromoLocation::PROMO_MENU);
    // The menu's song plays on the music source of the persistent object.
    engine::AudioSource* music = Manager_GameMenu::instance()->audioSource.get();
    ASSERT_NE(music, nullptr);
    EXPECT_TRUE(music->isPlaying());
    ASSERT_NE(music->clip(), nullptr);
    EXPECT_EQ(music->clip()->name(), "MenuMusic");
    // The build's policy page.
    EXPECT_EQ(Manager_MainMenu::instance()->POLICY_URL.rfind("https://", 0), 0u);
    EXPECT_EQ(AndroidBackButton::pendingActions(), 1u);  // the exit question
}

TEST_F(MainMenuTest, TheChannelConfigurationShowsItsButtons) {
    boot();
    frames(2);  // the embedded shell's answer to the menu's request
    // The buttons are found by entity name, and being active in the hierarchy means their parents
    // are shown as well.
    for (const char* name : {"MoreGames", "Privacy", "Logout"}) {
        engine::Entity* button = engine().find(name);
        EXPECT_TRUE(button && button->activeInHierarchy()) << name << " (the embedded channel shows it)";
    }
    tap(MainMenuButton::MORE_GAMES);
    tap(MainMenuButton::PRIVACY);
    // The log is the evidence here: the privacy tap must leave a line with exactly this text. The
    // tap on more games is only checked for finding its button on screen.
    std::vector<std::string> sent;
    for (const auto& entry : capture_->entries()) sent.push_back(entry.text);
    EXPECT_NE(std::find(sent.begin(), sent.end(), "ShowAd:YinSiZhengCe"), sent.end());
}

// ----- the policy banner -----

TEST_F(MainMenuTest, TheBannerFollowsTheTimeZone) {
    struct Case {
        const char* name;
        TimeZoneNow zone;
        bool shown;
    };
    // The banner shows for 0, +1 and +2, and for +3 only with summer time. Half an hour west of
    // UTC still counts, a whole hour west does not, and neither do the zones from +3:30 on.
    const Case cases[] = {
        {"+1", {1.0, false}, true},     {"+2", {2.0, true}, true},       {"+3 in summer time", {3.0, true}, true},
        {"+3", {3.0, false}, false},    {"+3:30", {3.5, false}, false},  {"+5:30", {5.5, false}, false},
        {"-1", {-1.0, false}, false},   {"0", {0.0, false}, true},       {"-0:30", {-0.5, false}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each zone starts on an empty directory, so nothing stored under the zone before can
        // decide the result.
        bootFresh(c.zone);
        EXPECT_EQ(bannerShown(), c.shown);
    }
}

// Each trigger is held to four things: the banner goes at once, the viewed flag is stored, a later
// visit to the menu shows no banner, and neither does a new run on the same data.
TEST_F(MainMenuTest, EachOfTheFiveTriggersEndsTheBannerForGoodAlsoAfterARestart) {
    struct Trigger {
        const char* name;
        std::function<void(MainMenuTest&)> act;
    };
    // The steps take the fixture as a parameter, so they can stand in a plain table and call its
    // public helpers.
    const Trigger triggers[] = {
        {"close", [](MainMenuTest& t) { t.tap(MainMenuButton::CLOSE_POLICY); }},
        {"open", [](MainMenuTest& t) { t.tap(MainMenuButton::OPEN_POLICY); }},
        {"drive", [](MainMenuTest& t) { t.tap(MainMenuButton::DRIVE); }},
        {"rate", [](MainMenuTest& t) { t.tap(MainMenuButton::RATE); }},
        {"yes to rating",
         [](MainMenuTest& t) {
             // The boot counts as the first arrival, so two more make the third.
             t.arriveAgain();
             t.arriveAgain();  // the third arrival asks
             YesNoIngameNotficationObject* dialog = t.popup();
             ASSERT_NE(dialog, nullptr);
             t.tapWidget(dialog->btYes->getComponent<ui::Widget>());
         }},
    };
    for (const Trigger& trigger : triggers) {
        SCOPED_TRACE(trigger.name);
        // Without emptying the directory the flag stored by the previous trigger would hide the
        // banner from the start, and the next check would fail.
        bootFresh();
        ASSERT_TRUE(bannerShown());
        trigger.act(*this);
        EXPECT_FALSE(bannerShown());
        EXPECT_TRUE(storedPolicyViewed());
        // Driving leaves the game-mode panel open, so this case goes back to the main panel before
        // the menu is loaded again.
        if (std::string(trigger.name) == "drive") tap(MainMenuButton::SHOWMAINMENU);
        arriveAgain();
        EXPECT_FALSE(bannerShown()) << "a later visit";
        // boot() and not bootFresh(): the data directory stays, so the hidden banner has to come
        // from what was written to disk.
        boot();
        EXPECT_FALSE(bannerShown()) << "after a restart";
    }
}

TEST_F(MainMenuTest, OpeningThePolicyOpensTheBuildsPageAndTheOtherButtonsOpenNothing) {
    boot();
    tap(MainMenuButton::CLOSE_POLICY);
    EXPECT_TRUE(urls_->opened.empty());
    boot();
    ASSERT_FALSE(bannerShown());
    // The close above was stored, so only an empty directory brings back the banner and its open
    // button. The new boot also starts a new list of opened addresses, which is why exactly one is
    // expected.
    bootFresh();
    tap(MainMenuButton::OPEN_POLICY);
    ASSERT_EQ(urls_->opened.size(), 1u);
    EXPECT_EQ(urls_->opened[0], Manager_MainMenu::instance()->POLICY_URL);
}

// ----- rate us -----

TEST_F(MainMenuTest, TheRateUsDialogComesOnTheThirdAndSixthArrivalAndNeverAfterRating) {
    // At +5:30 the policy banner does not show, so it plays no part in the rating tests.
    boot({5.5, false});
    std::vector<int> asked;
    // Arrival 1 is the boot itself; the loop only adds the later ones.
    for (int arrival = 1; arrival <= 6; ++arrival) {
        if (arrival > 1) arriveAgain();
        if (YesNoIngameNotficationObject* dialog = popup()) {
            asked.push_back(arrival);
            EXPECT_EQ(text(dialog->lbTitle), "Rate us");
            EXPECT_EQ(text(dialog->lbMessage), "Enjoying the game? Help us with a good rating in the store!");
            EXPECT_EQ(text(dialog->lbNo), "No");
            EXPECT_EQ(text(dialog->lbYes), "Yes");
            // The third arrival answers no and the sixth yes. A no closes the dialog and stays on
            // the main panel, and the question returns three arrivals later.
            if (arrival == 3) {
                tapWidget(dialog->btNo->getComponent<ui::Widget>());
                EXPECT_EQ(popup(), nullptr);
                EXPECT_EQ(panel(), "main");
            } else {
                tapWidget(dialog->btYes->getComponent<ui::Widget>());
            }
        }
    }
    EXPECT_EQ(asked, (std::vector<int>{3, 6}));
    // The yes sent the player to the store page and hid the rate button.
    ASSERT_EQ(urls_->opened.size(), 1u);
    EXPECT_EQ(urls_->opened[0], "market://details?id=com.drivesim.game");
    EXPECT_TRUE(Manager_PlayerSettings::instance()->GetRateUs());
    EXPECT_FALSE(rateButtonShown());
    // The range takes in arrival 9, the next multiple of three, where the dialog would come again
    // had the rating not been kept.
    for (int arrival = 7; arrival <= 10; ++arrival) {
        arriveAgain();
        EXPECT_EQ(popup(), nullptr) << "arrival " << arrival;
        EXPECT_FALSE(rateButtonShown());
    }
    // The rated state must be read back from the data directory, since this is a new game object.
    boot({5.5, false});
    EXPECT_FALSE(rateButtonShown()) << "after a restart";
}

TEST_F(MainMenuTest, TheRateButtonRatesAtOnce) {
    boot({5.5, false});
    ASSERT_TRUE(rateButtonShown());
    tap(MainMenuButton::RATE);
    EXPECT_FALSE(rateButtonShown());
    EXPECT_EQ(urls_->opened, (std::vector<std::string>{"market://details?id=com.drivesim.game"}));
    // With the boot these make the third arrival, the one that would ask.
    arriveAgain();
    arriveAgain();
    EXPECT_EQ(popup(), nullptr) << "no rate-us dialog once rated";
}

// ----- the back key -----

TEST_F(MainMenuTest, BackOnTheGameModePanelReturnsToTheMainPanelAndThenAsksBeforeQuitting) {
    boot({5.5, false});
    tap(MainMenuButton::DRIVE);
    EXPECT_EQ(panel(), "gameMode");
    // The first press only closes the game-mode panel. The quit question must wait for a second
    // press, made on the main panel.
    back();
    EXPECT_EQ(panel(), "main");
    EXPECT_EQ(popup(), nullptr);
    back();
    ASSERT_NE(popup(), nullptr);
    // The dialog lies over the menu, so the main panel stays active beneath it.
    EXPECT_EQ(panel(), "main");
}

TEST_F(MainMenuTest, TheExitDialogsSwappedButtonsStayOrQuit) {
    boot({5.5, false});
    back();
    YesNoIngameNotficationObject* dialog = popup();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(text(dialog->lbTitle), "");
    EXPECT_EQ(text(dialog->lbMessage), "Do you want to quit the game?");
    // The no place reads "Yes" and quits; the yes place reads "No" and stays.
    EXPECT_EQ(text(dialog->lbNo), "Yes");
    EXPECT_EQ(text(dialog->lbYes), "No");
    // Staying must close the dialog and leave no quit request behind.
    tapWidget(dialog->btYes->getComponent<ui::Widget>());
    EXPECT_EQ(popup(), nullptr);
    EXPECT_FALSE(engine().application().quitRequested());
    // Answering must not use up the back key's action: the next press has to ask again, and with a
    // new dialog, so the pointer is fetched once more.
    back();  // asks again
    dialog = popup();
    ASSERT_NE(dialog, nullptr);
    tapWidget(dialog->btNo->getComponent<ui::Widget>());
    EXPECT_TRUE(engine().application().quitRequested());
}

// ----- starting a game -----

TEST_F(MainMenuTest, TheModeButtonsStartTheirGames) {
    struct Case {
        MainMenuButton button;
        Manager_ScenarioLoader::GameMode mode;
    };
    for (const Case& c : {Case{MainMenuButton::TRAFFIC_MODE, Manager_ScenarioLoader::GameMode::Traffic},
                          Case{MainMenuButton::CHECKPOINT_MODE, Manager_ScenarioLoader::GameMode::Checkpoint}}) {
        SCOPED_TRACE(engine::enumName(c.button));
        // A new run for each mode, so the mode chosen in the case before cannot pass for this
        // one's.
        boot({5.5, false});
        tap(MainMenuButton::DRIVE);
        tap(c.button);
        EXPECT_EQ(Manager_ScenarioLoader::instance()->currentGameMode, c.mode);
        frames(3);  // the game scene replaces the menu
        // The music source sits on the persistent object and outlives the menu scene. It may be
        // stopped, have no clip or play another one; only the menu's song still playing is wrong.
        engine::AudioSource* music = Manager_GameMenu::instance()->audioSource.get();
        EXPECT_FALSE(music->isPlaying() && music->clip() && music->clip()->name() == "MenuMusic") << "the menu's song went with it";
    }
}

TEST_F(MainMenuTest, AButtonWithoutAScreenWarnsAndDoesNothing) {
    boot({5.5, false});
    Manager_MainMenu::instance()->guiMainMenu = {};  // as if the screen were gone
    engine::Entity* stray = engine().createEntity("StrayButton");
    auto* button = stray->addComponent<GUI_MainMenuButtons>();
    // With a screen this action starts a game, so a mode that stays None shows that the click had
    // no effect.
    button->mainMenuButton = MainMenuButton::TRAFFIC_MODE;
    frames(1);  // it starts, finding no screen
    button->OnClick();
    frames(2);
    EXPECT_EQ(Manager_ScenarioLoader::instance()->currentGameMode, Manager_ScenarioLoader::GameMode::None);
    bool warned = false;
    // The warning is matched as a whole text, anywhere in the log of this run.
    for (const auto& entry : capture_->entries()) warned = warned || entry.text == "GUI_MainMenu no encontrado";
    EXPECT_TRUE(warned);
    // Nor do the screen's own operations need their references: an empty screen shows nothing.
    auto* bare = engine().createEntity("BareScreen")->addComponent<GUI_MainMenu>();
    frames(2);
    // There is nothing to compare here: the calls pass by returning although the panels, the
    // banner and the manager's screen are all unset.
    bare->ShowGameMode();
    bare->ShowMainMenu();
    bare->ShowPolicy(true);
    Manager_MainMenu::instance()->RateUs();
}
