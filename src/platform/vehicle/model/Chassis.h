#pragma once
// A chassis rigid body made from a car's settings: the collision box around the reference point,
// the mass and inertia of that box, the body's origin at the centre of mass. The caller adds
// `body` to its world (and removes it before this is destroyed).

#include <memory>

#include <btBulletDynamicsCommon.h>

#include "platform/vehicle/model/VehicleSettings.h"

namespace vehicle {

struct Chassis {
    std::unique_ptr<btBoxShape> box;
    std::unique_ptr<btCompoundShape> shape;  ///< the box, shifted so that the origin is the centre of mass
    std::unique_ptr<btDefaultMotionState> motionState;
    std::unique_ptr<btRigidBody> body;
};

/// `reference` places the chassis reference point (the box centre) in the world.
Chassis createChassis(const VehicleSettings& settings, const btTransform& reference);

}  // namespace vehicle
