#pragma once
// On the main camera: widens the field of view with the car's speed. The car's status hands
// itself, its curve and its top speed over when the car starts.

#include "platform/engine/Component.h"
#include "vehicle/LinearCurve.h"

namespace engine {
class Camera;
}
class CarStatus;

class CurveFOV : public engine::Component {
public:
    static void describe(engine::ComponentType<CurveFOV>& type);  ///< the fields scene files may set
    LinearCurve fovAnimationCurve = LinearCurve::line(60.0f, 80.0f);  ///< degrees over speed ÷ speedMaxFOV
    float speedMaxFOV = 22.3f;               ///< m/s at the curve's end
    engine::Ref<CarStatus> carStatus;        ///< the car being driven; absent: the view stays as it is
    engine::Ref<engine::Camera> camera;      ///< the camera on the same object

    void onStart() override;
    /// Field of view = curve(signed speed m/s ÷ speedMaxFOV), while a car is set.
    void onFrame() override;
};
