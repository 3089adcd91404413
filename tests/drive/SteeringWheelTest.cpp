// The on-screen steering wheel driven by pointers through the UI toolkit: angle tracking around
// the centre, the limit, the 10-pixel dead zone, and the return to the centre after release.

#include <cmath>

#include <gtest/gtest.h>

#include "drive/CarSteeringWheel.h"
#include "platform/engine/Transform.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/UiRoot.h"
#include "support/EngineFixture.h"

class SteeringWheelTest : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        engine::Entity* root = engine().createEntity("Root");
        root->addComponent<ui::UiRoot>();
        engine::Entity* entity = engine().createEntity("Wheel", &root->transform());
        auto* sprite = entity->addComponent<ui::Sprite>();
        sprite->place(ui::Anchor::Center, {0, 0}, {240, 240});
        sprite->raycastTarget = true;
        wheel = entity->addComponent<CarSteeringWheel>();
        frames(1);
        center = sprite->screenCenter();
    }
    /// The point at `radius` pixels from the centre, `degrees` clockwise from up.
    glm::vec2 at(float degrees, float radius = 100.0f) const {
        const float r = glm::radians(degrees);
        return center + radius * glm::vec2(std::sin(r), std::cos(r));
    }
    void down(glm::vec2 p) {
        engine().input().queuePointerDown(1, p);
        frames(1);
    }
    void move(glm::vec2 p) {
        engine().input().queuePointerMove(1, p);
        frames(1);
    }
    CarSteeringWheel* wheel = nullptr;
    glm::vec2 center{0.0f};
};

TEST_F(SteeringWheelTest, CirclingClockwiseOneAndAHalfTurnsStopsAtTheLimit) {
    down(at(0));
    EXPECT_TRUE(wheel->isPressed);
    for (float d = 7.0f; d <= 90.0f; d += 7.0f) move(at(d));
    EXPECT_NEAR(wheel->wheelAngle, -84.0f, 1e-3f);
    EXPECT_NEAR(wheel->wheelAngleScaledToOne, 84.0f / 500.0f, 1e-5f);
    EXPECT_NEAR(wheel->transform().eulerAngles().z, 360.0f - 84.0f, 1e-2f);
    for (float d = 91.0f; d <= 540.0f; d += 7.0f) move(at(d));
    EXPECT_FLOAT_EQ(wheel->wheelAngle, -500.0f);
    EXPECT_FLOAT_EQ(wheel->wheelAngleScaledToOne, 1.0f);
    // Back counter-clockwise a quarter turn from the limit.
    for (float d = 533.0f; d >= 450.0f; d -= 7.0f) move(at(d));
    EXPECT_GT(wheel->wheelAngle, -500.0f + 70.0f);
}

TEST_F(SteeringWheelTest, MovesInsideTheDeadZoneDoNotTurnTheWheelButTrackThePointer) {
    down(at(0));
    move(at(90));
    EXPECT_NEAR(wheel->wheelAngle, -90.0f, 1e-3f);
    move(center + glm::vec2(3.0f, 3.0f));  // 45° but within 10 px
    EXPECT_NEAR(wheel->wheelAngle, -90.0f, 1e-3f);
    move(at(135));  // only the change since the dead-zone move counts: 135 − 45
    EXPECT_NEAR(wheel->wheelAngle, -180.0f, 1e-3f);
}

TEST_F(SteeringWheelTest, ReleasedAtPlus250ItReturnsToTheCentreInAQuarterSecond) {
    wheel->onPress(true);
    wheel->wheelAngle = 250.0f;
    wheel->onPress(false);
    EXPECT_FALSE(wheel->isReset);
    frames(1, 0.01);
    EXPECT_FLOAT_EQ(wheel->wheelAngleScaledToOne, -0.5f);
    frames(24, 0.01);
    EXPECT_FLOAT_EQ(wheel->wheelAngle, 0.0f);
    EXPECT_FLOAT_EQ(wheel->wheelAngleScaledToOne, -0.02f);  // the widget lags one frame
    frames(1, 0.01);
    EXPECT_FLOAT_EQ(wheel->wheelAngleScaledToOne, 0.0f);
    EXPECT_TRUE(wheel->isReset);
}

TEST_F(SteeringWheelTest, ResetCentresAtOnceAndTheWheelRestsOnTheNextFrame) {
    down(at(0));
    move(at(60));
    wheel->reset();
    EXPECT_FALSE(wheel->isPressed);
    EXPECT_EQ(wheel->wheelAngleScaledToOne, 0.0f);
    EXPECT_NE(wheel->transform().eulerAngles().z, 0.0f);
    frames(1);
    EXPECT_TRUE(wheel->isReset);
    EXPECT_NEAR(wheel->transform().eulerAngles().z, 0.0f, 1e-4f);
}
