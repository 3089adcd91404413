// The vehicle input's ramps by physics step, reverse by braking, the steering sources, the reset
// lift and the brake lights.

#include <filesystem>

#include <gtest/gtest.h>

#include "core/Data_PlayerSettings.h"
#include "core/Manager_PlayerSettings.h"
#include "drive/CarSteeringWheel.h"
#include "drive/GUI_Drive.h"
#include "drive/Manager_Drive.h"
#include "drive/VehicleTarvekInput.h"
#include "platform/services/Stores.h"
#include "platform/vehicle/VehicleController.h"
#include "support/EngineFixture.h"

// Drives the input component without a HUD or a rigid body. Tests set pedals, arrows, keys or
// tilt, run physics steps and read what arrived in the controller's control values, so the results
// depend on the input's own ramps and not on how a car moves.
class VehicleInputTest : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        // The process id and the test name keep tests that run at the same time out of each
        // other's stored settings.
        dir_ = std::filesystem::temp_directory_path() / ("drivesim-input-" + std::to_string(::getpid()) + "-" +
                                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        auto stores = services::Stores::open({dir_, std::nullopt});
        ASSERT_TRUE(stores);
        // The engine takes over the stores before the settings components are created, so they
        // have a place to read from and write to.
        engine().provide(std::shared_ptr<services::Stores>(std::move(*stores)));
        engine::Entity* managers = engine().createEntity("Managers");
        managers->addComponent<Data_PlayerSettings>();
        settings = managers->addComponent<Manager_PlayerSettings>();
        drive = managers->addComponent<Manager_Drive>();
        // Without a rigid body the controller's model never runs: the car stands still.
        car = engine().createEntity("Car");
        input = car->addComponent<VehicleTarvekInput>();
        controller = car->addComponent<vehicle::VehicleController>();
        // Wired by hand, since no HUD or drive scene does it here.
        input->target = controller;
        input->currentCar = &car->transform();
    }
    void TearDown() override {
        // The engine shuts down first, so nothing is still using the directory when it is deleted.
        EngineFixture::TearDown();
        std::filesystem::remove_all(dir_);
    }
    /// One physics step (a 0.02 s frame), returning the throttle the controller received.
    float step() {
        // The frame is as long as one physics step, so calls to step and physics steps match one
        // to one.
        engine().frame(0.02);
        return controller->control().throttle;
    }
    std::filesystem::path dir_;
    Manager_PlayerSettings* settings = nullptr;
    Manager_Drive* drive = nullptr;
    engine::Entity* car = nullptr;
    VehicleTarvekInput* input = nullptr;
    vehicle::VehicleController* controller = nullptr;
};

// The ramp rises by 0.0375 a step: 0.1125 is three of these and 0.15 is four, while the smaller
// values before them arrive as zero. Thirty further steps would add 1.125, more than enough to
// reach the limit of 1.
TEST_F(VehicleInputTest, FromStandstillTheFirstThrottleSentIsInTheFourthStep) {
    input->Gas(true);
    const float expected[] = {0.0f, 0.0f, 0.0f, 0.1125f, 0.15f};
    for (float e : expected) EXPECT_NEAR(step(), e, 1e-5f);
    for (int i = 0; i < 30; ++i) step();
    EXPECT_FLOAT_EQ(controller->control().throttle, 1.0f);
    input->Gas(false);
    for (int i = 0; i < 30; ++i) step();
    EXPECT_FLOAT_EQ(controller->control().throttle, 0.0f);
    EXPECT_FLOAT_EQ(input->gas, 0.0f);
}

TEST_F(VehicleInputTest, HoldingTheBrakeAtStandstillDrivesBackwards) {
    input->Brake(true);
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(step(), 0.0f);
    // The same ramp as for the gas with the sign turned round. The brake value stays at zero
    // because the pedal acts as reverse throttle when the car stands still.
    EXPECT_NEAR(step(), -0.1125f, 1e-5f);
    EXPECT_FLOAT_EQ(controller->control().brake, 0.0f);
    for (int i = 0; i < 30; ++i) step();
    EXPECT_FLOAT_EQ(controller->control().throttle, -1.0f);
}

TEST_F(VehicleInputTest, WithoutContinuousReverseAControlKeyTurnsTheBrakeIntoReverse) {
    input->continuousForwardAndReverse = false;
    input->Brake(true);
    for (int i = 0; i < 10; ++i) step();
    EXPECT_FLOAT_EQ(controller->control().throttle, 0.0f);
    EXPECT_GT(controller->control().brake, 0.2f);
    // The brake pedal is still held, so the key changes only what the pedal means. One step is
    // enough to pass -0.2 because the ramp built up over the last ten steps carries over; a fresh
    // one would start near zero.
    engine().input().queueKey(engine::Key::LeftControl, true);
    step();
    EXPECT_LT(controller->control().throttle, -0.2f);
    EXPECT_FLOAT_EQ(controller->control().brake, 0.0f);
}

TEST_F(VehicleInputTest, TheSteeringSourceFollowsTheStoredControlType) {
    // Arrows: both held cancel once both accumulators are at their limits.
    input->DirLeft(true);
    input->DirRight(true);
    for (int i = 0; i < 30; ++i) step();
    EXPECT_FLOAT_EQ(controller->control().steer, 0.0f);
    // Only the right side runs back down, so the left one, still at its limit, gives full steering
    // to the left, which is negative.
    input->DirRight(false);
    for (int i = 0; i < 30; ++i) step();
    EXPECT_FLOAT_EQ(controller->control().steer, -1.0f);

    // The left arrow is still held from above. The last tilt case expects exactly zero, which
    // shows that the arrows no longer count in this mode.
    settings->SetTypeControl(Manager_PlayerSettings::TypeControl::ACCEL);
    struct Case {
        float x, steer;
    };
    // Tilt is multiplied by 1.3 and limited to one: 0.5 gives 0.65, while 0.8 would give 1.04 and
    // is cut to 1. A single step is enough for each case, as tilt has no ramp.
    for (const Case c : {Case{0.5f, 0.65f}, Case{0.8f, 1.0f}, Case{-0.8f, -1.0f}, Case{0.0f, 0.0f}}) {
        engine().input().setAcceleration({c.x, -1.0f, 0.0f});
        step();
        EXPECT_NEAR(controller->control().steer, c.steer, 1e-5f) << c.x;
    }

    settings->SetTypeControl(Manager_PlayerSettings::TypeControl::STEER);
    // The wheel reaches the input through the drive manager's HUD; held, it keeps its deflection.
    engine::Entity* hud = engine().createEntity("HUD");
    auto* gui = hud->addComponent<GUI_Drive>();
    auto* wheel = hud->addComponent<CarSteeringWheel>();
    gui->carSteeringWheel = wheel;
    wheel->isPressed = true;
    wheel->wheelAngleScaledToOne = -0.4f;
    step();
    EXPECT_FLOAT_EQ(controller->control().steer, -0.4f);
}

TEST_F(VehicleInputTest, ResetCarLiftsThreeMetresAndLevelsKeepingTheHeading) {
    car->transform().setPosition({5, 1, 5});
    car->transform().setLocalEulerAngles({20, 75, 90});
    // Read back after setting, because the same rotation can be written with other angles; the
    // heading to keep is the one that the transform reports.
    const float yaw = car->transform().localEulerAngles().y;
    input->ResetCar();
    EXPECT_EQ(car->transform().position(), glm::vec3(5, 4, 5));
    const glm::vec3 e = car->transform().localEulerAngles();
    EXPECT_NEAR(e.x, 0.0f, 1e-3f);
    EXPECT_NEAR(e.z, 0.0f, 1e-3f);
    EXPECT_NEAR(e.y, yaw, 1e-3f);
}

TEST_F(VehicleInputTest, TheResetKeyResetsAtTheNextStep) {
    engine().input().queueKey(engine::Key::Return, true);
    // Half a physics step long. The key is noticed in the frame and remembered in the flag, so a
    // press between two steps is not lost; the next step acts on it and clears it.
    engine().frame(0.01);  // a frame without a physics step
    EXPECT_TRUE(input->m_doReset);
    step();
    EXPECT_FALSE(input->m_doReset);
}

TEST_F(VehicleInputTest, BrakeLightsGrowWhenBrakingAndShrinkToNothingOnRelease) {
    engine::Entity* light = engine().createEntity("BrakeLight", &car->transform());
    input->brakeLights = {&light->transform()};
    input->Brake(true);
    EXPECT_FLOAT_EQ(light->transform().localScale().x, 0.0f);  // the first pass runs in the call
    for (int i = 0; i < 30; ++i) step();
    // Once grown past 1 it shows the lamp at its full size (not the last scale drawn below 1).
    EXPECT_FLOAT_EQ(light->transform().localScale().x, 1.0f);
    input->Brake(false);
    // Twice as many steps as for growing, to give the lamp time to shrink all the way to zero.
    for (int i = 0; i < 60; ++i) step();
    EXPECT_FLOAT_EQ(light->transform().localScale().x, 0.0f);
}
