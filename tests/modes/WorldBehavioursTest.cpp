// The world's small behaviours in a running game (the game's managers, the small test scenes):
// the lifeguard's height, timing and stillness, the tunnel's reverb, the spinning, facing and
// downward-pointing objects, and the workshop building's door and zones.

#include <cmath>

#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include "drive/GUI_Drive.h"
#include "drive/Manager_Drive.h"
#include "menus/GameMenuReferences.h"
#include "menus/Manager_GameMenu.h"
#include "modes/Lifeguard.h"
#include "modes/Workshop2GameBehaviour.h"
#include "modes/WorkshopDoorEventTrigger.h"
#include "modes/WorldBehaviours.h"
#include "platform/engine/AudioReverbFilter.h"
#include "platform/engine/Camera.h"
#include "platform/engine/Transform.h"
#include "platform/ui/Tween.h"
#include "scenario/GameFlowFixture.h"
#include "vehicle/VehicleTarvekCameraController.h"
#include "workshop/Manager_Workshop.h"

namespace {

/// The yaw (degrees, 0…360) of a direction's horizontal part.
float yawOf(const glm::vec3& d) {
    // atan2 takes x before z, so 0 lies along +z and 90 along +x. It returns negative angles for
    // directions with negative x, which the next line lifts by a full turn: (-1, 0, 0) gives -90
    // and comes out as 270.
    float yaw = glm::degrees(std::atan2(d.x, d.z));
    return yaw < 0.0f ? yaw + 360.0f : yaw;
}

}  // namespace

// Starts a free game and keeps the player's car and the current spawn point, so that a rescue can
// be recognised by the car standing at that point. Whatever a test needs beyond that, such as the
// drive HUD or a lifeguard, it adds itself.
class WorldBehaviours : public GameFlowFixture {
protected:
    void SetUp() override {
        GameFlowFixture::SetUp();
        loader->LoadGame(Mode::Free);
        untilGameLoaded();
        car = Manager_CarLoader::instance()->playerCar();
        ASSERT_NE(car, nullptr);
        spawn = loader->GetCurrentSpawnPoint();
        ASSERT_NE(spawn, nullptr);
    }
    /// The drive HUD as the lifeguard reads it: the drive manager and a screen that knows the car.
    void addHud() {
        // The frame lets the manager and the screen find each other, which the assertion checks.
        // The car is then handed over by hand.
        engine().find("Managers")->addComponent<Manager_Drive>();
        hud = engine().createEntity("HUD")->addComponent<GUI_Drive>();
        frames(1);
        ASSERT_EQ(Manager_Drive::instance()->guiDrive.get(), hud);
        hud->currentCar = &car->transform();
    }
    Lifeguard* addLifeguard() { return engine().createEntity("Lifeguard")->addComponent<Lifeguard>(); }
    // The fixed x and z must stay clear of the spawn point, because rescued() judges by position
    // alone: a car parked here counts as rescued only once something has moved it.
    void putCarAt(float y) { car->transform().setPosition({300.0f, y, -40.0f}); }
    bool rescued() { return glm::length(car->transform().position() - spawn->position()) < 1e-3f; }
    // Turns game time at 60 frames per second into whole frames, rounded to the nearest: 0.35 s is
    // 21 frames and 0.95 s is 57.
    void seconds(double s) { frames(static_cast<int>(std::lround(s * 60.0))); }
    // Each call creates another entity, so two calls in one test stand for two different bodies.
    engine::Component& anything() { return engine().createEntity("Car body")->transform(); }
    bool sceneLoaded(const std::string& name) const {
        for (const std::string& n : sceneNames()) {
            if (n == name) return true;
        }
        return false;
    }

    engine::Entity* car = nullptr;
    engine::Transform* spawn = nullptr;
    GUI_Drive* hud = nullptr;
};

TEST_F(WorldBehaviours, TheLifeguardRescuesACarAtOrBelowItsHeightAndLeavesOneAboveIt) {
    addHud();
    addLifeguard();
    seconds(1.5);
    struct Case {
        float y;
        // The first two heights pin the limit to within a centimetre and show that a car exactly
        // on it is rescued. Every case moves the car away from the spawn point again, so an
        // earlier rescue cannot pass for a later one.
        bool rescued;
    } cases[] = {{-11.4f, true}, {-11.39f, false}, {-30.0f, true}, {0.5f, false}};
    for (const Case& c : cases) {
        putCarAt(c.y);
        seconds(0.35);  // one check
        EXPECT_EQ(rescued(), c.rescued) << "at " << c.y;
    }
}

TEST_F(WorldBehaviours, TheLifeguardFirstLooksAfterOneSecondAndStandsStillWhileTheGameIsStopped) {
    addHud();
    putCarAt(-20.0f);
    Lifeguard* lifeguard = addLifeguard();
    seconds(0.95);
    EXPECT_FALSE(rescued()) << "no check before 1 s";
    // Six more frames make 63 in all, just past the 60 that one second takes.
    seconds(0.1);
    EXPECT_TRUE(rescued());
    EXPECT_TRUE(lifeguard->flag) << "set again after the rescue";

    putCarAt(-20.0f);
    engine().time().timeScale = 0.0;
    // 180 frames go by here, enough for many checks if the schedule ran on real time.
    seconds(3.0);
    EXPECT_FALSE(rescued()) << "game time stands still, so does the schedule";
    engine().time().timeScale = 1.0;
    seconds(0.35);
    EXPECT_TRUE(rescued());
}

TEST_F(WorldBehaviours, TheLifeguardDoesNothingWithoutACarOrWhileItsFlagIsClear) {
    addLifeguard()->flag = false;
    addHud();
    putCarAt(-20.0f);
    // Two seconds reach well past the first look at 1 s, so a clear flag is the only thing holding
    // the rescue back.
    seconds(2.0);
    EXPECT_FALSE(rescued()) << "flag clear";
    hud->currentCar = nullptr;
    // With the flags set again, the missing car is the one remaining reason for no rescue.
    for (Lifeguard* l : engine().findComponents<Lifeguard>()) l->flag = true;
    seconds(1.0);
    EXPECT_FALSE(rescued()) << "no current car";
}

TEST_F(WorldBehaviours, ATunnelSwitchesTheReverbOnAtTheFirstEntryAndOffAtTheFirstExit) {
    auto* filter = engine().createEntity("Reverb")->addComponent<engine::AudioReverbFilter>();
    filter->setEnabled(false);
    Manager_GameMenu::instance()->gameMenuReferences->reverbFilter = filter;
    auto* tunnel = engine().createEntity("Tunnel")->addComponent<TunnelReverb>();
    tunnel->onTriggerEnter(anything());
    EXPECT_TRUE(filter->enabled());
    tunnel->onTriggerEnter(anything());
    // Two bodies have entered and a third, which never did, leaves. A filter driven by a count of
    // bodies inside would still be on.
    tunnel->onTriggerExit(anything());
    EXPECT_FALSE(filter->enabled()) << "no counting: the first collider to leave switches it off";
}

TEST_F(WorldBehaviours, ARotatingObjectHasTurnedHalfWayRoundAfterOnePointEightSeconds) {
    engine::Entity* sign = engine().createEntity("Sign");
    sign->transform().setEulerAngles({0.0f, 30.0f, 0.0f});
    auto* rotate = sign->addComponent<Rotate>();
    frames(1);  // started: the angles are taken from the object
    const glm::vec3 before = sign->transform().forward();
    // At 100 degrees per second, 108 frames turn the object by 180 degrees, so its forward axis
    // ends up opposite to where it was.
    frames(108);  // 1.8 s
    EXPECT_NEAR(glm::dot(sign->transform().forward(), before), -1.0f, 1e-3f);
    // The frame that started the component turned it too, hence 109 frames: 30 + 181.67 = 211.67
    // degrees.
    EXPECT_NEAR(rotate->angle.y, std::fmod(30.0f + 100.0f * 109.0f / 60.0f, 360.0f), 1e-2f);
}

TEST_F(WorldBehaviours, ALimitedObjectPointsStraightDownAndTurnsWithItsParentsHeadingOnly) {
    engine::Entity* body = engine().createEntity("Body");
    engine::Entity* probe = engine().createEntity("Probe");
    probe->transform().setParent(&body->transform());
    probe->addComponent<LimitRotation>();
    // Level, then climbing a ramp, then rolled on a camber, each heading another way.
    for (const glm::vec3 euler : {glm::vec3(0, 0, 0), glm::vec3(-20, 40, 0), glm::vec3(-12, 200, 15)}) {
        body->transform().setEulerAngles(euler);
        frames(1);
        const engine::Transform& t = probe->transform();
        EXPECT_NEAR(glm::dot(t.forward(), glm::vec3(0, -1, 0)), 1.0f, 1e-4f) << euler.x << " " << euler.y;
        // An object pointing straight down has no heading in its forward axis, so the heading is
        // read from its up axis. For the climbing parent that is 40 degrees, whatever its pitch.
        EXPECT_NEAR(yawOf(t.up()), std::fmod(euler.y, 360.0f), 0.05f) << "up follows the parent's heading";
    }
}

TEST_F(WorldBehaviours, ABillboardFacesTheMainCamera) {
    engine::Entity* main = engine().find("Main Camera");
    main->addComponent<engine::Camera>();
    main->getComponent<VehicleTarvekCameraController>()->setEnabled(false);  // it would follow the car
    engine::Camera* camera = engine::Camera::main(engine());
    ASSERT_NE(camera, nullptr);
    camera->transform().setPosition({10.0f, 5.0f, -20.0f});
    engine::Entity* board = engine().createEntity("Board");
    board->transform().setPosition({0.0f, 2.0f, 0.0f});
    board->addComponent<Billboard>();
    frames(1);
    const glm::vec3 toCamera = glm::normalize(camera->transform().position() - board->transform().position());
    // The camera is 3 m higher than the board, so turning about the vertical axis alone would not
    // pass: the board has to tilt up as well.
    EXPECT_NEAR(glm::dot(board->transform().forward(), toCamera), 1.0f, 1e-4f);
    EXPECT_NEAR(board->transform().right().y, 0.0f, 1e-4f) << "kept upright";
}

// Adds a workshop building put together by hand to the running game: two door leaves with their
// tweens, an opening zone, an inside zone and the place where the car comes back out.
class WorkshopBuilding : public WorldBehaviours {
protected:
    void SetUp() override {
        WorldBehaviours::SetUp();
        engine::Entity* root = engine().createEntity("Workshop");
        building = root->addComponent<Workshop2GameBehaviour>();
        for (float to : {-100.0f, 100.0f}) {
            engine::Entity* leaf = engine().createEntity("Leaf");
            leaf->transform().setParent(&root->transform());
            auto* tween = leaf->addComponent<ui::TweenRotation>();
            tween->to = {0.0f, to, 0.0f};
            tween->duration = 0.5f;
            tween->ignoreTimeScale = false;
            // The tweens start switched off, so the leaves stay shut until a zone sets them going.
            tween->setEnabled(false);
            leaves.push_back(leaf);
            building->doorAnimation.push_back(tween);
        }
        openDoor = zone(WorkshopDoorEventTriggerType::OpenDoor);
        carInside = zone(WorkshopDoorEventTriggerType::CarInside);
        engine::Entity* spot = engine().createEntity("WorkshopCarSpawnPoint");
        spot->transform().setPosition({85.0f, -0.1f, 4.5f});
        spot->transform().setEulerAngles({0.0f, 180.0f, 0.0f});
        building->WorkshopCarSpawnPoint = &spot->transform();
        // The building connects its zones when it starts, so the zones, leaves and return place
        // are all assigned before this first frame.
        frames(1);
    }
    // Only lists the zone with the building. The link back from zone to building is left for the
    // building to make.
    WorkshopDoorEventTrigger* zone(WorkshopDoorEventTriggerType type) {
        auto* z = engine().createEntity("Zone")->addComponent<WorkshopDoorEventTrigger>();
        z->eventTriggerType = type;
        building->triggers.push_back(z);
        return z;
    }
    float leafYaw(int i) { return leaves[static_cast<std::size_t>(i)]->transform().localEulerAngles().y; }

    Workshop2GameBehaviour* building = nullptr;
    WorkshopDoorEventTrigger* openDoor = nullptr;
    WorkshopDoorEventTrigger* carInside = nullptr;
    std::vector<engine::Entity*> leaves;
};

TEST_F(WorkshopBuilding, TheDoorOpensWhileACarIsInItsZoneAndClosesWhenItLeaves) {
    EXPECT_EQ(openDoor->workshopLogic.get(), building) << "the building connects its zones when it starts";
    openDoor->onTriggerEnter(anything());
    // Slightly longer than the 0.5 s tween, so the leaves have come to rest. Euler angles read
    // back from 0 to 360, which makes the leaf turned to -100 show 260.
    seconds(0.6);
    EXPECT_NEAR(leafYaw(0), 260.0f, 0.5f);
    EXPECT_NEAR(leafYaw(1), 100.0f, 0.5f);
    openDoor->onTriggerExit(anything());
    seconds(0.6);
    // A closed leaf may read just above 0 or just below 360. Adding half a degree before the wrap
    // brings both together: 359.8 becomes 0.3 and 0.2 becomes 0.7, both within the tolerance
    // around 0.5.
    EXPECT_NEAR(std::fmod(leafYaw(0) + 0.5f, 360.0f), 0.5f, 0.5f);
    EXPECT_NEAR(std::fmod(leafYaw(1) + 0.5f, 360.0f), 0.5f, 0.5f);
    EXPECT_FALSE(sceneLoaded("Workshop"));
}

TEST_F(WorkshopBuilding, DrivingInRecordsTheReturnPlaceAndLoadsTheWorkshop) {
    carInside->onTriggerExit(anything());
    openDoor->onTriggerEnter(anything());
    frames(2);
    EXPECT_FALSE(sceneLoaded("Workshop")) << "only the CarInside zone leads in";
    carInside->onTriggerEnter(anything());
    const Manager_Workshop* workshop = Manager_Workshop::instance();
    // Checked before another frame runs: the return place is recorded within the trigger call
    // itself, while the building is still there to read it from.
    EXPECT_EQ(workshop->carSpawnPoint2GamePosition, glm::vec3(85.0f, -0.1f, 4.5f));
    EXPECT_NEAR(workshop->carSpawnPoint2GameRotation.y, 180.0f, 1e-3f);
    frames(1);
    EXPECT_EQ(sceneNames(), std::vector<std::string>{"Workshop"});
}

TEST_F(WorkshopBuilding, ABuildingWithoutAReturnPlaceLoadsNothingAndAZoneWithoutABuildingSaysSo) {
    // Cleared after the setup frame, so the zone is already connected and the call does reach the
    // building.
    building->WorkshopCarSpawnPoint = nullptr;
    carInside->onTriggerEnter(anything());
    frames(1);
    EXPECT_EQ(capture_->count("There was no reference to the WorkshopCarSpawnPoint", engine::LogLevel::Error), 1u);
    EXPECT_FALSE(sceneLoaded("Workshop"));

    // This zone is not in the building's list, so nothing connects it and Init is called directly.
    // It has the CarInside type because that is the one that would load the workshop.
    auto* orphan = engine().createEntity("Zone")->addComponent<WorkshopDoorEventTrigger>();
    orphan->eventTriggerType = WorkshopDoorEventTriggerType::CarInside;
    orphan->Init(nullptr);
    EXPECT_EQ(capture_->count("Workshop parent does not have a Workshop2GameBehaviour", engine::LogLevel::Error), 1u);
    orphan->onTriggerEnter(anything());  // nothing to tell: no crash, no load
    frames(1);
    EXPECT_FALSE(sceneLoaded("Workshop"));
}
