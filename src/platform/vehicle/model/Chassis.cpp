/*
 * Builds a Bullet body whose origin is the centre of mass, though the settings measure from the
 * box centre. The body points to the shape and motion state, and the shape to the box, so the
 * struct that owns all four must outlive any use of the body.
 */
#include "platform/vehicle/model/Chassis.h"

#include "platform/vehicle/model/BulletVectors.h"

namespace vehicle {

Chassis createChassis(const VehicleSettings& settings, const btTransform& reference) {
    Chassis chassis;
    chassis.box = std::make_unique<btBoxShape>(toBt(settings.halfExtents));
    chassis.shape = std::make_unique<btCompoundShape>();
    btTransform child = btTransform::getIdentity();
    child.setOrigin(-toBt(settings.centreOfMass));
    chassis.shape->addChildShape(child, chassis.box.get());

    btVector3 inertia(0, 0, 0);
    chassis.box->calculateLocalInertia(settings.mass, inertia);
    btTransform atCentreOfMass = reference;
    // With the centre of mass 0.25 ahead, the origin moves 0.25 forward and the child box sits
    // 0.25 back, landing on `reference` again.
    atCentreOfMass.setOrigin(reference * toBt(settings.centreOfMass));
    chassis.motionState = std::make_unique<btDefaultMotionState>(atCentreOfMass);
    btRigidBody::btRigidBodyConstructionInfo info(settings.mass, chassis.motionState.get(), chassis.shape.get(), inertia);
    info.m_friction = 0.5f;
    info.m_restitution = 0.1f;
    chassis.body = std::make_unique<btRigidBody>(info);
    return chassis;
}

}  // namespace vehicle
