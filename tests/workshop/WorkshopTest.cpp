// The workshop on the shipped content: the start-up scene's managers, the workshop scene with its
// car, picker and buttons, the pop-up questions, the rewarded video through the embedded native
// shell, and the way back into the game with or without the new paint.

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "Game.h"
#include "GameShell.h"
#include "ads/Manager_Ads.h"
#include "notify/IngameNotificationObject.h"
#include "notify/IngameNotifications.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Transform.h"
#include "platform/services/EmbeddedShell.h"
#include "platform/services/Stores.h"
#include "platform/ui/Button.h"
#include "platform/ui/ColorPicker.h"
#include "platform/ui/Label.h"
#include "platform/ui/Widget.h"
#include "scenario/Manager_ScenarioLoader.h"
#include "vehicle/CarStatus.h"
#include "vehicle/Manager_CarLoader.h"
#include "workshop/GUI_Workshop.h"
#include "workshop/GUI_Workshop_Buttons.h"
#include "workshop/Manager_Workshop.h"
#include "modes/Lifeguard.h"
#include "modes/Workshop2GameBehaviour.h"
#include "modes/WorkshopDoorEventTrigger.h"
#include "platform/physics/BoxCollider.h"
#include "platform/ui/Tween.h"
#include "support/PrivacyConsent.h"

namespace {

using Mode = Manager_ScenarioLoader::GameMode;

// The two paints are far apart: the squared distance is 0.01 + 0.09 + 0.36 = 0.46, so a check
// against 1e-10 cannot mistake one for the other.
const engine::Color kNewPaint{0.1f, 0.4f, 0.9f, 1.0f};
const engine::Color kStoredPaint{0.2f, 0.7f, 0.3f, 1.0f};

// Squared distance over red, green and blue. Alpha is left out because it is not among the stored
// channels. The limit of 1e-10 used in the tests allows a distance of 0.00001, enough for float
// rounding.
float distance2(const engine::Color& a, const engine::Color& b) {
    const float dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
    return dr * dr + dg * dg + db * db;
}

}  // namespace

// Runs the whole game on the shipped content with a data folder of its own, from start-up to the
// menu. enterWorkshop then stands in for a drive into the building, and the tests act as a player
// would: they pick a colour, tap buttons on screen and answer pop-ups. Results are read from four
// places: the paint on the car, the stored channels, the loader's state and the captured log. Time
// moves only through frames, so anything that appears a frame later needs a frame run before it is
// checked.
class WorkshopTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The sink is attached before the game is created, so that messages from start-up are on
        // hand when SetUp itself fails.
        capture_ = std::make_shared<engine::CaptureSink>();
        engine::Log::get().addSink(capture_);
        dir_ = std::filesystem::temp_directory_path() /
               ("drivesim-workshop-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        GameOptions options;
        options.contentRoot = DRIVESIM_CONTENT_DIR;
        options.dataDir = dir_;
        options.deterministicLoads = true;
        auto created = Game::create(options);
        ASSERT_TRUE(created) << created.error().message;
        game_ = std::move(*created);
        // Stored between create and start: the preferences exist only once the game is created,
        // and start-up should already find the consent.
        storePrivacyConsent(*game_);
        ASSERT_TRUE(game_->start());
        // Waits up to 120 frames, two seconds of game time. The assertion after the loop is what
        // turns running out of frames into a failure.
        for (int i = 0; i < 120 && !sceneLoaded("Menu"); ++i) frames(1);
        ASSERT_TRUE(sceneLoaded("Menu"));
        loader = Manager_ScenarioLoader::instance();
        ASSERT_NE(loader, nullptr);
    }
    void TearDown() override {
        // The log is printed only for a failed test, and only from warnings upwards, before the
        // game's own shutdown adds to it.
        if (HasFailure()) {
            for (const auto& e : capture_->entries()) {
                if (e.level >= engine::LogLevel::Warning) std::fprintf(stderr, "  log: %s\n", e.text.c_str());
            }
        }
        // The game is destroyed while the sink is still attached and before its data folder is
        // deleted, so it does not lose its files while running.
        game_.reset();
        engine::Log::get().removeSink(capture_);
        std::filesystem::remove_all(dir_);
    }

    engine::Engine& engine() { return game_->engine(); }
    void frames(int n, double dt = 1.0 / 60.0) {
        for (int i = 0; i < n; ++i) engine().frame(dt);
    }
    bool sceneLoaded(const std::string& name) {
        for (const auto& s : engine().scenes().loadedScenes()) {
            if (s.name() == name) return true;
        }
        return false;
    }
    services::KeyValueStore& prefs() { return engine().service<services::Stores>()->protectedPrefs(); }
    // Writes the channels straight to the preferences, past CarStatus, so a test can also store
    // values outside 0 to 1. It has to run before enterWorkshop, because the screen and the car
    // read the paint as they start.
    void storePaint(const engine::Color& c) {
        prefs().setFloat(CarStatus::KEY_CAR_CURRENT_COLOR_R, c.r);
        prefs().setFloat(CarStatus::KEY_CAR_CURRENT_COLOR_G, c.g);
        prefs().setFloat(CarStatus::KEY_CAR_CURRENT_COLOR_B, c.b);
    }
    // A missing channel reads as -1, which is no valid paint, so a colour that was never stored
    // cannot pass for black.
    engine::Color storedPaint() {
        return {prefs().getFloat(CarStatus::KEY_CAR_CURRENT_COLOR_R, -1.0f), prefs().getFloat(CarStatus::KEY_CAR_CURRENT_COLOR_G, -1.0f),
                prefs().getFloat(CarStatus::KEY_CAR_CURRENT_COLOR_B, -1.0f), 1.0f};
    }

    /// A game of `mode` was running and the car drove into the building whose return place is
    /// `returnAt` facing `heading`: the workshop loads and its screen starts.
    void enterWorkshop(Mode mode = Mode::Free, glm::vec3 returnAt = {85.0f, -0.1f, 4.5f}, float heading = 180.0f) {
        // Filled in by hand in place of a game that really ran. Leaving the workshop goes back to
        // this mode, so it has to be set before the scene loads.
        loader->currentGameMode = mode;
        loader->isTrafficActivated = mode == Mode::Traffic;
        loader->lastZoneLoaded = Config_ScenarioLoader::Zones::City_A;
        engine::Entity* spot = engine().createEntity("ReturnPlace");
        spot->transform().setPosition(returnAt);
        spot->transform().setEulerAngles({0.0f, heading, 0.0f});
        Manager_Workshop::instance()->LoadWorkshopScene(spot->transform());
        frames(3);
        ASSERT_TRUE(sceneLoaded("Workshop"));
        gui = engine().findComponent<GUI_Workshop>();
        ASSERT_NE(gui, nullptr);
        ASSERT_TRUE(gui->hasStarted());
        car = gui->currentCarStatus.get();
        ASSERT_NE(car, nullptr);
        // Start-up and entry messages are dropped here, so a later check on the log speaks only of
        // what the test did in the workshop.
        capture_->clear();
    }
    // Taps through the input queue at the widget's centre, so the button's own hit test and click
    // handling take part. A failed assertion ends only this helper and not the calling test, which
    // carries on with the tap not made.
    void tapWidget(engine::Entity* e) {
        ASSERT_NE(e, nullptr);
        auto* widget = e->getComponent<ui::Widget>();
        ASSERT_TRUE(widget && widget->isShown()) << e->name() << " is not on screen";
        const glm::vec2 at = widget->screenCenter();
        engine().input().queuePointerDown(3, at);
        engine().input().queuePointerUp(3, at);
        frames(1);
    }
    void tapButton(const char* name) { tapWidget(engine().find(name)); }
    // Changes the picker and not the screen, so the preview on the car comes about only if the
    // screen reacts to the picker.
    void pick(const engine::Color& c) { gui->colorPicker->setValue(c); }
    // Returns the yes/no pop-up on screen, or null when there is none or when the one showing is
    // of another kind. It uses up a frame, so a null result means that nothing asked in the frame
    // before has come up.
    YesNoIngameNotficationObject* question() {
        frames(1);  // a pop-up requested in a frame shows after it
        IngameNotifications* queue = engine().findComponent<IngameNotifications>();
        engine::Entity* shown = queue ? queue->currentNotificationInstance.get() : nullptr;
        return shown ? shown->getComponent<YesNoIngameNotficationObject>() : nullptr;
    }
    /// Acknowledges the OK pop-ups on screen (the publisher layer's alert after a failed video).
    void dismissAlerts() {
        IngameNotifications* queue = engine().findComponent<IngameNotifications>();
        // At most four alerts are closed, with a frame before each so that the next in the queue
        // can show. It stops at the first pop-up that is not an OK one and leaves it open, so a
        // question waiting behind the alerts is there for the caller.
        for (int i = 0; i < 4; ++i) {
            frames(1);
            engine::Entity* shown = queue ? queue->currentNotificationInstance.get() : nullptr;
            auto* ok = shown ? shown->getComponent<OKIngameNotificationObject>() : nullptr;
            if (!ok) return;
            tapWidget(&ok->btOK->entity());
        }
    }
    void answer(YesNoIngameNotficationObject* q, bool yes) {
        ASSERT_NE(q, nullptr);
        tapWidget(&(yes ? q->btYes : q->btNo)->entity());
    }
    services::EmbeddedShell* shell() { return currentEmbeddedShell(engine()); }
    /// The game is loaded again after the workshop (or the test gives up).
    void untilGameLoaded() {
        bool loaded = false;
        // The handler writes to a local variable, so it is removed before the assertion, which may
        // return early, and before the variable goes out of scope.
        const int id = loader->OnGameSceneLoaded.subscribe([&] { loaded = true; });
        for (int i = 0; i < 600 && !loaded; ++i) frames(1);
        loader->OnGameSceneLoaded.unsubscribe(id);
        ASSERT_TRUE(loaded) << "the game was not assembled again";
    }
    // Without a player car the result is all zeros, which is far from both test paints, so the
    // comparison fails with a message instead of a crash.
    engine::Color playerCarPaint() {
        engine::Entity* c = Manager_CarLoader::instance()->playerCar();
        return c ? c->getComponent<CarStatus>()->GetCarMaterialColor() : engine::Color::clear();
    }

    std::unique_ptr<Game> game_;
    std::shared_ptr<engine::CaptureSink> capture_;
    std::filesystem::path dir_;
    Manager_ScenarioLoader* loader = nullptr;
    // The screen and the car belong to the workshop scene and are set by enterWorkshop. After the
    // game has loaded again they must not be used; playerCarPaint looks up the new car for that.
    GUI_Workshop* gui = nullptr;
    CarStatus* car = nullptr;
};

TEST_F(WorkshopTest, TheScreenStartsWithTheStoredPaintOnTheCarAndInThePicker) {
    storePaint(kStoredPaint);
    enterWorkshop();
    EXPECT_EQ(Manager_Workshop::instance()->gui_Workshop.get(), gui);
    EXPECT_LT(distance2(car->GetCarMaterialColor(), kStoredPaint), 1e-10f);
    EXPECT_LT(distance2(gui->colorPicker->value(), kStoredPaint), 1e-10f);
    // This equality is what lets the player leave without a question: Drive asks only when the
    // selected colour differs from the previous one.
    EXPECT_TRUE(GUI_Workshop::SameColor(gui->colorselected, gui->PreviousColor()));
    EXPECT_EQ(gui->QuestionAsked(), nullptr);
}

TEST_F(WorkshopTest, DrivingWithoutTouchingThePickerLeavesAtOnceForTheModeThatWasRunning) {
    enterWorkshop(Mode::Traffic);
    tapButton("Drive");
    // question runs a frame first, so a pop-up requested by the tap would be on screen by now.
    EXPECT_EQ(question(), nullptr);
    EXPECT_TRUE(capture_->contains("Cargo el modo que estaba: Traffic"));
    EXPECT_TRUE(loader->isLoadingGameFromWorkshop);
    EXPECT_EQ(loader->currentGameMode, Mode::Traffic);
    EXPECT_TRUE(loader->isTrafficActivated);
    EXPECT_FALSE(prefs().hasKey(CarStatus::KEY_CAR_CURRENT_COLOR_R)) << "nothing was painted";
}

TEST_F(WorkshopTest, APreviewShowsOnTheCarOnlyAndPreviewingTheStoredPaintAgainAsksNothing) {
    storePaint(kStoredPaint);
    enterWorkshop();
    pick(kNewPaint);
    EXPECT_LT(distance2(car->GetCarMaterialColor(), kNewPaint), 1e-10f);
    EXPECT_LT(distance2(gui->colorselected, kNewPaint), 1e-10f);
    EXPECT_LT(distance2(storedPaint(), kStoredPaint), 1e-10f) << "a preview is not stored";
    pick(kStoredPaint);  // back to the stored colour, through the picker's own colour space
    // Going through the picker's colour space can change the last digits, so this leaves silently
    // only because the colours are compared with a tolerance.
    tapButton("Drive");
    EXPECT_EQ(question(), nullptr);
    EXPECT_TRUE(capture_->contains("Cargo el modo que estaba: Free"));
}

TEST_F(WorkshopTest, LeavingWithANewColourAsksFirstNoStaysWithThePreviewYesLeavesUnpainted) {
    storePaint(kStoredPaint);
    enterWorkshop();
    pick(kNewPaint);
    tapButton("Drive");
    YesNoIngameNotficationObject* q = question();
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->lbTitle->text(), "Leave the workshop?");
    EXPECT_EQ(q->lbNo->text(), "No");
    EXPECT_EQ(q->lbYes->text(), "Yes");
    EXPECT_STREQ(gui->QuestionAsked(), "lostPaint");
    answer(q, false);
    // Two more frames give a wrongly started departure time to show before the workshop is checked
    // to be still there.
    frames(2);
    EXPECT_TRUE(sceneLoaded("Workshop"));
    EXPECT_FALSE(loader->isLoadingGameFromWorkshop);
    EXPECT_EQ(gui->QuestionAsked(), nullptr);
    EXPECT_LT(distance2(car->GetCarMaterialColor(), kNewPaint), 1e-10f) << "the preview stays";

    // The preview still differs from the stored paint after a No, so the same question has to come
    // a second time.
    tapButton("Drive");
    answer(question(), true);
    EXPECT_TRUE(loader->isLoadingGameFromWorkshop);
    // Checked before the game is back: leaving must not store the preview, and the next car can
    // only show what is stored.
    EXPECT_LT(distance2(storedPaint(), kStoredPaint), 1e-10f);
    untilGameLoaded();
    EXPECT_LT(distance2(playerCarPaint(), kStoredPaint), 1e-10f) << "the car keeps its old paint";
}

TEST_F(WorkshopTest, AWatchedVideoStoresThePaintAndTheGameReturnsAtTheBuildingWithIt) {
    enterWorkshop(Mode::Free, {85.0f, -0.1f, 4.5f}, 180.0f);
    pick(kNewPaint);
    tapButton("VideoReward");
    ASSERT_NE(shell(), nullptr);
    ASSERT_EQ(shell()->screen().kind, services::ShellScreen::Kind::Video);
    EXPECT_TRUE(sceneLoaded("Workshop")) << "nothing is stored before the video ends";
    EXPECT_FALSE(prefs().hasKey(CarStatus::KEY_CAR_CURRENT_COLOR_R));
    // The reward comes as the countdown ends; the paint is stored and the game loads again.
    bool gameLoaded = false;
    // Subscribed before the countdown runs out, because the reward itself starts the load. Calling
    // untilGameLoaded after the video could miss the event.
    loader->OnGameSceneLoaded.subscribe([&] { gameLoaded = true; });
    // Steps of 0.02 s make 50 frames a second, so a video of 5 seconds would take 252 frames. The
    // two extra frames cover rounding and the delivery of the reward.
    frames(static_cast<int>(shell()->settings().videoSeconds * 50) + 2, 0.02);
    EXPECT_TRUE(capture_->contains("He visto video y te pinto"));
    EXPECT_LT(distance2(storedPaint(), kNewPaint), 1e-10f);
    // The reward comes with the end of the countdown and not with closing, so the video screen is
    // still up here and has to be closed.
    EXPECT_TRUE(shell()->act(services::ShellAction::Close));
    for (int i = 0; i < 600 && !gameLoaded; ++i) frames(1);
    ASSERT_TRUE(gameLoaded);
    engine::Entity* player = Manager_CarLoader::instance()->playerCar();
    ASSERT_NE(player, nullptr);
    // The car must stand at the place handed to enterWorkshop, which shows that the return place
    // outlived both scene changes.
    EXPECT_NEAR(player->transform().position().x, 85.0f, 0.05f);
    EXPECT_NEAR(player->transform().position().z, 4.5f, 0.05f);
    EXPECT_NEAR(player->transform().eulerAngles().y, 180.0f, 0.5f);
    EXPECT_EQ(loader->currentGameMode, Mode::Free);
    EXPECT_LT(distance2(playerCarPaint(), kNewPaint), 1e-10f) << "the stored paint is on the next car";
    EXPECT_FALSE(loader->isLoadingGameFromWorkshop);
}

TEST_F(WorkshopTest, AVideoClosedEarlyAsksToRetryYesShowsAnotherNoLeavesWithoutThePaint) {
    storePaint(kStoredPaint);
    enterWorkshop();
    pick(kNewPaint);
    tapButton("VideoReward");
    // Ten steps of 0.02 s are 0.2 s of video, short of the countdown, so closing now brings no
    // reward.
    frames(10, 0.02);
    ASSERT_TRUE(shell()->act(services::ShellAction::Close));
    YesNoIngameNotficationObject* q = question();
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->lbTitle->text(), "Video not finished");
    EXPECT_STREQ(gui->QuestionAsked(), "repeatVideoPaint");
    answer(q, true);
    EXPECT_EQ(shell()->screen().kind, services::ShellScreen::Kind::Video) << "yes asks for a new video";
    frames(10, 0.02);
    ASSERT_TRUE(shell()->act(services::ShellAction::Close));
    // The first failed video's alert from the publisher layer queued behind the first question;
    // the second question comes after it.
    dismissAlerts();
    // If an alert were still in front, question would return null and answer would fail on it,
    // which is why the alerts are cleared first.
    answer(question(), false);
    EXPECT_TRUE(loader->isLoadingGameFromWorkshop);
    EXPECT_FALSE(capture_->contains("He visto video y te pinto"));
    EXPECT_LT(distance2(storedPaint(), kStoredPaint), 1e-10f);
}

TEST_F(WorkshopTest, WithAdsSwitchedOffThePaintIsGrantedAtOnce) {
    enterWorkshop();
    // Switched off only after the workshop is open, so the tap itself has to notice it. The paint
    // is then stored and the game loaded just as after a watched video.
    Manager_Ads::instance()->DisableAllAds();
    pick(kNewPaint);
    tapButton("VideoReward");
    EXPECT_TRUE(capture_->contains("No hay videoReward"));
    EXPECT_EQ(shell()->screen().kind, services::ShellScreen::Kind::None) << "no video was asked for";
    EXPECT_LT(distance2(storedPaint(), kNewPaint), 1e-10f);
    EXPECT_TRUE(loader->isLoadingGameFromWorkshop);
}

TEST_F(WorkshopTest, AStoredColourOutsideTheUnitRangeIsReadAsTheNearestColourAndAsksNothing) {
    // Each channel is brought to the nearest end of 0 to 1: 1.7 becomes 1, -0.5 becomes 0 and 0.5
    // stays.
    storePaint({1.7f, -0.5f, 0.5f, 1.0f});
    enterWorkshop();
    EXPECT_LT(distance2(gui->PreviousColor(), {1.0f, 0.0f, 0.5f, 1.0f}), 1e-10f);
    // Car and previous colour have to be limited in the same way. If only one were, they would
    // differ and Drive would ask about a change the player never made.
    EXPECT_LT(distance2(car->GetCarMaterialColor(), {1.0f, 0.0f, 0.5f, 1.0f}), 1e-10f);
    tapButton("Drive");
    EXPECT_EQ(question(), nullptr);
    EXPECT_TRUE(loader->isLoadingGameFromWorkshop);
}

// The measure is the sum of squared differences over four channels, unlike distance2, which skips
// alpha. The second and third rows pin the limit between 2.5e-11 and 4e-10, and an alpha step of
// 0.1 alone gives 0.01, far above it.
TEST(WorkshopColours, TheyCompareEqualBelowTheToleranceAlphaIncluded) {
    struct Case {
        engine::Color a, b;
        bool same;
    } cases[] = {
        {{0.5f, 0.5f, 0.5f, 1.0f}, {0.5f, 0.5f, 0.5f, 1.0f}, true},
        {{0.5f, 0.5f, 0.5f, 1.0f}, {0.500005f, 0.5f, 0.5f, 1.0f}, true},   // 2.5e-11
        {{0.5f, 0.5f, 0.5f, 1.0f}, {0.50002f, 0.5f, 0.5f, 1.0f}, false},   // 4e-10
        {{0.5f, 0.5f, 0.5f, 1.0f}, {0.5f, 0.5f, 0.5f, 0.9f}, false},       // alpha counts
        {{1.0f, 1.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 0.0f}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GUI_Workshop::SameColor(c.a, c.b), c.same) << c.b.r << " " << c.b.a;
    }
}

TEST_F(WorkshopTest, TheShippedSceneWiresTheScreenTheCarAndTheButtons) {
    enterWorkshop();
    EXPECT_NE(gui->colorPicker.get(), nullptr);
    EXPECT_NE(car->rendererBody.get(), nullptr) << "the workshop car's paint has a renderer";
    int drive = 0, video = 0;
    for (GUI_Workshop_Buttons* b : engine().findComponents<GUI_Workshop_Buttons>()) {
        EXPECT_EQ(b->guiWorkshop.get(), gui) << b->entity().name();
        EXPECT_NE(b->getComponent<ui::Button>(), nullptr) << b->entity().name();
        // Each comparison adds 0 or 1, so the sums count the buttons of each kind, and a doubled
        // or missing button in the scene shows up below.
        drive += b->workshopControl == WorkshopControls::DRIVE;
        video += b->workshopControl == WorkshopControls::VIDEO_REWARD;
    }
    EXPECT_EQ(drive, 1);
    EXPECT_EQ(video, 1);
    EXPECT_EQ(engine().find("Drive")->getComponent<GUI_Workshop_Buttons>()->workshopControl, WorkshopControls::DRIVE);
    EXPECT_EQ(engine().find("VideoReward")->getComponent<GUI_Workshop_Buttons>()->workshopControl, WorkshopControls::VIDEO_REWARD);
}

TEST_F(WorkshopTest, TheShippedBuildingInCityAIsWiredToItsZonesDoorAndReturnPlace) {
    // Loaded on top of the menu, so the game's managers and the fixture stay as they are. The
    // index must lead to City_A, which is checked two lines on.
    ASSERT_TRUE(engine().scenes().loadScene(5, engine::LoadMode::Additive));
    frames(2);
    ASSERT_TRUE(sceneLoaded("City_A"));
    const auto buildings = engine().findComponents<Workshop2GameBehaviour>();
    ASSERT_EQ(buildings.size(), 1u);
    Workshop2GameBehaviour* building = buildings.front();
    // The exact size matters further down, where triggers[0] is taken without another check.
    ASSERT_EQ(building->triggers.size(), 2u);
    ASSERT_EQ(building->doorAnimation.size(), 2u);
    for (const auto& tween : building->doorAnimation) {
        ASSERT_NE(tween.get(), nullptr);
        EXPECT_FALSE(tween->ignoreTimeScale) << "the door moves in game time";
        EXPECT_FALSE(tween->enabled()) << "the door stays shut until a car comes";
    }
    const engine::Transform* spawn = building->WorkshopCarSpawnPoint.get();
    ASSERT_NE(spawn, nullptr);
    const auto zoneTriggerLayer = engine().project().layerIndex("ZoneTrigger");
    std::vector<WorkshopDoorEventTriggerType> kinds;
    for (const auto& ref : building->triggers) {
        WorkshopDoorEventTrigger* zone = ref.get();
        ASSERT_NE(zone, nullptr);
        EXPECT_EQ(zone->workshopLogic.get(), building) << "connected when the building starts";
        EXPECT_EQ(zone->entity().layer(), *zoneTriggerLayer) << "only the player car reaches it";
        auto* box = zone->getComponent<physics::BoxCollider>();
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->isTrigger);
        kinds.push_back(zone->eventTriggerType);
        if (zone->eventTriggerType == WorkshopDoorEventTriggerType::CarInside) {
            // A car put back at the return place must not be sent into the workshop again.
            const glm::vec3 local = zone->transform().inverseTransformPoint(spawn->position()) - box->center;
            // Half the box plus a margin for the car, 1 to each side and 2.5 along its length,
            // measured from the box centre in the zone's own axes.
            const glm::vec3 reach = box->size / 2.0f + glm::vec3(1.0f, 0.0f, 2.5f);  // half a car around it
            // The car overlaps the zone only if it is within reach on both axes, so being clear on
            // one is enough. Height is left out, so a return place above or below the zone counts
            // as inside.
            EXPECT_FALSE(std::abs(local.x) < reach.x && std::abs(local.z) < reach.z) << "return place inside CarInside";
        }
    }
    // The order is checked as well as the kinds, because the direction test below takes the first
    // trigger to be the door zone.
    EXPECT_EQ(kinds, (std::vector{WorkshopDoorEventTriggerType::OpenDoor, WorkshopDoorEventTriggerType::CarInside}));
    // The return place faces out of the door: the door zone lies ahead of it.
    const glm::vec3 toDoor = building->triggers[0]->transform().position() - spawn->position();
    // The height difference is removed so that only the heading counts. A dot product above 0.9
    // allows about 25 degrees between the car's nose and the door.
    EXPECT_GT(glm::dot(spawn->forward(), glm::normalize(glm::vec3(toDoor.x, 0.0f, toDoor.z))), 0.9f);
}

TEST_F(WorkshopTest, TheShippedGameSceneHasALifeguardAboveWhichTheWorldIsDrivable) {
    loader->LoadGame(Mode::Free);
    // The subscription is made after LoadGame, so this relies on the load finishing in a later
    // frame and not within the call.
    untilGameLoaded();
    const auto guards = engine().findComponents<Lifeguard>();
    ASSERT_EQ(guards.size(), 1u);
    EXPECT_FLOAT_EQ(guards.front()->maxY, -11.4f);
    engine::Entity* player = Manager_CarLoader::instance()->playerCar();
    ASSERT_NE(player, nullptr);
    // With the limit at -11.4 the car has to start above -6.4, which leaves it room to drop onto
    // its wheels without coming near the lifeguard's height.
    EXPECT_GT(player->transform().position().y, guards.front()->maxY + 5.0f);
}

TEST_F(WorkshopTest, AScreenWithoutACarStartsFromWhiteAndAsksBeforeLeaving) {
    // Built by hand in the menu without entering the workshop, so there is no car from which the
    // screen could take a colour.
    auto* screen = engine().createEntity("Screen")->addComponent<GUI_Workshop>();
    frames(1);
    EXPECT_EQ(screen->colorselected, engine::Color::white());
    // The previous colour stays all zeros, alpha included, while the selected one is white. The
    // two can never count as the same here, so leaving asks even though nothing was picked.
    EXPECT_EQ(screen->PreviousColor(), engine::Color::clear());
    screen->BackToGame();  // white against nothing: a new colour as far as the screen can tell
    EXPECT_STREQ(screen->QuestionAsked(), "lostPaint");
    EXPECT_FALSE(loader->isLoadingGameFromWorkshop);
    // Called directly, as if a video had been watched: without a car the reward must leave the
    // stored channels unwritten.
    screen->PaintCarAfterVideoReward();
    EXPECT_FALSE(prefs().hasKey(CarStatus::KEY_CAR_CURRENT_COLOR_R)) << "no car, nothing to paint";
}
