// The checkpoint run on the game's managers with the test content's five-waypoint circuit: the
// live waypoint walking and wrapping, the index written back and resumed after the workshop,
// waypoints that are not live ignoring the car, the arrow's turn and its pause switch.

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "modes/Arrow.h"
#include "modes/Checkpoints.h"
#include "modes/UI_TimeCounter.h"
#include "modes/Waypoint.h"
#include "platform/engine/Camera.h"
#include "platform/physics/Physics.h"
#include "platform/ui/Label.h"
#include "scenario/GameFlowFixture.h"
#include "workshop/Manager_Workshop.h"

namespace {

std::string noSuchIndex(int index) {
    return "Se ha intentado activar el checkpoint con indice " + std::to_string(index) + " pero no existe";
}

/// Degrees between a rotation's forward axis and a direction.
float degreesOff(const glm::quat& rotation, const glm::vec3& direction) {
    const float c = glm::dot(glm::normalize(rotation * glm::vec3(0, 0, 1)), glm::normalize(direction));
    return glm::degrees(std::acos(std::clamp(c, -1.0f, 1.0f)));
}

}  // namespace

class CheckpointsTest : public GameFlowFixture {
protected:
    void SetUp() override {
        GameFlowFixture::SetUp();
        startCheckpointGame();
    }
    void startCheckpointGame() {
        gameLoadedFrame = -1;
        loader->LoadGame(Mode::Checkpoint);
        untilGameLoaded();
        circuit = engine().findComponent<Checkpoints>();
        ASSERT_NE(circuit, nullptr);
        ASSERT_EQ(circuit->checkpoints.size(), 5u);
    }
    Waypoint& waypoint(int i) { return *circuit->checkpoints[static_cast<std::size_t>(i)].get(); }
    /// Which waypoints are active, as a string of 0 and 1 in circuit order.
    std::string activeOnes() {
        std::string out;
        for (auto& w : circuit->checkpoints) out += w->entity().activeSelf() ? '1' : '0';
        return out;
    }
    /// Something drives into the live waypoint.
    void driveIntoLive() {
        Waypoint& live = waypoint(circuit->currentCheckpointIndex);
        live.onTriggerEnter(engine().createEntity("Car body")->transform());
    }
    Arrow& arrow() { return *circuit->arrow.get(); }
    std::size_t errors(const std::string& text) { return capture_->count(text, engine::LogLevel::Error); }

    Checkpoints* circuit = nullptr;
};

TEST_F(CheckpointsTest, TheFirstWaypointStartsLiveWithTheArrowPointedFromTheMainCamera) {
    EXPECT_EQ(circuit->currentCheckpointIndex, 0);
    EXPECT_EQ(activeOnes(), "10000");
    EXPECT_EQ(loader->lastCheckpointActive, 0);
    EXPECT_EQ(Checkpoints::arrowStatic.get(), &arrow());
    EXPECT_EQ(arrow().to.get(), &waypoint(0).transform());
    engine::Camera* camera = engine::Camera::main(engine());
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(arrow().from.get(), &camera->transform());
    ASSERT_NE(arrow().arrowHelper.get(), nullptr);
    EXPECT_EQ(arrow().arrowHelper->entity().name(), "Arrow Helper");
    EXPECT_EQ(arrow().arrowHelper->parent(), &camera->transform());
    for (int i = 0; i < 5; ++i) EXPECT_EQ(waypoint(i).checkpointMode.get(), circuit);
}

TEST_F(CheckpointsTest, EachLiveWaypointReachedMakesTheNextLiveAndTheLastStartsTheCircuitOverWithTheError) {
    const std::vector<std::string> expected{"01000", "00100", "00010", "00001"};
    for (int lap = 1; lap <= 2; ++lap) {
        SCOPED_TRACE("lap " + std::to_string(lap));
        for (int i = 1; i <= 4; ++i) {
            driveIntoLive();
            EXPECT_EQ(circuit->currentCheckpointIndex, i);
            EXPECT_EQ(activeOnes(), expected[static_cast<std::size_t>(i - 1)]);
            EXPECT_EQ(loader->lastCheckpointActive, i);
            EXPECT_EQ(arrow().to.get(), &waypoint(i).transform());
        }
        EXPECT_EQ(errors(noSuchIndex(5)), static_cast<std::size_t>(lap - 1));
        driveIntoLive();  // the last one: the lap ends
        EXPECT_EQ(errors(noSuchIndex(5)), static_cast<std::size_t>(lap)) << "once per lap";
        EXPECT_EQ(circuit->currentCheckpointIndex, 0);
        EXPECT_EQ(activeOnes(), "10000");
        EXPECT_EQ(loader->lastCheckpointActive, 0);
        EXPECT_EQ(arrow().to.get(), &waypoint(0).transform());
    }
}

TEST_F(CheckpointsTest, AnIndexThatNamesNoWaypointLogsItAndStartsOverAtTheFirstChild) {
    // Below zero too: a stored index that went bad must not read outside the circuit.
    for (int index : {5, 6, 1000, -1}) {
        SCOPED_TRACE(index);
        circuit->ActivateCheckpointByIndex(2);
        circuit->ActivateCheckpointByIndex(index);
        EXPECT_EQ(errors(noSuchIndex(index)), 1u);
        EXPECT_EQ(circuit->currentCheckpointIndex, 0);
        EXPECT_EQ(activeOnes(), "10000");
        EXPECT_EQ(loader->lastCheckpointActive, 0);
        EXPECT_EQ(arrow().to.get(), &waypoint(0).transform());
    }
}

TEST_F(CheckpointsTest, AGameBackFromTheWorkshopGoesOnAtTheLastWaypointAndANewGameStartsAtTheFirst) {
    for (int i = 0; i < 3; ++i) driveIntoLive();
    ASSERT_EQ(loader->lastCheckpointActive, 3);
    Manager_Workshop::instance()->carSpawnPoint2GamePosition = {0, 0, 520};
    loader->LoadWorkshopScene();
    frames(2);
    EXPECT_EQ(engine().findComponent<Checkpoints>(), nullptr);
    Checkpoints::ShowArrow();  // the circuit is gone: nothing to show, and nothing breaks
    Checkpoints::HideArrow();
    EXPECT_EQ(loader->lastCheckpointActive, 3) << "kept across the trip";
    loader->isLoadingGameFromWorkshop = true;
    ASSERT_NO_FATAL_FAILURE(startCheckpointGame());
    EXPECT_EQ(circuit->currentCheckpointIndex, 3);
    EXPECT_EQ(activeOnes(), "00010");
    EXPECT_EQ(arrow().to.get(), &waypoint(3).transform());
    EXPECT_FALSE(loader->isLoadingGameFromWorkshop);

    // From the menu, a new checkpoint game starts the circuit afresh.
    loader->LoadMenuScene(false);
    frames(2);
    ASSERT_NO_FATAL_FAILURE(startCheckpointGame());
    EXPECT_EQ(circuit->currentCheckpointIndex, 0);
    EXPECT_EQ(activeOnes(), "10000");
    EXPECT_EQ(loader->lastCheckpointActive, 0);
}

TEST_F(CheckpointsTest, OnlyTheLiveWaypointReactsWhenABodyDrivesIntoOne) {
    // A kinematic body put into waypoint 2, then into waypoint 0: only the second counts.
    engine::Entity* car = engine().createEntity("Car");
    car->addComponent<physics::BoxCollider>()->size = {1.8f, 1.4f, 4.0f};
    auto* body = car->addComponent<physics::RigidBody>();
    body->isKinematic = true;
    const auto putInto = [&](int i) {
        car->transform().setPosition(waypoint(i).transform().position() + glm::vec3(0, 1, 0));
        frames(3);
    };
    car->transform().setPosition({0, 1, 400});
    frames(2);
    putInto(2);
    EXPECT_EQ(circuit->currentCheckpointIndex, 0) << "waypoint 2 is not live";
    putInto(0);
    EXPECT_EQ(circuit->currentCheckpointIndex, 1);
    putInto(3);
    putInto(4);
    EXPECT_EQ(circuit->currentCheckpointIndex, 1);
    putInto(1);
    EXPECT_EQ(circuit->currentCheckpointIndex, 2);
}

TEST_F(CheckpointsTest, TheArrowTurnsAFixedShareOfTheRemainingTurnEachFrameAndShowsItRelativeToTheCamera) {
    // A camera of its own, which no camera controller moves.
    engine::Transform& camera = engine().createEntity("Still camera")->transform();
    camera.setPosition({0, 2, 0});
    arrow().from = &camera;
    arrow().Init();
    frames(1);  // the new helper faces the camera's forward: +z
    engine::Transform* helper = arrow().arrowHelper.get();
    ASSERT_NE(helper, nullptr);
    // The live waypoint straight to the camera's right, at its height.
    waypoint(0).transform().setPosition({40, 2, 0});
    helper->setLocalRotation(glm::quat(1, 0, 0, 0));
    // With rotationSpeed 8 at 60 frames per second: 8/60, about 13 %, of the remaining turn per frame.
    float left = 90.0f;
    for (int i = 0; i < 5; ++i) {
        frames(1);
        const float now = degreesOff(helper->rotation(), {1, 0, 0});
        EXPECT_NEAR(now, left * (1.0f - 8.0f / 60.0f), 0.05f) << "frame " << i;
        left = now;
        const glm::quat local = arrow().transform().localRotation();
        EXPECT_NEAR(std::abs(glm::dot(local, helper->localRotation())), 1.0f, 1e-5f) << "the arrow copies the helper";
    }
    // Stopped time (the pause) stops the turn; a long frame turns it all the way, no further.
    engine().time().timeScale = 0.0;
    frames(3);
    EXPECT_NEAR(degreesOff(helper->rotation(), {1, 0, 0}), left, 1e-3f);
    engine().time().timeScale = 1.0;
    engine().frame(0.2);  // 8 × 0.2 s is more than the whole turn
    EXPECT_NEAR(degreesOff(helper->rotation(), {1, 0, 0}), 0.0f, 0.05f);
    // The helper rides on the camera: when the camera turns to face the waypoint, the arrow
    // swings back towards straight ahead at the same rate.
    camera.setRotation(engine::quatFromEuler({0, 90, 0}));
    frames(1);
    EXPECT_NEAR(degreesOff(arrow().transform().localRotation(), {0, 0, 1}), 90.0f * (1.0f - 8.0f / 60.0f), 0.05f);
    frames(120);
    EXPECT_NEAR(degreesOff(arrow().transform().localRotation(), {0, 0, 1}), 0.0f, 0.05f) << "the waypoint is now ahead";
}

TEST_F(CheckpointsTest, HidingTheArrowSwitchesItOffAndShowingItTurnsAfreshFromTheCamerasForward) {
    waypoint(0).transform().setPosition({40, 0, 0});
    frames(30);
    engine::Ref<engine::Transform> before = arrow().arrowHelper;
    ASSERT_TRUE(before);
    EXPECT_GT(degreesOff(before->localRotation(), {0, 0, 1}), 10.0f) << "it had turned away from forward";
    Checkpoints::HideArrow();
    EXPECT_FALSE(arrow().entity().activeSelf());
    frames(2);
    Checkpoints::ShowArrow();
    EXPECT_TRUE(arrow().entity().activeSelf());
    engine::Transform* after = arrow().arrowHelper.get();
    ASSERT_NE(after, nullptr);
    EXPECT_NE(after, before.get());
    EXPECT_NEAR(degreesOff(after->localRotation(), {0, 0, 1}), 0.0f, 1e-3f);
    frames(1);
    EXPECT_FALSE(before) << "the old helper went at the end of the frame";
}

TEST(UI_TimeCounterTest, WritesTheTextIntoItsLabelWhenItHasOne) {
    engine::Engine e;
    engine::Entity* holder = e.createEntity("Counter");
    auto* counter = holder->addComponent<UI_TimeCounter>();
    counter->SetCounterLabelText("01:23");  // no label: nothing happens
    auto* label = holder->addComponent<ui::Label>();
    counter->counterLabel = label;
    counter->SetCounterLabelText("01:23");
    EXPECT_EQ(label->text(), "01:23");
}

TEST(LookRotationTest, PointsForwardAlongTheDirectionWithWorldUpAndStaysFiniteStraightUp) {
    struct Case {
        glm::vec3 direction;
        glm::vec3 right;  ///< where +x goes
    };
    for (const Case& c : {Case{{0, 0, 1}, {1, 0, 0}}, Case{{1, 0, 0}, {0, 0, -1}}, Case{{0, 0, -3}, {-1, 0, 0}},
                          Case{{-2, 0, 0}, {0, 0, 1}}}) {
        const glm::quat q = lookRotation(c.direction);
        EXPECT_NEAR(glm::distance(q * glm::vec3(0, 0, 1), glm::normalize(c.direction)), 0.0f, 1e-5f);
        EXPECT_NEAR(glm::distance(q * glm::vec3(1, 0, 0), c.right), 0.0f, 1e-5f);
        EXPECT_NEAR(glm::distance(q * glm::vec3(0, 1, 0), glm::vec3(0, 1, 0)), 0.0f, 1e-5f);
    }
    for (const glm::vec3& d : {glm::vec3(0, 5, 0), glm::vec3(0, -1, 0), glm::vec3(0.0f)}) {
        const glm::quat q = lookRotation(d);
        EXPECT_TRUE(std::isfinite(q.w) && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z));
    }
}
