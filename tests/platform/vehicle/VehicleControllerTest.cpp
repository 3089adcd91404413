// The vehicle package's engine components on a real engine: the car template drives on a static
// ground through its rigid body, and the camera controller places the main camera.

#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "Game.h"
#include "platform/engine/AudioMixer.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/RigidBody.h"
#include "platform/vehicle/CameraController.h"
#include "platform/vehicle/VehicleAudio.h"
#include "platform/vehicle/VehicleController.h"
#include "platform/vehicle/VehicleDamageComponent.h"
#include "platform/vehicle/model/VehicleModel.h"
#include "support/EngineFixture.h"

// Fixture that builds a fresh engine for each test, with a static ground and one car from the
// template. Tests set a control with drive() and let time pass with seconds(); the car reacts only
// while frames run.
class VehicleControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::EngineOptions options;
        options.contentRoot = DRIVESIM_CONTENT_DIR;
        engine_ = std::make_unique<engine::Engine>(options);
        registerGameComponents(engine_->registry());
        engine::Entity* ground = engine_->createEntity("Ground");
        // The box is 1 high and centred at y = -0.5, so its top face lies at y = 0 and heights in
        // the tests read as heights above the ground.
        ground->transform().setPosition({0, -0.5f, 0});
        ground->addComponent<physics::BoxCollider>()->size = {400, 1, 400};
        auto car = engine_->instantiate({"templates/CompactCar.json"}, {0, 0.2f, 0}, glm::quat(1, 0, 0, 0));
        // A fatal failure in SetUp keeps the test body from running, so the tests can use car_ and
        // controller_ without checking them again.
        ASSERT_TRUE(car) << car.error();
        car_ = *car;
        controller_ = car_->getComponent<vehicle::VehicleController>();
        ASSERT_NE(controller_, nullptr);
        // These tests drive the car themselves; the player's input on the template writes
        // without effect.
        controller_->setActiveDriver(vehicle::Driver::Replay);
    }
    // Works only while Replay is the active driver, since write() returns false for the others.
    // The assertion leaves this helper alone, not the calling test.
    void drive(const vehicle::VehicleControl& control) { ASSERT_TRUE(controller_->write(vehicle::Driver::Replay, control)); }
    void seconds(double s) {
        // Runs 50 frames per second and rounds to the nearest whole frame: seconds(0.1) gives 0.1
        // * 50 + 0.5 = 5.5, cut to 5 frames.
        for (int i = 0; i < static_cast<int>(s * 50.0 + 0.5); ++i) engine_->frame(0.02);
    }
    // The two raw pointers below point into this engine's scene, so they are good for as long as
    // it lives.
    std::unique_ptr<engine::Engine> engine_;
    engine::Entity* car_ = nullptr;
    vehicle::VehicleController* controller_ = nullptr;
};

TEST_F(VehicleControllerTest, ACarSettlesOnTheGroundAndStaysPut) {
    seconds(2);
    const glm::vec3 rested = car_->transform().position();
    EXPECT_GT(rested.y, -0.1f);  // the template's origin rests on the ground, on its wheels
    EXPECT_LT(rested.y, 0.2f);
    seconds(5);
    // The bound is one centimetre over five seconds, so a slow creep of the resting car fails too.
    EXPECT_LT(glm::length(car_->transform().position() - rested), 0.01f);
    EXPECT_EQ(controller_->gear(), 0);
}

TEST_F(VehicleControllerTest, ThrottleDrivesForwardsAndANegativeThrottleBackwards) {
    seconds(1);
    drive({.throttle = 1.0f});
    seconds(4);
    EXPECT_GT(controller_->forwardSpeed(), 8.0f);
    EXPECT_GT(car_->transform().position().z, 10.0f);  // the car's forward axis is +z
    EXPECT_GE(controller_->gear(), 1);
    auto* audio = car_->getComponent<vehicle::VehicleAudio>();
    EXPECT_GT(audio->engineRpm(), audio->idleRpm());
    // A control is written whole: the fields not named here take their defaults, so this one write
    // also releases the throttle.
    drive({.brake = 1.0f});
    seconds(4);
    EXPECT_NEAR(controller_->forwardSpeed(), 0.0f, 0.1f);
    drive({.throttle = -1.0f});
    seconds(3);
    EXPECT_LT(controller_->forwardSpeed(), -1.0f);
    EXPECT_EQ(controller_->gear(), -1);
}

TEST_F(VehicleControllerTest, SteeringTurnsTheCarAndReportsTheWheelAngles) {
    std::vector<float> angles(4, 0.0f);
    // The listener holds a reference to the local vector, so no frame may run once the test body
    // has ended.
    controller_->setSteerListener([&](std::size_t wheel, float degrees) { angles[wheel] = degrees; });
    seconds(1);
    drive({.steer = 1.0f, .throttle = 0.6f});
    seconds(3);
    EXPECT_NEAR(angles[0], controller_->maxSteerAngleDegrees(), 1.0f);
    EXPECT_GT(car_->transform().eulerAngles().y, 10.0f);  // turned right
    // The two bounds belong together: where angles are reported from 0 to 360, a slight left turn
    // of 5 degrees would read as 355 and pass the first check alone.
    EXPECT_LT(car_->transform().eulerAngles().y, 350.0f);
}

TEST_F(VehicleControllerTest, ResetPutsACarOnItsRoofBackOnItsWheels) {
    seconds(1);
    // Half a turn about the forward axis puts the wheels up, and the height of 2 leaves room to
    // drop onto the roof before the reset.
    car_->transform().setRotation(engine::quatFromEuler({0, 0, 180}));
    car_->transform().setPosition({0, 2, 0});
    seconds(2);
    controller_->resetVehicle();
    seconds(2);
    // A dot product of 0.95 allows a tilt of about 18 degrees.
    EXPECT_GT(glm::dot(car_->transform().up(), glm::vec3(0, 1, 0)), 0.95f);
}

TEST_F(VehicleControllerTest, TheRepairSwitchRestoresDamage) {
    auto* damage = car_->getComponent<vehicle::VehicleDamageComponent>();
    ASSERT_NE(damage, nullptr);
    seconds(1);
    engine::Entity* wall = engine_->createEntity("Wall");
    // The wall is 1 thick, so its near face stands at z = 11.5, and it reaches from y = -1 to y =
    // 2, too tall to pass over.
    wall->transform().setPosition({0, 0.5f, 12});
    wall->addComponent<physics::BoxCollider>()->size = {20, 3, 1};
    drive({.throttle = 1.0f});
    seconds(4);
    EXPECT_GT(damage->damage(), 0.0f);
    // The throttle is still full here, so the car goes on pressing against the wall while the
    // damage has to come down to zero.
    damage->repair = true;
    seconds(3);
    EXPECT_FLOAT_EQ(damage->damage(), 0.0f);
}

TEST_F(VehicleControllerTest, TheCameraFollowsBehindAndAboveAndSitsAtAFixedTarget) {
    engine::Entity* cameraEntity = engine_->createEntity("Main Camera");
    auto* camera = cameraEntity->addComponent<vehicle::CameraController>();
    camera->target = &car_->transform();
    // A single frame must bring the camera to its full distance and height; the checks leave no
    // time to ease in from where it was created.
    engine_->frame(0.02);
    const glm::vec3 p = cameraEntity->transform().position();
    // The car still faces +z, so behind it means a smaller z.
    EXPECT_NEAR(p.z, car_->transform().position().z - camera->smoothFollow.distance, 0.01f);
    EXPECT_NEAR(p.y, car_->transform().position().y + camera->smoothFollow.height, 0.01f);
    EXPECT_GT(glm::dot(cameraEntity->transform().forward(), glm::vec3(0, 0, 1)), 0.9f);  // looking at the car
    // The seat is a child of the car, so its local offset moves and turns with the car, and the
    // camera is compared with its world position.
    engine::Entity* seat = engine_->createEntity("Seat", &car_->transform());
    seat->transform().setLocalPosition({0.3f, 0.4f, 0.1f});
    camera->mode = vehicle::CameraController::Mode::Fixed;
    camera->targetFixedPosition = &seat->transform();
    engine_->frame(0.02);
    EXPECT_LT(glm::length(cameraEntity->transform().position() - seat->transform().position()), 1e-4f);
}

TEST_F(VehicleControllerTest, TheEngineSoundIsAVoiceOfTheMixerThatFollowsTheEngineWhileEnabled) {
    auto* audio = car_->getComponent<vehicle::VehicleAudio>();
    seconds(1);
    EXPECT_TRUE(audio->isSounding());
    engine::AudioMixer& mixer = engine_->audio().mixer();
    EXPECT_EQ(mixer.voiceCount(), 1);
    // Root mean square of 0.1 s of stereo sound: 4800 frames are mixed, the first 2400 are left
    // out, and the remaining 2400 * 2 = 4800 samples are averaged.
    const auto loudness = [&] {
        std::vector<float> out(2 * 4800);
        mixer.mix(out.data(), 4800, 2, 48000);
        double sum = 0.0;
        for (std::size_t i = 2 * 2400; i < out.size(); ++i) sum += out[i] * out[i];
        return std::sqrt(sum / 4800.0);
    };
    // Has to be measured before the throttle goes down, as it is the base for the comparison
    // below.
    const double idle = loudness();
    EXPECT_GT(idle, 0.01);
    drive({.throttle = 1.0f});
    seconds(2);
    EXPECT_GT(loudness(), idle);  // more rpm and load, a louder engine

    // The mixer is looked at after one more frame, which gives the disabled component the chance
    // to give up its voice.
    audio->setEnabled(false);
    engine_->frame(0.02);
    EXPECT_FALSE(audio->isSounding());
    EXPECT_EQ(mixer.voiceCount(), 0);
}

TEST_F(VehicleControllerTest, TheControlValueIsClampedWhereItIsKeptAndTheModelTakesItAsKept) {
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    struct Case {
        vehicle::VehicleControl written, kept;
    };
    // The first two inputs are held to -1..1 and the last two to 0..1, so {4, -7, 1.5, -0.5} is
    // kept as {1, -1, 1, 0}. Infinities go to the end of the range on their side. NaN must become
    // 0, since it would not even compare equal to itself.
    const Case cases[] = {
        {{0.25f, -0.5f, 0.75f, 0.5f}, {0.25f, -0.5f, 0.75f, 0.5f}},  // in range: as written
        {{-1.0f, 1.0f, 0.0f, 1.0f}, {-1.0f, 1.0f, 0.0f, 1.0f}},      // the ends of the ranges
        {{-3.0f, 2.0f, -1.0f, 9.0f}, {-1.0f, 1.0f, 0.0f, 1.0f}},
        {{4.0f, -7.0f, 1.5f, -0.5f}, {1.0f, -1.0f, 1.0f, 0.0f}},
        {{kNaN, kNaN, kNaN, kNaN}, {0.0f, 0.0f, 0.0f, 0.0f}},          // NaN reads as released
        {{kInf, -kInf, kInf, -kInf}, {1.0f, -1.0f, 1.0f, 0.0f}},
        {{-kNaN, 0.5f, kNaN, 0.25f}, {0.0f, 0.5f, 0.0f, 0.25f}},
    };
    seconds(0.1);  // the model runs
    ASSERT_NE(controller_->model(), nullptr);
    for (const Case& c : cases) {
        drive(c.written);
        // The controller clamps at the write, so this holds before a frame has run; the model gets
        // the value in the frame that follows.
        EXPECT_EQ(controller_->control(), c.kept) << c.written.steer << " " << c.written.throttle << " " << c.written.brake;
        engine_->frame(0.02);
        EXPECT_EQ(controller_->model()->control(), c.kept);
    }
}

TEST_F(VehicleControllerTest, OnlyTheActiveDriversWritesCount) {
    EXPECT_EQ(vehicle::VehicleController().activeDriver(), vehicle::Driver::Player);  // the default
    seconds(0.1);
    const vehicle::VehicleControl kept{0.0f, 0.5f, 0.0f, 0.0f};
    drive(kept);
    for (vehicle::Driver other : {vehicle::Driver::Player, vehicle::Driver::Autopilot}) {
        // The refused control differs from the kept one in each field, so even a partly applied
        // write would show.
        EXPECT_FALSE(controller_->write(other, {1.0f, -1.0f, 1.0f, 1.0f}));
        EXPECT_EQ(controller_->control(), kept);
    }
    // The player's input on the template writes at every step, without effect.
    seconds(0.5);
    EXPECT_EQ(controller_->model()->control(), kept);
    // The speed shows that the kept throttle really drives the car, beyond being stored.
    EXPECT_GT(controller_->forwardSpeed(), 0.1f);
    // Handed to the autopilot: its writes count from now on, and the replay's are dropped.
    controller_->setActiveDriver(vehicle::Driver::Autopilot);
    EXPECT_EQ(controller_->control(), kept);  // until the new driver writes
    EXPECT_FALSE(controller_->write(vehicle::Driver::Replay, {}));
    EXPECT_TRUE(controller_->write(vehicle::Driver::Autopilot, {.brake = 1.0f}));
    engine_->frame(0.02);
    EXPECT_EQ(controller_->model()->control(), (vehicle::VehicleControl{.brake = 1.0f}));
}
