#include "platform/vehicle/VehicleDamageComponent.h"

#include <glm/gtc/quaternion.hpp>

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Engine.h"

namespace vehicle {

VehicleDamageComponent::VehicleDamageComponent() = default;

void VehicleDamageComponent::onStep() {
    if (repair) {
        model_.setRepairSwitch(true);
        repair = false;
    }
    model_.step(static_cast<float>(engine().time().fixedDelta));
}

void VehicleDamageComponent::onCollisionEnter(const engine::CollisionInfo& collision) {
    if (glm::length(collision.impulse) < minimumImpulse || collision.contacts.empty()) return;
    // Into body space: the model works in the car's own frame.
    const glm::quat toBody = glm::inverse(transform().rotation());
    const glm::vec3 point = toBody * (collision.contacts.front().point - transform().position());
    model_.addImpact(point, toBody * collision.impulse);
}

void VehicleDamageComponent::describe(engine::ComponentType<VehicleDamageComponent>& type) {
    type.field("repair", &VehicleDamageComponent::repair)
        .field("minimumImpulse", &VehicleDamageComponent::minimumImpulse);
}

}  // namespace vehicle
