/*
 * Forwards a collider's enabling, disabling and setting changes to its engine's physics world.
 * While entry_ is set, setters also notify that world; otherwise they only store the field.
 */
#include "platform/physics/Collider.h"

#include "platform/engine/ComponentRegistry.h"
#include "platform/physics/WorldImpl.h"

namespace physics {

Collider::~Collider() = default;

void Collider::onEnable() { detail::worldOf(engine()).addCollider(*this); }

void Collider::onDisable() {
    if (!entry_) return;
    if (PhysicsWorld* world = findWorld(engine())) world->impl().removeCollider(*this);
}

void Collider::setTrigger(bool trigger) {
    // An unchanged value returns early, because a rebuild would end the collider's current pairs.
    if (isTrigger == trigger) return;
    isTrigger = trigger;
    shapeChanged();
}

void Collider::setFriction(float value) {
    friction = value;
    // Friction and bounciness are reported as a material change, apart from the shape change that
    // setTrigger and refresh() report.
    if (PhysicsWorld* world = entry_ ? findWorld(engine()) : nullptr) world->impl().colliderMaterialChanged(*this);
}

void Collider::setBounciness(float value) {
    bounciness = value;
    if (PhysicsWorld* world = entry_ ? findWorld(engine()) : nullptr) world->impl().colliderMaterialChanged(*this);
}

void Collider::refresh() { shapeChanged(); }

void Collider::shapeChanged() {
    if (PhysicsWorld* world = entry_ ? findWorld(engine()) : nullptr) world->impl().colliderShapeChanged(*this);
}

// Null both for an unregistered collider and for a registered one without a body.
RigidBody* Collider::attachedRigidBody() const { return entry_ && entry_->body ? entry_->body->component : nullptr; }

void Collider::describe(engine::ComponentType<Collider>& type) {
    type.field("isTrigger", &Collider::isTrigger)
        .field("friction", &Collider::friction)
        .field("bounciness", &Collider::bounciness)
        .enabledProperty();
}

}  // namespace physics
