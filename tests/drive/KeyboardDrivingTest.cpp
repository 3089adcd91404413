// The keyboard on the real HUD and car: in steering-wheel mode the steering keys hold and turn the
// on-screen wheel like a finger, and the wheel springs back once they are let go.

#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "drive/CarSteeringWheel.h"
#include "drive/HudFixture.h"
#include "platform/engine/Input.h"
#include "platform/engine/Transform.h"
#include "platform/physics/BoxCollider.h"
#include "platform/vehicle/VehicleController.h"

namespace {
constexpr double kFrame = 1.0 / 50.0;  // a physics step per frame
}

class KeyboardDrivingTest : public HudFixture {
protected:
    void SetUp() override {
        HudFixture::SetUp();
        addManagers();
        settings->SetTypeControl(Manager_PlayerSettings::TypeControl::STEER);
        engine::Entity* ground = engine().createEntity("Ground");
        ground->transform().setPosition({0, -0.5f, 0});
        ground->addComponent<physics::BoxCollider>()->size = {600, 1, 600};
        addHud();
        car = addCar();
        ASSERT_NE(car, nullptr);
        controller = car->getComponent<vehicle::VehicleController>();
        wheel = hud->carSteeringWheel.get();
        ASSERT_NE(wheel, nullptr);
    }
    void key(engine::Key k, bool down) { engine().input().queueKey(k, down); }
    void seconds(double s) { frames(static_cast<int>(std::lround(s / kFrame)), kFrame); }
    /// Heading of the car in the ground plane, degrees, positive to the right.
    float heading() const {
        const glm::vec3 f = car->transform().rotation() * glm::vec3(0, 0, 1);
        return glm::degrees(std::atan2(f.x, f.z));
    }
    /// The wheel widget's turn about the screen's normal, degrees, signed.
    float widgetAngle() const {
        const glm::quat q = wheel->transform().rotation();
        return glm::degrees(2.0f * std::atan2(q.z, q.w));
    }

    engine::Entity* car = nullptr;
    vehicle::VehicleController* controller = nullptr;
    CarSteeringWheel* wheel = nullptr;
};

TEST_F(KeyboardDrivingTest, ATapOnRightTurnsTheWheelWhileHeldAndTheCarGoesStraightOnceItIsUp) {
    key(engine::Key::Up, true);
    seconds(3.0);
    ASSERT_GT(controller->forwardSpeed(), 5.0f);
    ASSERT_FLOAT_EQ(wheel->wheelAngle, 0.0f);

    // Held for 0.15 s: the wheel (and its widget) turns clockwise and the car steers right.
    key(engine::Key::Right, true);
    float largest = 0.0f;
    for (int i = 0; i < 8; ++i) {
        frames(1, kFrame);
        EXPECT_LT(wheel->wheelAngle, 0.0f);
        EXPECT_NEAR(widgetAngle(), wheel->wheelAngle, 0.01f);
        EXPECT_FLOAT_EQ(wheel->wheelAngleScaledToOne, -wheel->wheelAngle / wheel->wheelAngleMax);
        largest = std::max(largest, -wheel->wheelAngle);
    }
    EXPECT_NEAR(largest, 8 * kFrame * 900.0, 1.0);  // 900 degrees per second held, never pulled back
    EXPECT_GT(controller->control().steer, 0.2f);

    // Let go: back in the centre within the wheel's return time, and the car keeps its new heading.
    key(engine::Key::Right, false);
    seconds(0.3);
    EXPECT_FLOAT_EQ(wheel->wheelAngle, 0.0f);
    EXPECT_FLOAT_EQ(wheel->wheelAngleScaledToOne, 0.0f);
    EXPECT_NEAR(widgetAngle(), 0.0f, 1e-3f);
    EXPECT_TRUE(wheel->isReset);
    EXPECT_FLOAT_EQ(controller->control().steer, 0.0f);
    const float turned = heading();
    EXPECT_GT(turned, 1.0f);
    EXPECT_LT(turned, 20.0f);
    seconds(2.2);
    EXPECT_NEAR(heading(), turned, 1.5f);
    EXPECT_FLOAT_EQ(controller->control().steer, 0.0f);
}

TEST_F(KeyboardDrivingTest, BothSteeringKeysOrAHeldFingerLeaveTheWheelToItsOwnRules) {
    // Both keys held cancel: the wheel stays centred.
    key(engine::Key::Left, true);
    key(engine::Key::Right, true);
    seconds(0.2);
    EXPECT_FLOAT_EQ(wheel->wheelAngle, 0.0f);
    key(engine::Key::Right, false);
    seconds(0.2);
    EXPECT_GT(wheel->wheelAngle, 100.0f);  // Left alone turns it counter-clockwise
    key(engine::Key::Left, false);
    // A finger that takes the wheel holds it where it is; the key does not turn it under the finger.
    const float before = wheel->wheelAngle;
    wheel->isPressed = true;
    key(engine::Key::Right, true);
    seconds(0.2);
    EXPECT_FLOAT_EQ(wheel->wheelAngle, before);
    key(engine::Key::Right, false);
    wheel->onPress(false);
    seconds(0.5);
    EXPECT_FLOAT_EQ(wheel->wheelAngle, 0.0f);
}
