// The pause menu on the game's real content: pausing and resuming by the HUD's button, the resume
// button and the back key in any order; the time scale after focus and application-pause
// notices; exit leaving the audio paused until the next game; the settings widgets showing and
// storing the player settings; and the manager without a pause screen.

#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "Game.h"
#include "core/Data_PlayerSettings.h"
#include "core/Manager_PlayerSettings.h"
#include "drive/GUI_Drive.h"
#include "drive/Manager_Drive.h"
#include "menus/GUI_GameMenu.h"
#include "menus/GUI_GameMenuButtons.h"
#include "menus/Manager_GameMenu.h"
#include "menus/MultiToggledObjects.h"
#include "menus/SelectableButton.h"
#include "menus/SelectionButtons.h"
#include "modes/Arrow.h"
#include "modes/Checkpoints.h"
#include "notify/AndroidBackButton.h"
#include "platform/engine/AudioSource.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Entity.h"
#include "platform/engine/Input.h"
#include "platform/engine/Log.h"
#include "platform/services/Stores.h"
#include "platform/ui/Label.h"
#include "platform/ui/Localization.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/UiRoot.h"
#include "platform/ui/Widget.h"
#include "platform/ui/WidgetLookup.h"
#include "scenario/GUI_ScenarioLoader.h"
#include "scenario/Manager_ScenarioLoader.h"
#include "support/EngineFixture.h"
#include "support/PrivacyConsent.h"

namespace {

// Joins the tag, the process id and the running test's name, so test processes side by side do not
// share stored settings. It can only be called while a test is running, because
// current_test_info() is null otherwise. What an earlier run left under the same name is removed;
// the directory itself is not created here.
std::filesystem::path freshDataDir(const char* what) {
    const auto dir = std::filesystem::temp_directory_path() /
                     (std::string("drivesim-pause-") + what + "-" + std::to_string(::getpid()) + "-" +
                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    return dir;
}

using Control = Manager_PlayerSettings::TypeControl;
using Language = Manager_PlayerSettings::Language;
using Units = Manager_PlayerSettings::Units;

}  // namespace

/// The whole game on its content, started in free mode and driven frame by frame.
class PauseMenuGame : public ::testing::Test {
protected:
    void SetUp() override {
        dataDir_ = freshDataDir("game");
        capture_ = std::make_shared<engine::CaptureSink>();
        // Added before the game exists, so what the game logs while it starts is captured too.
        engine::Log::get().addSink(capture_);
        startGame();
    }
    void TearDown() override {
        // The order matters: the game goes first, so that whatever it logs or stores while
        // shutting down still finds the sink and the data directory. Deleting the directory
        // earlier would let the stores write into it again and leave files behind.
        game_.reset();
        engine::Log::get().removeSink(capture_);
        std::filesystem::remove_all(dataDir_);
    }

    // Used by SetUp and again by the restart test. dataDir_ stays the same within one test, so a
    // second call starts a game that finds the settings stored by the first. Loading ends in scene
    // 1, the main menu, and from there a free-mode game is started.
    void startGame() {
        GameOptions options;
        options.contentRoot = DRIVESIM_CONTENT_DIR;
        options.dataDir = dataDir_;
        options.deterministicLoads = true;
        options.shell = "none";  // no interstitial screen over the pause menu
        auto created = Game::create(options);
        ASSERT_TRUE(created) << created.error();
        game_ = std::move(*created);
        // Stored between creating and starting the game, so the consent is already there when the
        // first frames run.
        storePrivacyConsent(*game_);
        ASSERT_TRUE(game_->start());
        ASSERT_TRUE(runUntil([&] { return activeScene() == 1; })) << "the menu never loaded";
        playNextGame();
    }
    /// What the menu's free-mode button does once the video is watched, then the game assembled.
    void playNextGame(Manager_ScenarioLoader::GameMode mode = Manager_ScenarioLoader::GameMode::Free) {
        bool loaded = false;
        Manager_ScenarioLoader* loader = Manager_ScenarioLoader::instance();
        ASSERT_NE(loader, nullptr);
        // Subscribed before LoadGame, so an announcement made during that very call would not be
        // missed.
        const int subscription = loader->OnGameSceneLoaded.subscribe([&] { loaded = true; });
        loader->LoadGame(mode);
        ASSERT_TRUE(runUntil([&] { return loaded; })) << "the game scene was never announced";
        // The callback holds a reference to the local flag. Left subscribed, it would write to a
        // dead variable when the next game loads.
        loader->OnGameSceneLoaded.unsubscribe(subscription);
        frames(2);
        // The pointers are fetched anew after every load. The pause screen belongs to the game
        // scene and goes with it, so the one from the previous game must not be used again.
        menu = Manager_GameMenu::instance();
        ASSERT_NE(menu, nullptr);
        screen = menu->guiGameMenu.get();
        ASSERT_NE(screen, nullptr) << "the game scene's pause screen did not register";
        settings = Manager_PlayerSettings::instance();
        ASSERT_NE(settings, nullptr);
    }

    engine::Engine& engine() { return game_->engine(); }
    int activeScene() { return engine().scenes().activeScene().buildIndex(); }
    // Every frame advances the clock by a fixed sixtieth of a second, so counts convert directly
    // to game seconds: frames(60) is one second and frames(30) is half of one, however long the
    // machine takes.
    void frames(int count) {
        for (int i = 0; i < count; ++i) engine().frame(1.0 / 60.0);
    }
    // The condition is tested before each frame, so one that already holds costs no frame, and
    // once more after the last, so the result of that frame counts too. The default limit of 600
    // frames is ten simulated seconds; after that it returns false instead of hanging.
    bool runUntil(const std::function<bool()>& done, int maxFrames = 600) {
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) return true;
            engine().frame(1.0 / 60.0);
        }
        return done();
    }
    ui::Widget* widget(const std::string& target) {
        // Layout is brought up to date before the lookup because tap() aims at the found widget's
        // centre. A rectangle from before the panel opened could put the finger in the wrong
        // place.
        ui::UiRoot::layoutActive(engine());
        return ui::findWidget(engine(), target);
    }
    /// A finger down and up on the target within one frame, as the player taps it.
    void tap(const std::string& target) {
        ui::Widget* w = widget(target);
        ASSERT_NE(w, nullptr) << target;
        // Down and up carry the same pointer id, which makes them one gesture. The slider helper
        // uses a different id, so the two never continue each other's touch.
        engine().input().queuePointerDown(7, w->screenCenter());
        engine().input().queuePointerUp(7, w->screenCenter());
        frames(1);
    }
    /// A finger on the slider's track at `value` of its length.
    void slideVolume(float value) {
        ui::Slider* slider = screen->slVolume.get();
        ASSERT_NE(slider, nullptr);
        ui::Widget* w = slider->getComponent<ui::Widget>();
        ui::UiRoot::layoutActive(engine());
        const ui::Rect r = w->screenRect();
        // The value is a fraction of the track's width, taken at half its height. On a track
        // starting at x = 100 and 200 wide, 0.25 gives x = 150.
        const glm::vec2 at{r.x + value * r.width, r.y + r.height * 0.5f};
        engine().input().queuePointerDown(8, at);
        engine().input().queuePointerUp(8, at);
        frames(1);
    }
    // Press and release get a frame each, so one call is one complete key press and two calls in a
    // row are two separate presses. A call therefore advances the game by two frames.
    void back() {
        engine().input().queueKey(engine::Key::Escape, true);
        frames(1);
        engine().input().queueKey(engine::Key::Escape, false);
        frames(1);
    }
    // Follows the chain from manager to HUD to panel and counts a missing link as not shown.
    // activeInHierarchy() also takes the parents into account, so a panel under a switched-off
    // parent is hidden as well.
    bool hudShown() {
        GUI_Drive* hud = Manager_Drive::instance() ? Manager_Drive::instance()->guiDrive.get() : nullptr;
        return hud && hud->pnHUD && hud->pnHUD->entity().activeInHierarchy();
    }
    bool panelShown() { return screen->pnPause && screen->pnPause->entity().activeInHierarchy(); }
    /// Paused (true) or running (false) in every respect the player can tell.
    void expectPaused(bool paused, const std::string& when) {
        // The five checks must agree: paused means the flag set, the panel up, the HUD hidden, the
        // audio paused and a time scale of 0; running is the reverse with a scale of 1. They are
        // EXPECTs, so one run reports every check that disagrees, labelled with the given moment.
        SCOPED_TRACE(when);
        EXPECT_EQ(menu->gameIsPaused, paused);
        EXPECT_EQ(panelShown(), paused);
        EXPECT_EQ(hudShown(), !paused);
        EXPECT_EQ(engine().audio().paused(), paused);
        EXPECT_EQ(engine().time().timeScale, paused ? 0.0 : 1.0);
    }
    // Looked up on each call instead of being kept, so after a restart it reaches the stores of
    // the new game and not those of the destroyed one.
    services::ProtectedPrefs& prefs() { return engine().service<services::Stores>()->protectedPrefs(); }
    Control selectedControl() {
        // The selected button is recognised by identity against the screen's three control
        // buttons. Arrows is the remaining case: any other button, or none, is reported as a
        // failure there. The check is an EXPECT because a fatal assertion cannot be used in a
        // function that returns a value.
        SelectableButton* current = screen->sbControlButtons->currentButton.get();
        if (current == screen->steeringWheelControl.get()) return Control::STEER;
        if (current == screen->AccelerometerControl()) return Control::ACCEL;
        EXPECT_EQ(current, screen->arrowsControl.get()) << "no control type shown selected";
        return Control::ARROWS;
    }

    std::filesystem::path dataDir_;
    std::shared_ptr<engine::CaptureSink> capture_;
    std::unique_ptr<Game> game_;
    // These three are borrowed from the running game and filled in by playNextGame(). The menu
    // manager outlives a game scene and may be read after an exit; the screen may not be used
    // until the next game has loaded.
    Manager_GameMenu* menu = nullptr;
    GUI_GameMenu* screen = nullptr;
    Manager_PlayerSettings* settings = nullptr;
};

TEST_F(PauseMenuGame, TheGameSceneWiresEveryWidgetAndPlaysItsSong) {
    EXPECT_NE(screen->pnPause.get(), nullptr);
    EXPECT_FALSE(panelShown());
    ASSERT_NE(screen->sbControlButtons.get(), nullptr);
    EXPECT_EQ(screen->sbControlButtons->buttons.size(), 3u);
    for (SelectableButton* b : {screen->arrowsControl.get(), screen->steeringWheelControl.get(), screen->AccelerometerControl()}) {
        ASSERT_NE(b, nullptr);
        // The link has to hold both ways: the group lists its buttons, and each button points back
        // to the group.
        EXPECT_EQ(b->selectionButtons.get(), screen->sbControlButtons.get());
        ASSERT_NE(b->getComponent<GUI_GameMenuButtons>(), nullptr);
    }
    EXPECT_EQ(screen->arrowsControl->getComponent<GUI_GameMenuButtons>()->gameMenuButton, GUI_GameMenuButtons::GameMenuButton::ARROWS_CONTROL);
    EXPECT_EQ(screen->steeringWheelControl->getComponent<GUI_GameMenuButtons>()->gameMenuButton, GUI_GameMenuButtons::GameMenuButton::STEER_CONTROL);
    EXPECT_EQ(screen->AccelerometerControl()->getComponent<GUI_GameMenuButtons>()->gameMenuButton, GUI_GameMenuButtons::GameMenuButton::ACCEL_CONTROL);
    ASSERT_NE(screen->tgUnits.get(), nullptr);
    EXPECT_NE(screen->tgUnits->getComponent<GUI_GameMenuButtons>(), nullptr);
    ASSERT_NE(screen->slVolume.get(), nullptr);
    EXPECT_NE(screen->slVolume->getComponent<GUI_GameMenuButtons>(), nullptr);
    ASSERT_NE(screen->mTLanguage.get(), nullptr);
    EXPECT_EQ(screen->mTLanguage->objects.size(), 3u);
    EXPECT_NE(screen->mTLanguage->getComponent<GUI_GameMenuButtons>(), nullptr);
    ASSERT_NE(screen->backgroundSong, nullptr);
    ASSERT_NE(menu->dataGameMenu.get(), nullptr);
    engine::AudioSource* music = menu->audioSource.get();
    ASSERT_NE(music, nullptr);
    // The song is set on the screen but played by the manager's audio source, so this shows that
    // the screen handed its clip over when it registered.
    EXPECT_EQ(music->clip(), screen->backgroundSong);
    EXPECT_TRUE(music->isPlaying());
    expectPaused(false, "a game starts running");
}

TEST_F(PauseMenuGame, PauseAndResumeByButtonsAndByTheBackKeyInAnyOrder) {
    // Each way of pausing, then each way of resuming; after every pair the next back press
    // pauses again (the handler on top of the back-key stack matches the state).
    struct Way {
        const char* name;
        bool byBackKey;
    };
    const Way pauses[] = {{"HUD pause button", false}, {"back key", true}};
    const Way resumes[] = {{"resume button", false}, {"back key", true}};
    // Only errors added from here on count; anything logged while the game was loading is left out
    // by comparing with this number.
    const auto errorsBefore = engine::Log::get().count(engine::LogLevel::Error);
    // Two ways to pause times two ways to resume gives four orders, all played in the same game,
    // so a handler left behind by one order would upset the next.
    for (const Way& p : pauses) {
        for (const Way& r : resumes) {
            const std::string order = std::string(p.name) + " then " + r.name;
            if (p.byBackKey) back(); else tap("HUD/pnHUD/Buttons/Pause");
            expectPaused(true, order + ": paused");
            if (r.byBackKey) back(); else tap("Resume");
            expectPaused(false, order + ": resumed");
            // A resume by button has to take its own back-key handler away too. If one stayed on
            // the stack, this press would run the stale resume and the game would not pause.
            back();
            expectPaused(true, order + ": the next back press pauses");
            back();
            expectPaused(false, order + ": and the one after resumes");
        }
    }
    EXPECT_EQ(engine::Log::get().count(engine::LogLevel::Error), errorsBefore);
}

TEST_F(PauseMenuGame, OnAKeyboardPPausesAndPAgainResumes) {
    auto pressP = [&] {
        engine().input().queueKey(engine::Key::P, true);
        frames(1);
        engine().input().queueKey(engine::Key::P, false);
        frames(1);
    };
    pressP();
    expectPaused(true, "P");
    pressP();
    expectPaused(false, "P again");
    // Pausing and resuming by P must leave the back-key stack as it was, or this press would not
    // pause.
    back();
    expectPaused(true, "then the back key pauses");
}

TEST_F(PauseMenuGame, TheTimeScaleFollowsThePauseOneFrameAfterFocusOrTheAppComesBack) {
    struct Case {
        const char* name;
        bool paused;
        std::function<void(engine::Engine&)> notice;
        bool corrects;  ///< false: the notice leaves the time scale alone
    };
    // The cases run in one game and alternate between paused and running, so each begins by
    // switching the state. What a notice changes in the engine, such as the lost focus, carries
    // over into the cases after it.
    const Case cases[] = {
        {"focus regained while paused", true, [](engine::Engine& e) { e.setApplicationFocused(true); }, true},
        {"focus regained while running", false, [](engine::Engine& e) { e.setApplicationFocused(true); }, true},
        {"focus lost while paused", true, [](engine::Engine& e) { e.setApplicationFocused(false); }, false},
        {"app paused while running", false, [](engine::Engine& e) { e.setApplicationPaused(true); }, true},
        {"app resumed while paused", true, [](engine::Engine& e) { e.setApplicationPaused(false); }, true},
        {"app resumed while running", false, [](engine::Engine& e) { e.setApplicationPaused(false); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.paused != menu->gameIsPaused) tap(c.paused ? "HUD/pnHUD/Buttons/Pause" : "Resume");
        ASSERT_EQ(menu->gameIsPaused, c.paused);
        // Whatever the system did to the time scale while the game was away...
        const double wrong = c.paused ? 1.0 : 0.0;
        engine().time().timeScale = wrong;
        c.notice(engine());
        EXPECT_EQ(engine().time().timeScale, wrong) << "not before the next frame";
        frames(2);
        // ...is put right, unless the notice was a loss of focus.
        EXPECT_EQ(engine().time().timeScale, c.corrects ? (c.paused ? 0.0 : 1.0) : wrong);
        // Needed after the loss of focus, which leaves the scale at 1 although the game is paused.
        // Restoring it by hand lets the next case start from a consistent state.
        engine().time().timeScale = c.paused ? 0.0 : 1.0;
    }
}

TEST_F(PauseMenuGame, TheWaitPanelAndThePauseMenuBothKeepGameTimeStopped) {
    GUI_ScenarioLoader* waitScreen = Manager_ScenarioLoader::instance()->gui.get();
    ASSERT_NE(waitScreen, nullptr);
    waitScreen->SetActiveWaitPanel(true);  // the car outran a zone load
    // The focus notice makes the game work out the time scale again. The game is not paused here,
    // so a result of 0 can only come from the wait panel.
    engine().setApplicationFocused(true);
    frames(2);
    EXPECT_EQ(engine().time().timeScale, 0.0);
    waitScreen->SetActiveWaitPanel(false);
    engine().setApplicationFocused(true);
    frames(2);
    EXPECT_EQ(engine().time().timeScale, 1.0);

    // Paused by the back key while waiting: the zone arriving does not start the game under the
    // pause panel.
    waitScreen->SetActiveWaitPanel(true);
    back();
    expectPaused(true, "paused while the wait panel is up");
    waitScreen->SetActiveWaitPanel(false);
    // Checked without running a frame: closing the wait panel must not set the scale to 1 even for
    // a moment while the pause holds.
    EXPECT_EQ(engine().time().timeScale, 0.0);
    back();
    expectPaused(false, "resumed");
}

TEST_F(PauseMenuGame, ExitLeavesTheAudioPausedInTheMenuUntilTheNextGameLoads) {
    // One second of play, on top of the two frames run after loading, takes the song past 1.0.
    // That is far enough to tell a restart, which must read below 0.5 later on, from a song that
    // carried on.
    frames(60);
    ASSERT_GT(menu->audioSource->time(), 1.0);
    tap("HUD/pnHUD/Buttons/Pause");
    tap("Main menu");
    // Exit clears the paused flag and restores the time scale at once, before the menu scene has
    // loaded. Only the audio keeps its pause.
    EXPECT_FALSE(menu->gameIsPaused);
    EXPECT_EQ(engine().time().timeScale, 1.0);
    EXPECT_FALSE(menu->audioSource->isPlaying());
    ASSERT_TRUE(runUntil([&] { return activeScene() == 1; }));
    // Half a second in the menu gives anything that might resume the audio on arrival time to do
    // so.
    frames(30);
    EXPECT_TRUE(engine().audio().paused()) << "the menu is silent";
    EXPECT_EQ(engine().time().timeScale, 1.0);
    EXPECT_EQ(menu->guiGameMenu.get(), nullptr) << "the game's screen went with its scene";

    playNextGame();
    EXPECT_FALSE(engine().audio().paused());
    EXPECT_TRUE(menu->audioSource->isPlaying());
    EXPECT_LT(menu->audioSource->time(), 0.5) << "the song starts again with the new game";
    expectPaused(false, "the next game");
}

TEST_F(PauseMenuGame, InACheckpointGameTheArrowGoesWithThePauseAndComesBackWithTheGame) {
    // SetUp has already started a free-mode game, so that one is left first to reach the menu.
    tap("HUD/pnHUD/Buttons/Pause");
    tap("Main menu");
    ASSERT_TRUE(runUntil([&] { return activeScene() == 1; }));
    playNextGame(Manager_ScenarioLoader::GameMode::Checkpoint);
    Arrow* arrow = Checkpoints::arrowStatic.get();
    ASSERT_NE(arrow, nullptr) << "the checkpoint scene's arrow";
    // activeSelf() reads the arrow's own switch, which pausing and resuming set, regardless of
    // whether its parents are shown.
    EXPECT_TRUE(arrow->entity().activeSelf());
    tap("HUD/pnHUD/Buttons/Pause");
    EXPECT_FALSE(arrow->entity().activeSelf());
    tap("Resume");
    EXPECT_TRUE(arrow->entity().activeSelf());
    // The same round again with the back key, which must treat the arrow just as the buttons do.
    back();
    EXPECT_FALSE(arrow->entity().activeSelf());
    back();
    EXPECT_TRUE(arrow->entity().activeSelf());
}

TEST_F(PauseMenuGame, TheStoredControlTypeAndLanguageAreShownSelectedEveryTimeThePanelOpens) {
    struct Open {
        Control control;
        Language language;
    };
    const Open opens[] = {{Control::ARROWS, Language::English},  // nothing stored yet: the defaults
                          {Control::STEER, Language::Portuguese},
                          {Control::ACCEL, Language::Spanish},
                          {Control::ARROWS, Language::English}};
    bool first = true;
    for (const Open& o : opens) {
        SCOPED_TRACE(engine::enumName(o.control) + " / " + engine::enumName(o.language));
        // The first round sets nothing, so it sees the defaults. The later ones go through the
        // settings manager and not the widgets, so the panel can show the new values only by
        // reading them when it opens.
        if (!first) {
            settings->SetTypeControl(o.control);  // changed while the panel is closed
            settings->SetLanguage(o.language);
        }
        first = false;
        tap("HUD/pnHUD/Buttons/Pause");
        EXPECT_EQ(selectedControl(), o.control);
        EXPECT_EQ(screen->mTLanguage->currentState(), static_cast<int>(o.language));
        // Exactly one of the selector's objects may be on: the one whose index equals the
        // language's enum number. The order of the objects in the scene therefore has to match the
        // enum.
        for (std::size_t i = 0; i < screen->mTLanguage->objects.size(); ++i) {
            EXPECT_EQ(screen->mTLanguage->objects[i]->activeSelf(), static_cast<int>(i) == static_cast<int>(o.language));
        }
        tap("Resume");
    }
}

TEST_F(PauseMenuGame, TheWidgetsStoreWhatThePlayerChangesAndTheHudFollowsOnResume) {
    tap("HUD/pnHUD/Buttons/Pause");
    tap("Steering wheel");
    EXPECT_EQ(settings->GetTypeControl(), Control::STEER);
    EXPECT_EQ(selectedControl(), Control::STEER);
    tap("Tilt");
    EXPECT_EQ(settings->GetTypeControl(), Control::ACCEL);
    // Arrows was the selection at the start, so it is tapped only after the others, when storing
    // it is a real change.
    tap("Arrows");
    EXPECT_EQ(settings->GetTypeControl(), Control::ARROWS);
    // Leaves the steering wheel as the last choice, for the HUD to show after the resume.
    tap("Steering wheel");

    // The toggle on means KMH, the default; off means MPH.
    ASSERT_TRUE(screen->tgUnits->value());
    tap("KMH");
    EXPECT_FALSE(screen->tgUnits->value());
    EXPECT_EQ(settings->GetUnits(), Units::MPH);

    tap("English");  // the selector steps on to the next language and the UI speaks it
    EXPECT_EQ(settings->GetLanguage(), Language::Spanish);
    EXPECT_EQ(engine().service<ui::Localization>()->current(), "Spanish");
    tap("Continuar");
    expectPaused(false, "resumed");
    // The HUD is checked only after resuming. While the game is paused it is hidden, so
    // activeInHierarchy() would be false for the steering wheel whichever control was chosen.
    GUI_Drive* hud = Manager_Drive::instance()->guiDrive.get();
    EXPECT_TRUE(hud->steer->entity().activeInHierarchy());
    EXPECT_EQ(hud->lbSpeedUnit->text(), "MPH");
}

TEST_F(PauseMenuGame, SettingAWidgetToTheStoredValueStoresNothing) {
    tap("HUD/pnHUD/Buttons/Pause");
    // The keys must be absent to begin with, even with the panel open. Reading a setting yields
    // its default either way, so only the presence of a key shows that something was written.
    ASSERT_FALSE(prefs().hasKey(Data_PlayerSettings::kUnits));
    ASSERT_FALSE(prefs().hasKey(Data_PlayerSettings::kLanguage));
    int switches = 0;
    // Counts language switches, because applying the same language again would be needless work
    // even if nothing were stored. It refers to a local counter and is removed at the end of the
    // test.
    const auto listener = engine().service<ui::Localization>()->addListener([&](std::string_view) { ++switches; });

    // The units toggle set to what is stored (KMH, the default), as a change event would.
    screen->tgUnits->setValueWithoutNotify(true);
    // The handler is called by hand because setting the toggle without notification raises no
    // change event.
    screen->tgUnits->getComponent<GUI_GameMenuButtons>()->OnChangeUnitsValue();
    EXPECT_FALSE(prefs().hasKey(Data_PlayerSettings::kUnits));
    // The language selector at the stored language (English, the default).
    screen->mTLanguage->setCurrentState(static_cast<int>(Language::English));
    screen->mTLanguage->getComponent<GUI_GameMenuButtons>()->OnChangeLanguageValue();
    EXPECT_FALSE(prefs().hasKey(Data_PlayerSettings::kLanguage));
    EXPECT_EQ(switches, 0);
    // A selector state that names no language stores nothing either.
    screen->mTLanguage->setCurrentState(7);
    screen->SetLanguage();
    EXPECT_FALSE(prefs().hasKey(Data_PlayerSettings::kLanguage));
    // Opening the panel again stores nothing.
    tap("Resume");
    tap("HUD/pnHUD/Buttons/Pause");
    EXPECT_FALSE(prefs().hasKey(Data_PlayerSettings::kUnits));
    EXPECT_FALSE(prefs().hasKey(Data_PlayerSettings::kLanguage));
    // The volume counts as well: placing the slider at the stored value on opening must not pass
    // for a change made by the player.
    EXPECT_FALSE(prefs().hasKey(Data_PlayerSettings::kVolume));
    engine().service<ui::Localization>()->removeListener(listener);
}

TEST_F(PauseMenuGame, TheVolumeSliderChangesTheMusicOnly) {
    engine::AudioSource* crash = nullptr;
    // Takes a source that is not the manager's music as the one that has to stay untouched.
    for (engine::AudioSource* source : engine().findComponents<engine::AudioSource>()) {
        if (source != menu->audioSource.get()) crash = source;
    }
    ASSERT_NE(crash, nullptr) << "the car's crash sound";
    const float crashVolume = crash->volume;
    tap("HUD/pnHUD/Buttons/Pause");
    EXPECT_FLOAT_EQ(screen->slVolume->value(), 1.0f);
    slideVolume(0.25f);
    // The value comes from a finger position divided by the track's width, so it is compared with
    // a small tolerance and not exactly.
    EXPECT_NEAR(settings->GetSoundVolume(), 0.25f, 1e-3);
    EXPECT_NEAR(menu->audioSource->volume, 0.25f, 1e-3);
    EXPECT_FLOAT_EQ(crash->volume, crashVolume);
    // The master volume stays at 1: the slider works on the music source's own volume, which is
    // why the crash sound keeps its level.
    EXPECT_FLOAT_EQ(engine().audio().volume(), 1.0f);
}

TEST_F(PauseMenuGame, AStoredVolumeOutsideZeroToOneShowsAtTheNearestEndAndIsKeptUntilMoved) {
    struct Case {
        float stored;
        float shown;
    };
    // Finite values are clamped, so -0.5 shows as 0 and 3.0 as 1. NaN has no nearest end and is
    // shown at full volume, and 0.6 passes through unchanged.
    const Case cases[] = {{-0.5f, 0.0f}, {3.0f, 1.0f}, {std::numeric_limits<float>::quiet_NaN(), 1.0f},
                          {std::numeric_limits<float>::infinity(), 1.0f}, {0.6f, 0.6f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // Written straight into the prefs, so the odd value is in place without the slider or the
        // settings manager taking part.
        prefs().setFloat(Data_PlayerSettings::kVolume, c.stored);
        menu->SetSoundVolume();
        EXPECT_FLOAT_EQ(menu->audioSource->volume, c.shown);
        tap("HUD/pnHUD/Buttons/Pause");
        EXPECT_FLOAT_EQ(screen->slVolume->value(), c.shown);
        // The fallback of -1 is none of the stored values, so a key that had vanished would fail
        // the comparison too.
        const float kept = prefs().getFloat(Data_PlayerSettings::kVolume, -1.0f);
        // NaN is not equal even to itself, so that case is accepted when both values are NaN.
        EXPECT_TRUE(kept == c.stored || (std::isnan(kept) && std::isnan(c.stored))) << "opening stores nothing";
        tap("Resume");
    }
}

TEST_F(PauseMenuGame, TheSettingsAreFoundAgainAfterARestart) {
    tap("HUD/pnHUD/Buttons/Pause");
    tap("Tilt");
    tap("KMH");
    tap("English");
    slideVolume(0.5f);
    tap("Menú principal");
    // Waits until the exit has finished, so the game is destroyed from the menu and not in the
    // middle of a scene change.
    ASSERT_TRUE(runUntil([&] { return activeScene() == 1; }));
    game_.reset();  // the stores write what is left

    // The new game reads the same data directory, which is deleted only in TearDown. Each value
    // checked below differs from its default, so finding it proves that it was written and read
    // back.
    startGame();
    tap("HUD/pnHUD/Buttons/Pause");
    EXPECT_EQ(selectedControl(), Control::ACCEL);
    EXPECT_FALSE(screen->tgUnits->value());
    EXPECT_EQ(screen->mTLanguage->currentState(), static_cast<int>(Language::Spanish));
    EXPECT_NEAR(screen->slVolume->value(), 0.5f, 1e-3);
    EXPECT_NEAR(menu->audioSource->volume, 0.5f, 1e-3);
}

// ----- without the game's content -----

class PauseMenuWithoutScreen : public EngineFixture {};

TEST_F(PauseMenuWithoutScreen, PauseBeforeAScreenRegisteredStillStopsTheGameAndTheBackKeyResumesIt) {
    engine::Entity* managers = engine().createEntity("Managers");
    Manager_GameMenu* menu = managers->addComponent<Manager_GameMenu>();
    frames(1);
    // The number of waiting handlers is static, not part of this manager, so the test compares
    // with a starting count instead of expecting an empty stack.
    const std::size_t stack = AndroidBackButton::pendingActions();
    menu->Pause();
    EXPECT_TRUE(log().contains("Pantalla de pausa no encontrada"));
    EXPECT_TRUE(menu->gameIsPaused);
    EXPECT_EQ(engine().time().timeScale, 0.0);
    EXPECT_TRUE(engine().audio().paused());
    // The pause adds its one resume handler even without a screen; otherwise the back key could
    // not bring the game back.
    EXPECT_EQ(AndroidBackButton::pendingActions(), stack + 1);
    engine().input().queueKey(engine::Key::Escape, true);
    frames(1);
    engine().input().queueKey(engine::Key::Escape, false);
    frames(1);
    EXPECT_FALSE(menu->gameIsPaused);
    EXPECT_EQ(engine().time().timeScale, 1.0);
    EXPECT_FALSE(engine().audio().paused());
    // The buttons of a screen that is not there do nothing.
    engine::Entity* button = engine().createEntity("Exit");
    auto* exit = button->addComponent<GUI_GameMenuButtons>();
    exit->gameMenuButton = GUI_GameMenuButtons::GameMenuButton::ARROWS_CONTROL;
    // The handlers are called directly, as the widgets' events would call them. With no screen to
    // pass the action to, each has to return without changing the pause state.
    exit->OnClick();
    exit->OnChangeUnitsValue();
    exit->OnChangeVolumeValue();
    exit->OnChangeLanguageValue();
    EXPECT_FALSE(menu->gameIsPaused);
}

TEST_F(PauseMenuWithoutScreen, AScreenWithoutManagersOrWidgetsWarnsAndDoesNothingElse) {
    engine::Entity* entity = engine().createEntity("PauseMenu");
    GUI_GameMenu* screen = entity->addComponent<GUI_GameMenu>();
    // The frame lets the new component start, and it is then that it looks for the manager and
    // logs that there is none.
    frames(1);
    EXPECT_TRUE(log().contains("Modulo GameMenu no encontrado"));
    // With no manager to ask, the screen stops time itself, and Resume() below sets it going
    // again.
    screen->Pause();
    EXPECT_EQ(engine().time().timeScale, 0.0);
    // None of the widgets is assigned on this bare entity and there is no settings manager either,
    // so each call has to cope with both being absent and at most log a warning.
    screen->ArrowsControl();
    screen->ToggleUnits();
    screen->SetSoundVolume();
    screen->SetLanguage();
    screen->RefreshLanguage();
    EXPECT_TRUE(log().contains("Modulo Player Settings no encontrado"));
    screen->Resume();
    EXPECT_EQ(engine().time().timeScale, 1.0);
}
