/*
 * Keeps a body's settings as plain fields and mirrors them into a Bullet body that body() makes on
 * first use. applySettings() carries mass, inertia, the kinematic flag and gravity across, and the
 * setters for those run it once a Bullet body exists. A change of kinematic state or centre of
 * mass also asks the world to rebuild the body if it is registered. Force calls leave velocities
 * alone and add to pending_, which is kept for the next step.
 */
#include "platform/physics/RigidBody.h"

#include <algorithm>

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Entity.h"
#include "platform/physics/BulletMath.h"
#include "platform/physics/WorldImpl.h"

namespace physics {

namespace {
/// Below these speeds (m/s, rad/s) for two seconds a body falls asleep.
constexpr float kSleepLinear = 0.1f;
constexpr float kSleepAngular = 0.1f;
}  // namespace

RigidBody::RigidBody() = default;

// Defaulted here, where btRigidBody is complete, so that body_ can delete it.
RigidBody::~RigidBody() = default;

btRigidBody& RigidBody::body() const {
    if (!body_) {
        // Bullet takes a mass of 0 as static, so a dynamic body needs a floor above it.
        const float m = std::max(mass, kMinimumMass);
        btRigidBody::btRigidBodyConstructionInfo info(m, nullptr, detail::emptyBodyShape(),
                                                      detail::toBt(unitInertia_ * m));
        info.m_linearSleepingThreshold = kSleepLinear;
        info.m_angularSleepingThreshold = kSleepAngular;
        body_ = std::make_unique<btRigidBody>(info);
        // applySettings() calls body() again; this does not recurse because body_ is already set.
        const_cast<RigidBody*>(this)->applySettings();
    }
    return *body_;
}

btRigidBody& RigidBody::bulletBody() { return body(); }

void RigidBody::applySettings() {
    btRigidBody& rb = body();
    // Read before the flags change, to tell a body leaving kinematic from a plain settings update.
    const bool wasKinematic = rb.isKinematicObject();
    if (isKinematic) {
        rb.setMassProps(0, btVector3(0, 0, 0));  // also marks it static; the kinematic flag wins
        rb.setCollisionFlags(rb.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        // The way back needs forceActivationState as well: setActivationState ignores a body in
        // DISABLE_DEACTIVATION.
        rb.forceActivationState(DISABLE_DEACTIVATION);
    } else {
        const float m = std::max(mass, kMinimumMass);
        rb.setMassProps(m, detail::toBt(unitInertia_ * m));
        rb.setCollisionFlags(rb.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
        // Leaving kinematic ends its never-sleep state; a driver that keeps the body awake its own
        // way (DISABLE_DEACTIVATION) is left alone.
        if (wasKinematic) rb.forceActivationState(ACTIVE_TAG);
    }
    // Bullet calls its contact-added callback only when one of the two objects carries this flag.
    rb.setCollisionFlags(rb.getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
    // setMassProps changes only the local inverse inertia; the world-space one the solver reads
    // must be worked out again.
    rb.updateInertiaTensor();
    if (useGravity) {
        rb.setFlags(rb.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        const PhysicsWorld* world = findWorld(engine());
        // Must follow setMassProps, since setGravity multiplies the acceleration by the mass to
        // get a force.
        rb.setGravity(world ? detail::toBt(world->gravity()) : btVector3(0, PhysicsWorld::kDefaultGravity, 0));
    } else {
        // Without this flag Bullet would give the body the world's gravity again when it is added.
        rb.setFlags(rb.getFlags() | BT_DISABLE_WORLD_GRAVITY);
        rb.setGravity(btVector3(0, 0, 0));
    }
}

void RigidBody::onEnable() { detail::worldOf(engine()).addBody(*this); }

void RigidBody::onDisable() {
    // No entry means it is not registered. findWorld then avoids creating a world just to leave
    // it.
    if (!entry_) return;
    if (PhysicsWorld* world = findWorld(engine())) world->impl().removeBody(*this);
}

// ----- settings -----

void RigidBody::setMass(float kg) {
    mass = kg;
    // Without a Bullet body the field is enough: body() applies it on creation.
    if (body_) applySettings();
}

void RigidBody::setDrag(float perSecond) { drag = perSecond; }

void RigidBody::setAngularDrag(float perSecond) { angularDrag = perSecond; }

void RigidBody::setUseGravity(bool use) {
    useGravity = use;
    if (body_) applySettings();
}

void RigidBody::setKinematic(bool kinematic) {
    if (isKinematic == kinematic) return;
    isKinematic = kinematic;
    if (body_) applySettings();
    // Bullet files static, kinematic and dynamic bodies apart: put it back in afresh.
    if (PhysicsWorld* world = entry_ ? findWorld(engine()) : nullptr) world->impl().bodyNeedsRebuild(*this);
}

glm::vec3 RigidBody::centerOfMass() const {
    if (centerOfMassOverride_) return *centerOfMassOverride_;
    return entry_ ? detail::toGlm(entry_->principal.getOrigin()) : glm::vec3(0.0f);
}

void RigidBody::setCenterOfMass(const glm::vec3& local) {
    centerOfMassOverride_ = local;
    // Bullet takes a body's origin as its centre of mass, so a new centre means placing the shapes
    // afresh.
    if (PhysicsWorld* world = entry_ ? findWorld(engine()) : nullptr) world->impl().bodyNeedsRebuild(*this);
}

void RigidBody::resetCenterOfMass() {
    centerOfMassOverride_.reset();
    if (PhysicsWorld* world = entry_ ? findWorld(engine()) : nullptr) world->impl().bodyNeedsRebuild(*this);
}

glm::vec3 RigidBody::worldCenterOfMass() const {
    // In the world, Bullet's own position is the centre of mass. Otherwise it comes from the
    // transform, without scale, as the centre is in unscaled metres.
    if (entry_ && entry_->inWorld) return detail::toGlm(body_->getCenterOfMassPosition());
    return transform().position() + transform().rotation() * centerOfMass();
}

// With the initial 1/6 per kg, a 12 kg body has 2 kg·m² about each axis.
glm::vec3 RigidBody::inertiaTensor() const { return unitInertia_ * std::max(mass, kMinimumMass); }

// ----- velocities -----

glm::vec3 RigidBody::velocity() const { return body_ ? detail::toGlm(body_->getLinearVelocity()) : glm::vec3(0.0f); }

void RigidBody::setVelocity(const glm::vec3& metresPerSecond) {
    if (isKinematic) return;
    body().setLinearVelocity(detail::toBt(metresPerSecond));
    // A sleeping body is not moved, so a new velocity must wake it; writing zero lets a resting
    // body sleep on.
    if (metresPerSecond != glm::vec3(0.0f)) body().activate(true);
}

glm::vec3 RigidBody::angularVelocity() const {
    return body_ ? detail::toGlm(body_->getAngularVelocity()) : glm::vec3(0.0f);
}

void RigidBody::setAngularVelocity(const glm::vec3& radiansPerSecond) {
    if (isKinematic) return;
    body().setAngularVelocity(detail::toBt(radiansPerSecond));
    if (radiansPerSecond != glm::vec3(0.0f)) body().activate(true);
}

glm::vec3 RigidBody::pointVelocity(const glm::vec3& worldPoint) const {
    if (!body_) return glm::vec3(0.0f);
    // Despite its name, the Bullet call wants the offset from the centre of mass in world axes,
    // and returns v + ω × r. With v (1, 0, 0), ω (0, 2, 0) and r (0, 0, 3) that is (7, 0, 0).
    return detail::toGlm(body_->getVelocityInLocalPoint(detail::toBt(worldPoint) - body_->getCenterOfMassPosition()));
}

// ----- forces -----

void RigidBody::addForce(const glm::vec3& force, ForceMode mode) {
    if (!entry_ || isKinematic) return;
    const float m = std::max(mass, kMinimumMass);
    // Four modes become two sums, using the mass at the time of the call. At 2 kg, an Acceleration
    // of 3 adds 6 N and an Impulse of 3 adds 1.5 m/s.
    switch (mode) {
        case ForceMode::Force: pending_.force += force; break;
        case ForceMode::Acceleration: pending_.force += force * m; break;
        case ForceMode::Impulse: pending_.velocityChange += force / m; break;
        case ForceMode::VelocityChange: pending_.velocityChange += force; break;
    }
    pending_.any = true;
    body().activate(true);
}

void RigidBody::addForceAtPosition(const glm::vec3& force, const glm::vec3& worldPoint, ForceMode mode) {
    if (!entry_ || isKinematic) return;
    // Also wakes the body and sets pending_.any, so the torque part below need not.
    addForce(force, mode);
    const glm::vec3 arm = worldPoint - worldCenterOfMass();
    const glm::vec3 moment = glm::cross(arm, force);
    const float m = std::max(mass, kMinimumMass);
    // The mass turns an acceleration or velocity change into the force or impulse it stands for:
    // at 2 kg, a VelocityChange of 3 on a 0.5 m arm gives 3 N·m·s.
    switch (mode) {
        case ForceMode::Force: pending_.torque += moment; break;
        case ForceMode::Acceleration: pending_.torque += moment * m; break;
        case ForceMode::Impulse: pending_.angularImpulse += moment; break;
        case ForceMode::VelocityChange: pending_.angularImpulse += moment * m; break;
    }
}

void RigidBody::addTorque(const glm::vec3& torque, ForceMode mode) {
    if (!entry_ || isKinematic) return;
    // Each mode has its own sum: converting angular acceleration to torque takes the inertia in
    // world axes, not just a mass.
    switch (mode) {
        case ForceMode::Force: pending_.torque += torque; break;
        case ForceMode::Acceleration: pending_.angularAcceleration += torque; break;
        case ForceMode::Impulse: pending_.angularImpulse += torque; break;
        case ForceMode::VelocityChange: pending_.angularVelocityChange += torque; break;
    }
    pending_.any = true;
    body().activate(true);
}

// ----- sleep -----

void RigidBody::sleep() {
    if (isKinematic) return;
    btRigidBody& rb = body();
    rb.setLinearVelocity(btVector3(0, 0, 0));
    rb.setAngularVelocity(btVector3(0, 0, 0));
    rb.clearForces();
    // Otherwise forces asked for before this call would still act at the next step.
    pending_ = {};
    rb.setActivationState(ISLAND_SLEEPING);
}

void RigidBody::wakeUp() {
    if (isKinematic) return;
    body().activate(true);
}

bool RigidBody::isSleeping() const { return body_ && !isKinematic && body_->getActivationState() == ISLAND_SLEEPING; }

void RigidBody::describe(engine::ComponentType<RigidBody>& type) {
    // Fields are written directly, and body() reads them when it makes the Bullet body; the centre
    // of mass goes through its setter because it is stored as an override.
    type.field("mass", &RigidBody::mass)
        .field("drag", &RigidBody::drag)
        .field("angularDrag", &RigidBody::angularDrag)
        .field("useGravity", &RigidBody::useGravity)
        .field("isKinematic", &RigidBody::isKinematic)
        .property<glm::vec3>("centerOfMass", [](RigidBody& b, const glm::vec3& local) { b.setCenterOfMass(local); });
}

}  // namespace physics
