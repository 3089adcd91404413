/*
 * Sets the camera's field of view from the driven car's speed every frame.
 */
#include "vehicle/CurveFOV.h"

#include "platform/engine/Camera.h"
#include "platform/engine/ComponentRegistry.h"
#include "vehicle/CarStatus.h"

void CurveFOV::onStart() { camera = getComponent<engine::Camera>(); }

void CurveFOV::onFrame() {
    const CarStatus* status = carStatus.get();
    engine::Camera* view = camera.get();
    if (!status || !view || speedMaxFOV == 0.0f) return;
    // With the default curve and top speed, 11.15 m/s gives 0.5 and so 70 degrees; reversing stays
    // at 60.
    view->fieldOfView = fovAnimationCurve.evaluate(status->GetSpeedMSFloat() / speedMaxFOV);
}

void CurveFOV::describe(engine::ComponentType<CurveFOV>& type) {
    type.field("fovAnimationCurve", &CurveFOV::fovAnimationCurve)
        .field("speedMaxFOV", &CurveFOV::speedMaxFOV);
}
