/*
 * Turns pointer drags and key turns into one accumulated angle, which UpdateWidget shows on the
 * widget and publishes scaled. A press fixes the centre and the starting angle, each drag adds the
 * change since the previous step, and onFrame brings the wheel back once neither a pointer nor
 * turnBy holds it.
 */
#include "drive/CarSteeringWheel.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Transform.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/UiCamera.h"
#include "platform/ui/UiRoot.h"
#include "platform/ui/Widget.h"

float CarSteeringWheel::PointerAngle(glm::vec2 center, glm::vec2 pointer) {
    const glm::vec2 v = pointer - center;
    const float length = glm::length(v);
    if (length <= 0.0f) return 0.0f;
    // Rounding can push the quotient just past ±1, where acos gives NaN.
    const float cosine = std::clamp(v.y / length, -1.0f, 1.0f);
    return glm::degrees(std::acos(cosine));
}

void CarSteeringWheel::onStart() { uiWidget = getComponent<ui::Widget>(); }

glm::vec2 CarSteeringWheel::pointerPosition() const {
    const ui::EventSystem* events = ui::EventSystem::current(engine());
    return events ? events->lastPointerPosition() : glm::vec2(wheelCenter);
}

void CarSteeringWheel::onPress(bool pressed) {
    if (ui::Widget* widget = uiWidget.get()) {
        const ui::UiRoot* root = widget->root();
        const ui::UiCamera* camera = root ? &root->camera() : ui::UiCamera::main(engine());
        wheelCenter = camera ? camera->worldToScreen(widget->worldCenter()) : widget->worldCenter();
    }
    isPressed = pressed;
    wheelOldAngle = PointerAngle(wheelCenter, pointerPosition());
    isReset = false;
}

void CarSteeringWheel::onDrag(glm::vec2) {
    if (!isPressed) return;
    const glm::vec2 pointer = pointerPosition();
    const glm::vec2 center(wheelCenter);
    const float angle = PointerAngle(center, pointer);
    if (glm::length(pointer - center) > kDeadZonePixels) {
        const float diff = angle - wheelOldAngle;
        // The angle is unsigned and grows downwards on both sides, so the side decides the sign:
        // going from 80 to 90 degrees right of the centre is clockwise and takes 10 off
        // wheelAngle, left of it adds 10.
        wheelAngle += pointer.x > center.x ? -diff : diff;
    }
    wheelAngle = std::clamp(wheelAngle, -wheelAngleMax, wheelAngleMax);
    // Updated inside the dead zone too, so leaving it does not make the wheel jump by the angle
    // skipped there.
    wheelOldAngle = angle;
    UpdateWidget();
}

void CarSteeringWheel::onFrame() {
    if (turnedThisFrame_) {
        // Held by a key: no return this frame, whichever of the two ran first.
        turnedThisFrame_ = false;
        return;
    }
    if (isPressed || isReset) return;
    if (std::abs(wheelAngle) < kRestTolerance) {
        wheelAngle = 0.0f;
        wheelAngleScaledToOne = 0.0f;
        UpdateWidget();
        isReset = true;
        return;
    }
    UpdateWidget();
    const float step = speedRotateBack * static_cast<float>(engine().time().deltaTime);
    // A step past the centre stops at 0 instead of swinging to the other side: with a step of 20
    // degrees, 15 becomes 0, which the next frame publishes.
    if (step > std::abs(wheelAngle)) {
        wheelAngle = 0.0f;
    } else {
        wheelAngle -= std::copysign(step, wheelAngle);
    }
}

void CarSteeringWheel::reset() {
    wheelAngleScaledToOne = 0.0f;
    wheelAngle = 0.0f;
    wheelOldAngle = 0.0f;
    // Left false so that the next onFrame reaches its rest branch, which turns the widget to 0.
    isReset = false;
    isPressed = false;
}

void CarSteeringWheel::turnBy(float degrees) {
    if (isPressed) return;
    wheelAngle = std::clamp(wheelAngle + degrees, -wheelAngleMax, wheelAngleMax);
    isReset = false;
    turnedThisFrame_ = true;
    UpdateWidget();
}

void CarSteeringWheel::UpdateWidget() {
    if (ui::Widget* widget = uiWidget.get()) widget->transform().setEulerAngles({0.0f, 0.0f, wheelAngle});
    // 250 degrees counter-clockwise out of 500 publishes -0.5; the separate zero case avoids a
    // negative zero.
    wheelAngleScaledToOne = wheelAngle == 0.0f ? 0.0f : -wheelAngle / wheelAngleMax;
}

void CarSteeringWheel::describe(engine::ComponentType<CarSteeringWheel>& type) {
    type.field("wheelAngleMax", &CarSteeringWheel::wheelAngleMax)
        .field("speedRotateBack", &CarSteeringWheel::speedRotateBack);
}
