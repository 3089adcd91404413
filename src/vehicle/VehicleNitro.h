#pragma once
// An optional keyboard boost on a car: while below `maxVelocity`, either an acceleration along
// the car's forward axis each physics step the key is held, or one velocity change each time
// the key goes down.

#include "platform/engine/Component.h"
#include "platform/engine/FieldCodec.h"
#include "platform/engine/Input.h"

namespace physics {
class RigidBody;
}

class VehicleNitro : public engine::Component {
public:
    static void describe(engine::ComponentType<VehicleNitro>& type);  ///< the fields scene files may set
    enum class Mode { Acceleration = 0, Impulse = 1 };

    Mode mode = Mode::Acceleration;
    float value = 10.0f;         ///< m/s² (Acceleration) or m/s per key press (Impulse)
    float maxVelocity = 50.0f;   ///< m/s; no boost at or above this speed
    engine::Key key = engine::Key::N;
    engine::Ref<physics::RigidBody> rigidBody;  ///< of the same object, taken when enabled

    void onEnable() override;
    void onFrame() override;
    void onStep() override;
};

DRIVESIM_ENUM_NAMES(VehicleNitro::Mode, Acceleration, Impulse);
