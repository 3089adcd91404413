#include "platform/physics/PhysicsWorld.h"

#include <algorithm>

#include "platform/physics/BulletMath.h"
#include "platform/physics/WorldImpl.h"

namespace physics {

namespace {

struct Attached {
    engine::Engine* engine = nullptr;
    std::uint64_t runId = 0;  ///< tells an engine from a later one at the same address
    std::unique_ptr<PhysicsWorld> world;
};

/// Worlds by engine; main thread only.
std::vector<Attached>& attachedWorlds() {
    static std::vector<Attached> worlds;
    return worlds;
}

}  // namespace

PhysicsWorld::PhysicsWorld(engine::Engine& engine) : impl_(std::make_unique<detail::World>(engine)) {}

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
    if (!(radius > 0.0f)) return {};
    btSphereShape sphere(radius);
    return impl_->overlap(sphere, btTransform(btQuaternion::getIdentity(), detail::toBt(center)), layerMask, triggers);
}

std::vector<Collider*> PhysicsWorld::overlapBox(const glm::vec3& center, const glm::vec3& halfExtents,
                                                const glm::quat& rotation, std::uint32_t layerMask,
                                                QueryTriggers triggers) const {
    if (glm::any(glm::lessThan(halfExtents, glm::vec3(0.0f)))) return {};
    btBoxShape box(detail::toBt(halfExtents));
    box.setMargin(std::min({box.getMargin(), halfExtents.x, halfExtents.y, halfExtents.z}));
    return impl_->overlap(box, btTransform(detail::toBt(glm::normalize(rotation)), detail::toBt(center)), layerMask,
                          triggers);
}

void PhysicsWorld::syncTransforms() { impl_->sync(false); }

btDiscreteDynamicsWorld& PhysicsWorld::bulletWorld() { return impl_->bulletWorld(); }

PhysicsWorld::Stats PhysicsWorld::stats() const { return impl_->stats(); }

PhysicsWorld* findWorld(const engine::Engine& engine) {
    for (auto& a : attachedWorlds()) {
        if (a.engine == &engine && a.runId == engine.runId()) return a.world.get();
    }
    return nullptr;
}

PhysicsWorld& attach(engine::Engine& engine) {
    if (PhysicsWorld* existing = findWorld(engine)) return *existing;
    auto& worlds = attachedWorlds();
    Attached entry;
    entry.engine = &engine;
    entry.runId = engine.runId();
    entry.world.reset(new PhysicsWorld(engine));
    PhysicsWorld& world = *entry.world;
    worlds.push_back(std::move(entry));
    engine.addStepHook([&world] { world.impl().step(); });
    engine.addEndOfFrameHook([&engine] {
        // The last end-of-frame call of a shut-down engine comes after every component was
        // destroyed: nothing refers to the world any more.
        if (!engine.isShutDown()) return;
        auto& list = attachedWorlds();
        std::erase_if(list, [&engine](const Attached& a) { return a.engine == &engine && a.runId == engine.runId(); });
    });
    return world;
}

}  // namespace physics
