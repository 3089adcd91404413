#pragma once
// The HUD's on-screen steering wheel. A pointer grabs the wheel widget and turns it about its
// centre; the accumulated rotation (degrees, positive counter-clockwise, up to ±wheelAngleMax)
// turns the widget and is published scaled to −1…1 (positive clockwise: steer right). Let go,
// the wheel spins back to the centre at speedRotateBack.
//
// States: resting (isReset, angle 0), held (isPressed, or turned by a key this frame), returning
// (neither).

#include <glm/glm.hpp>

#include "platform/engine/Component.h"
#include "platform/ui/PointerHandlers.h"

namespace ui {
class Widget;
}

class CarSteeringWheel : public engine::Component, public ui::PressHandler, public ui::DragHandler {
public:
    static void describe(engine::ComponentType<CarSteeringWheel>& type);  ///< the fields scene files may set
    static constexpr float kDeadZonePixels = 10.0f;  ///< pointer moves this close to the centre do not turn the wheel
    static constexpr float kRestTolerance = 1e-5f;   ///< degrees; an angle this small counts as centred

    float wheelAngleMax = 500.0f;    ///< degrees either way
    float speedRotateBack = 1000.0f; ///< degrees per second after release
    float wheelAngleScaledToOne = 0.0f;  ///< −wheelAngle ÷ wheelAngleMax, −1…1
    engine::Ref<ui::Widget> uiWidget;    ///< the wheel widget on the same object
    glm::vec3 wheelCenter{0.0f};     ///< the widget's centre in screen pixels, taken at each press
    float wheelAngle = 0.0f;         ///< accumulated rotation, degrees, positive counter-clockwise
    float wheelOldAngle = 0.0f;      ///< pointer angle of the previous step, degrees
    bool isReset = false;
    bool isPressed = false;

    /// Centres the published values at once; the widget turns back on the next frame.
    void reset();
    /// Turns the wheel by `degrees` (positive counter-clockwise) as a held pointer would: clamps,
    /// turns the widget and publishes. The wheel counts as held until its next frame step, so a
    /// caller that turns it every frame holds it, and it returns to the centre from the first
    /// frame without a turn. Does nothing while a pointer holds the wheel.
    void turnBy(float degrees);

    /// The unsigned angle (0…180 degrees) between screen up and the vector from the centre to
    /// `pointer` (screen pixels); 0 when they coincide.
    static float PointerAngle(glm::vec2 center, glm::vec2 pointer);

    void onStart() override;
    void onFrame() override;
    void onPress(bool pressed) override;
    void onDrag(glm::vec2 delta) override;

private:
    /// Where the UI toolkit saw the pointer last, screen pixels.
    glm::vec2 pointerPosition() const;
    void UpdateWidget();

    bool turnedThisFrame_ = false;  ///< turnBy ran since the last frame step
};
