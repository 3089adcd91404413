/*
 * Forwards the public physics interface to the detail::World behind impl_, converting between glm
 * and Bullet types on the way. The overlap queries build a temporary Bullet shape on the stack and
 * test it against that world. attach() makes the world once per engine, hands it to the engine as
 * a service and hooks its step; findWorld() looks up the same service and creates nothing.
 */
#include "platform/physics/PhysicsWorld.h"

#include <algorithm>

#include "platform/physics/BulletMath.h"
#include "platform/physics/WorldImpl.h"

namespace physics {

PhysicsWorld::PhysicsWorld(engine::Engine& engine) : impl_(std::make_unique<detail::World>(engine)) {}

// Defaulted here because unique_ptr needs the complete detail::World to delete it, and the header
// only declares it.
PhysicsWorld::~PhysicsWorld() = default;

engine::Engine& PhysicsWorld::engine() const { return impl_->engine(); }

glm::vec3 PhysicsWorld::gravity() const { return detail::toGlm(impl_->gravity()); }

void PhysicsWorld::setGravity(const glm::vec3& metresPerSecondSquared) {
    impl_->setGravity(detail::toBt(metresPerSecondSquared));
}

std::optional<RaycastHit> PhysicsWorld::raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                                                std::uint32_t layerMask, QueryTriggers triggers) const {
    return impl_->raycast(origin, direction, maxDistance, layerMask, triggers);
}

std::vector<RaycastHit> PhysicsWorld::raycastAll(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                                                 std::uint32_t layerMask, QueryTriggers triggers) const {
    return impl_->raycastAll(origin, direction, maxDistance, layerMask, triggers);
}

std::vector<Collider*> PhysicsWorld::overlapSphere(const glm::vec3& center, float radius, std::uint32_t layerMask,
                                                   QueryTriggers triggers) const {
    // Negated so that a NaN radius returns empty too, along with zero and negative ones.
    if (!(radius > 0.0f)) return {};
    btSphereShape sphere(radius);
    return impl_->overlap(sphere, btTransform(btQuaternion::getIdentity(), detail::toBt(center)), layerMask, triggers);
}

std::vector<Collider*> PhysicsWorld::overlapBox(const glm::vec3& center, const glm::vec3& halfExtents,
                                                const glm::quat& rotation, std::uint32_t layerMask,
                                                QueryTriggers triggers) const {
    if (glm::any(glm::lessThan(halfExtents, glm::vec3(0.0f)))) return {};
    btBoxShape box(detail::toBt(halfExtents));
    // Bullet keeps a box's margin inside its faces, so a margin above the thinnest half extent
    // would leave a core of negative size.
    box.setMargin(std::min({box.getMargin(), halfExtents.x, halfExtents.y, halfExtents.z}));
    return impl_->overlap(box, btTransform(detail::toBt(glm::normalize(rotation)), detail::toBt(center)), layerMask,
                          triggers);
}

void PhysicsWorld::syncTransforms() { impl_->sync(false); }

btDiscreteDynamicsWorld& PhysicsWorld::bulletWorld() { return impl_->bulletWorld(); }

PhysicsWorld::Stats PhysicsWorld::stats() const { return impl_->stats(); }

PhysicsWorld* findWorld(const engine::Engine& engine) { return engine.service<PhysicsWorld>(); }

PhysicsWorld& attach(engine::Engine& engine) {
    if (PhysicsWorld* existing = findWorld(engine)) return *existing;
    // The engine holds the world as one of its services and releases it when it shuts down,
    // after every collider and body is gone and the step hooks are dropped.
    std::shared_ptr<PhysicsWorld> world(new PhysicsWorld(engine));
    // Taken before the move below empties `world`; the engine's pointer then keeps the object
    // alive for the hook's reference.
    PhysicsWorld& raw = *world;
    engine.provide(std::move(world));
    engine.addStepHook([&raw] { raw.impl().step(); });
    return raw;
}

}  // namespace physics
