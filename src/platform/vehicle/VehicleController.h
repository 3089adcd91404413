#pragma once
// The vehicle controller: runs the vehicle model on its entity's rigid body, once per physics
// step, from one control value that any driver writes (the player's input component, an
// autopilot, a replay). The controller names the one driver whose writes count, its active
// driver; the others may go on writing, and their writes are dropped. README.md beside this
// file has the rule.
//
// The entity needs a RigidBody and a BoxCollider for the car's body; the controller sets the
// body's mass and centre of mass from the vehicle settings when the model starts. The box's
// centre is the chassis reference point the settings' wheel positions are measured from, so a
// template may put its origin on the ground and lift the box to the resting height.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/FieldCodec.h"
#include "platform/vehicle/model/VehicleControl.h"
#include "platform/vehicle/model/VehicleSettings.h"

namespace physics {
class RigidBody;
}

namespace vehicle {

class VehicleModel;
class RayCaster;

/// Who writes a car's control value.
enum class Driver : std::uint8_t {
    Player,     ///< the player's input component on the car (the default)
    Autopilot,  ///< a traffic car's autopilot, or the route driver (headless drive-to)
    Replay,     ///< values set from outside: a replay, a benchmark, a test
};

class VehicleController : public engine::Component {
public:
    static void describe(engine::ComponentType<VehicleController>& type);  ///< the fields scene files may set
    VehicleController();
    ~VehicleController() override;
    /// Layers whose bodies are cars: the wheel rays never see them (a wheel does not stand on a car).
    static constexpr const char* kCarLayers[] = {"PlayerCar", "TrafficCar"};

    // ----- settings (scene data) -----
    /// Vehicle settings file under the content folder; empty: the default compact car.
    std::string settingsFile;
    /// Degrees; 0 keeps the settings' value.
    float maxSteerAngle = 0.0f;
    /// Wheel objects moved to follow the suspension and spin, in the settings' wheel order.
    std::vector<engine::Ref<engine::Transform>> wheelVisuals;

    // ----- the control value and its driver -----
    /// Writes the control value for `driver`: kept, clamped into its ranges (NaN reads as
    /// released), when `driver` is the active driver; dropped otherwise. The model takes the
    /// value kept last at each physics step, so a driver whose step runs before the
    /// controller's is applied in the same step and one whose step runs after it in the next.
    /// Returns whether the value was kept.
    bool write(Driver driver, const VehicleControl& control);
    /// The value the model takes at the next step (always within its ranges).
    const VehicleControl& control() const { return control_; }
    Driver activeDriver() const { return driver_; }
    /// Hands the car to `driver` from now on: from the next write the new driver's values
    /// count, and until then the car keeps the value it had. Nothing is re-enabled or reordered.
    void setActiveDriver(Driver driver) { driver_ = driver; }

    // ----- switches -----
    bool ABS = true;
    bool TC = true;
    bool ESP = true;

    // ----- reports -----
    /// m/s along the car's forward axis, positive forwards (0 until the model runs).
    float forwardSpeed() const;
    float engineRpm() const;
    float idleRpm() const;
    float gearUpRpm() const;
    /// −1 reverse, 0 neutral, 1 … n.
    int gear() const;
    /// The maximum steer angle in degrees.
    float maxSteerAngleDegrees() const;
    /// The model, once running (after the first physics step), else null.
    VehicleModel* model() const { return model_.get(); }
    const VehicleSettings& settings() const { return settings_; }

    /// Puts the car upright where it stands (with a small lift) and stops it.
    void resetVehicle();
    /// Told each step about each steered wheel: its index and steer angle (degrees).
    void setSteerListener(std::function<void(std::size_t wheel, float degrees)> listener);

    void onCreate() override;
    void onStep() override;
    void onLateFrame() override;
    void onDisable() override;

private:
    bool startModel();

    VehicleSettings settings_;
    std::unique_ptr<RayCaster> caster_;
    std::unique_ptr<VehicleModel> model_;
    engine::Ref<physics::RigidBody> body_;
    std::function<void(std::size_t, float)> steerListener_;
    VehicleControl control_;
    Driver driver_ = Driver::Player;
    bool resetPending_ = false;
    std::vector<float> wheelSpin_;  ///< radians, for the visuals
    glm::vec3 chassisOffset_{0.0f};  ///< the box centre in the entity's frame
};

}  // namespace vehicle
