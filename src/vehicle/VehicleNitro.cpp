/*
 * Two callbacks share the same checks, and `mode` decides which of them acts: the frame callback
 * for single kicks, the physics step for steady thrust. Both push through the body found in
 * onEnable and do nothing without one.
 */
#include "vehicle/VehicleNitro.h"

#include <glm/geometric.hpp>

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Transform.h"
#include "platform/physics/RigidBody.h"

void VehicleNitro::onEnable() { rigidBody = getComponent<physics::RigidBody>(); }

void VehicleNitro::onFrame() {
    physics::RigidBody* body = rigidBody.get();
    // A key press is tested per frame because a frame may hold no physics step, or several.
    if (mode != Mode::Impulse || !body || !engine().input().keyPressed(key)) return;
    // The limit is tested before the kick, so it can be passed: with the defaults, a car going
    // forward at 49 m/s leaves at 59.
    if (glm::length(body->velocity()) < maxVelocity) {
        body->addForce(transform().forward() * value, physics::ForceMode::VelocityChange);
    }
}

void VehicleNitro::onStep() {
    physics::RigidBody* body = rigidBody.get();
    if (mode != Mode::Acceleration || !body || !engine().input().keyHeld(key)) return;
    if (glm::length(body->velocity()) < maxVelocity) {
        body->addForce(transform().forward() * value, physics::ForceMode::Acceleration);
    }
}

void VehicleNitro::describe(engine::ComponentType<VehicleNitro>& type) {
    type.field("mode", &VehicleNitro::mode)
        .field("value", &VehicleNitro::value)
        .field("maxVelocity", &VehicleNitro::maxVelocity)
        .field("key", &VehicleNitro::key);
}
