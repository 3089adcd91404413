#pragma once
// Damage of a car: impacts from collision notices dent it (visible through the deformation
// offsets a renderer applies to the body mesh); setting the repair switch restores it.

#include <memory>

#include "platform/engine/Component.h"
#include "platform/vehicle/model/VehicleDamage.h"

namespace vehicle {

class VehicleDamageComponent : public engine::Component {
public:
    static void describe(engine::ComponentType<VehicleDamageComponent>& type);  ///< the fields scene files may set
    VehicleDamageComponent();

    /// Once set, the car is repaired (over the settings' repair time) and the switch clears.
    bool repair = false;
    /// Impacts below this impulse leave no mark (N·s).
    float minimumImpulse = 600.0f;

    float damage() const { return model_.damage(); }
    const VehicleDamage& model() const { return model_; }

    void onStep() override;
    void onCollisionEnter(const engine::CollisionInfo& collision) override;

private:
    VehicleDamage model_;
};

}  // namespace vehicle
