// The vehicle package's engine components on a real engine: the car template drives on a static
// ground through its rigid body, and the camera controller places the main camera.

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "Game.h"
#include "drive/VehicleTarvekInput.h"
#include "platform/engine/AudioMixer.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/RigidBody.h"
#include "platform/vehicle/CameraController.h"
#include "platform/vehicle/VehicleAudio.h"
#include "platform/vehicle/VehicleController.h"
#include "platform/vehicle/VehicleDamageComponent.h"
#include "support/EngineFixture.h"

class VehicleControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::EngineOptions options;
        options.contentRoot = DRIVESIM_CONTENT_DIR;
        engine_ = std::make_unique<engine::Engine>(options);
        registerGameComponents(engine_->registry());
        engine::Entity* ground = engine_->createEntity("Ground");
        ground->transform().setPosition({0, -0.5f, 0});
        ground->addComponent<physics::BoxCollider>()->size = {400, 1, 400};
        auto car = engine_->instantiate({"templates/CompactCar.json"}, {0, 0.2f, 0}, glm::quat(1, 0, 0, 0));
        ASSERT_TRUE(car) << car.error();
        car_ = *car;
        controller_ = car_->getComponent<vehicle::VehicleController>();
        ASSERT_NE(controller_, nullptr);
        // These tests drive the controller's inputs themselves, not through the player's input.
        if (auto* input = car_->getComponent<VehicleTarvekInput>()) input->setEnabled(false);
    }
    void seconds(double s) {
        for (int i = 0; i < static_cast<int>(s * 50.0 + 0.5); ++i) engine_->frame(0.02);
    }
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
    EXPECT_LT(glm::length(car_->transform().position() - rested), 0.01f);
    EXPECT_EQ(controller_->gear(), 0);
}

TEST_F(VehicleControllerTest, ThrottleDrivesForwardsAndANegativeThrottleBackwards) {
    seconds(1);
    controller_->throttleInput = 1.0f;
    seconds(4);
    EXPECT_GT(controller_->forwardSpeed(), 8.0f);
    EXPECT_GT(car_->transform().position().z, 10.0f);  // the car's forward axis is +z
    EXPECT_GE(controller_->gear(), 1);
    auto* audio = car_->getComponent<vehicle::VehicleAudio>();
    EXPECT_GT(audio->engineRpm(), audio->idleRpm());
    controller_->throttleInput = 0.0f;
    controller_->brakeInput = 1.0f;
    seconds(4);
    EXPECT_NEAR(controller_->forwardSpeed(), 0.0f, 0.1f);
    controller_->brakeInput = 0.0f;
    controller_->throttleInput = -1.0f;
    seconds(3);
    EXPECT_LT(controller_->forwardSpeed(), -1.0f);
    EXPECT_EQ(controller_->gear(), -1);
}

TEST_F(VehicleControllerTest, SteeringTurnsTheCarAndReportsTheWheelAngles) {
    std::vector<float> angles(4, 0.0f);
    controller_->setSteerListener([&](std::size_t wheel, float degrees) { angles[wheel] = degrees; });
    seconds(1);
    controller_->throttleInput = 0.6f;
    controller_->steerInput = 1.0f;
    seconds(3);
    EXPECT_NEAR(angles[0], controller_->maxSteerAngleDegrees(), 1.0f);
    EXPECT_GT(car_->transform().eulerAngles().y, 10.0f);  // turned right
    EXPECT_LT(car_->transform().eulerAngles().y, 350.0f);
}

TEST_F(VehicleControllerTest, ResetPutsACarOnItsRoofBackOnItsWheels) {
    seconds(1);
    car_->transform().setRotation(engine::quatFromEuler({0, 0, 180}));
    car_->transform().setPosition({0, 2, 0});
    seconds(2);
    controller_->ResetVehicle();
    seconds(2);
    EXPECT_GT(glm::dot(car_->transform().up(), glm::vec3(0, 1, 0)), 0.95f);
}

TEST_F(VehicleControllerTest, TheRepairSwitchRestoresDamage) {
    auto* damage = car_->getComponent<vehicle::VehicleDamageComponent>();
    ASSERT_NE(damage, nullptr);
    seconds(1);
    engine::Entity* wall = engine_->createEntity("Wall");
    wall->transform().setPosition({0, 0.5f, 12});
    wall->addComponent<physics::BoxCollider>()->size = {20, 3, 1};
    controller_->throttleInput = 1.0f;
    seconds(4);
    EXPECT_GT(damage->damage(), 0.0f);
    damage->repair = true;
    seconds(3);
    EXPECT_FLOAT_EQ(damage->damage(), 0.0f);
}

TEST_F(VehicleControllerTest, TheCameraFollowsBehindAndAboveAndSitsAtAFixedTarget) {
    engine::Entity* cameraEntity = engine_->createEntity("Main Camera");
    auto* camera = cameraEntity->addComponent<vehicle::CameraController>();
    camera->target = &car_->transform();
    engine_->frame(0.02);
    const glm::vec3 p = cameraEntity->transform().position();
    EXPECT_NEAR(p.z, car_->transform().position().z - camera->smoothFollow.distance, 0.01f);
    EXPECT_NEAR(p.y, car_->transform().position().y + camera->smoothFollow.height, 0.01f);
    EXPECT_GT(glm::dot(cameraEntity->transform().forward(), glm::vec3(0, 0, 1)), 0.9f);  // looking at the car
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
    const auto loudness = [&] {
        std::vector<float> out(2 * 4800);
        mixer.mix(out.data(), 4800, 2, 48000);
        double sum = 0.0;
        for (std::size_t i = 2 * 2400; i < out.size(); ++i) sum += out[i] * out[i];
        return std::sqrt(sum / 4800.0);
    };
    const double idle = loudness();
    EXPECT_GT(idle, 0.01);
    controller_->throttleInput = 1.0f;
    seconds(2);
    EXPECT_GT(loudness(), idle);  // more rpm and load, a louder engine

    audio->setEnabled(false);
    engine_->frame(0.02);
    EXPECT_FALSE(audio->isSounding());
    EXPECT_EQ(mixer.voiceCount(), 0);
}
