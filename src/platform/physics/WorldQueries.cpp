/*
 * Answers ray casts and overlap tests by running Bullet queries over two worlds, world_ and, when
 * the caller asks for triggers, triggers_. Each query wraps a Bullet callback whose needsCollision
 * hands the choice of objects to QueryFilter, then passes that one callback to both worlds so
 * their results combine. Bullet objects and part indices are turned into colliders at the end
 * through World::colliderOf. Rays go through makeRay first, which rejects unusable input before
 * Bullet sees it.
 */
#include <algorithm>
#include <cmath>

#include "platform/engine/Entity.h"
#include "platform/physics/BulletMath.h"
#include "platform/physics/WorldImpl.h"

namespace physics::detail {

namespace {

/// Rays longer than this (m) are cut to it: far enough for any level, near enough for floats.
constexpr float kMaxRayLength = 1e5f;

/// Which objects a query looks at: layers by the query's mask (not the collision matrix),
/// triggers only when asked.
struct QueryFilter {
    std::uint32_t layerMask = kAllLayers;
    bool hitTriggers = false;

    // Replaces Bullet's own group and mask comparison, so what an object is set to collide with
    // plays no role. With layerMask 0b0100, an object in group 0b0010 is refused at once.
    bool accepts(const btBroadphaseProxy* proxy) const {
        if ((static_cast<std::uint32_t>(proxy->m_collisionFilterGroup) & layerMask) == 0) return false;
        const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (!hitTriggers && (object->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE) != 0)
            return false;
        // An object without a record can't be traced back to a collider, so it is left out before
        // any exact test.
        return World::recordOf(object) != nullptr;
    }
};

/// The part of a hit object: a compound child index or a triangle index.
int partOf(const btCollisionWorld::LocalRayResult& r) {
    // Bullet gives no shape info for a shape without parts; -1 then stands for "the object as a
    // whole".
    return r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
}

struct Ray {
    btVector3 from, to;
    float length = 0.0f;
};

// Builds the segment Bullet needs from a direction of any length. Hit fractions run from 0 to 1
// along it, so fraction * length is a distance: direction (0, 0, 2) with maxDistance 50 ends 50
// along z, and fraction 0.2 is 10 away.
std::optional<Ray> makeRay(const glm::vec3& origin, const glm::vec3& direction, float maxDistance) {
    const float norm = glm::length(direction);
    // Written as !(x > 0) so that NaN is refused along with zero and negative values; a zero norm
    // would otherwise divide by zero below.
    if (!(norm > 0.0f) || !(maxDistance > 0.0f) || !std::isfinite(norm)) return std::nullopt;
    Ray ray;
    // An infinite maxDistance is allowed and becomes kMaxRayLength here, which keeps the end point
    // finite.
    ray.length = std::min(maxDistance, kMaxRayLength);
    ray.from = toBt(origin);
    ray.to = toBt(origin + direction / norm * ray.length);
    return ray;
}

// Gives nullopt when the part has no collider entry, so callers must be ready to lose a hit that
// Bullet did report.
std::optional<RaycastHit> makeHit(const btCollisionObject* object, int part, const btVector3& point,
                                  const btVector3& normal, float distance) {
    ColliderEntry* e = World::colliderOf(object, part);
    if (!e) return std::nullopt;
    RaycastHit hit;
    hit.point = toGlm(point);
    // A near-zero normal is passed on as it is, since normalising it would divide by almost
    // nothing.
    hit.normal = toGlm(normal.fuzzyZero() ? normal : normal.normalized());
    hit.distance = distance;
    hit.collider = e->collider;
    hit.entity = &e->collider->entity();
    // Stays null for a collider entry that has no body.
    hit.rigidBody = e->body ? e->body->component : nullptr;
    return hit;
}

}  // namespace

std::optional<RaycastHit> World::raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                                         std::uint32_t layerMask, QueryTriggers triggers) const {
    struct Closest final : btCollisionWorld::ClosestRayResultCallback {
        using ClosestRayResultCallback::ClosestRayResultCallback;
        QueryFilter filter;
        int part = -1;
        bool needsCollision(btBroadphaseProxy* proxy) const override { return filter.accepts(proxy); }
        // The base class keeps the object, point and normal but not the part, so it is noted here.
        // Bullet reports a hit only if it is nearer than the last one, so the final value belongs
        // to the closest hit.
        btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
            part = partOf(r);
            return ClosestRayResultCallback::addSingleResult(r, normalInWorldSpace);
        }
    };
    const auto ray = makeRay(origin, direction, maxDistance);
    if (!ray) return std::nullopt;
    Closest callback(ray->from, ray->to);
    callback.filter = {layerMask, triggers == QueryTriggers::Collide};
    world_.rayTest(ray->from, ray->to, callback);
    // The callback still holds the closest fraction from the first world: after a solid hit at
    // 0.3, a trigger at 0.5 is dropped and one at 0.1 takes its place.
    if (callback.filter.hitTriggers) triggers_.rayTest(ray->from, ray->to, callback);  // only nearer hits count
    if (!callback.hasHit()) return std::nullopt;
    return makeHit(callback.m_collisionObject, callback.part, callback.m_hitPointWorld, callback.m_hitNormalWorld,
                   callback.m_closestHitFraction * ray->length);
}

std::vector<RaycastHit> World::raycastAll(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                                          std::uint32_t layerMask, QueryTriggers triggers) const {
    struct Every final : btCollisionWorld::RayResultCallback {
        struct Found {
            const btCollisionObject* object;
            int part;
            float fraction;
            btVector3 normal;
        };
        QueryFilter filter;
        std::vector<Found> found;
        bool needsCollision(btBroadphaseProxy* proxy) const override { return filter.accepts(proxy); }
        btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
            // Bullet may give the normal in the object's own space; the object's rotation then
            // brings it into world space.
            const btVector3 normal = normalInWorldSpace
                                         ? r.m_hitNormalLocal
                                         : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
            found.push_back({r.m_collisionObject, partOf(r), r.m_hitFraction, normal});
            m_collisionObject = r.m_collisionObject;
            // Returning the fraction unchanged keeps the ray at full length. Returning the hit's
            // own fraction would shorten it and hide whatever lies behind.
            return m_closestHitFraction;  // keep looking
        }
    };
    std::vector<RaycastHit> hits;
    const auto ray = makeRay(origin, direction, maxDistance);
    if (!ray) return hits;
    Every callback;
    callback.filter = {layerMask, triggers == QueryTriggers::Collide};
    world_.rayTest(ray->from, ray->to, callback);
    if (callback.filter.hitTriggers) triggers_.rayTest(ray->from, ray->to, callback);
    // Bullet's reporting order is not by distance, and trigger hits come after the others. The
    // loop below keeps a collider's first hit, so it relies on this sort to make that the nearest.
    std::sort(callback.found.begin(), callback.found.end(),
              [](const auto& x, const auto& y) { return x.fraction < y.fraction; });
    for (const auto& f : callback.found) {
        const btVector3 point = ray->from.lerp(ray->to, f.fraction);
        auto hit = makeHit(f.object, f.part, point, f.normal, f.fraction * ray->length);
        if (!hit) continue;
        // A mesh is crossed at many triangles; report each collider once, where the ray meets it first.
        const bool seen =
            std::any_of(hits.begin(), hits.end(), [&](const RaycastHit& h) { return h.collider == hit->collider; });
        if (!seen) hits.push_back(*hit);
    }
    return hits;
}

// Tests with a temporary object that is never added to a world. It only borrows `shape`, which
// must live until the call returns.
std::vector<Collider*> World::overlap(btCollisionShape& shape, const btTransform& at, std::uint32_t layerMask,
                                      QueryTriggers triggers) {
    struct Touching final : btCollisionWorld::ContactResultCallback {
        QueryFilter filter;
        const btCollisionObject* probe = nullptr;
        std::vector<Collider*> found;
        bool needsCollision(btBroadphaseProxy* proxy) const override { return filter.accepts(proxy); }
        btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                                 const btCollisionObjectWrapper* w1, int, int index1) override {
            // Bullet can report points where the shapes are close but still apart; only a distance
            // of zero or less counts as touching.
            if (cp.getDistance() > 0) return 0;
            // The probe may arrive on either side, so the other side is looked up, with the index
            // that belongs to it.
            const bool probeFirst = w0->getCollisionObject() == probe;
            ColliderEntry* e = probeFirst ? colliderOf(w1->getCollisionObject(), index1)
                                          : colliderOf(w0->getCollisionObject(), index0);
            // One pair of objects can yield several contact points, yet its collider is listed
            // once.
            if (e && std::find(found.begin(), found.end(), e->collider) == found.end()) found.push_back(e->collider);
            return 0;
        }
    };
    btCollisionObject probe;
    probe.setCollisionShape(&shape);
    probe.setWorldTransform(at);
    Touching callback;
    callback.filter = {layerMask, triggers == QueryTriggers::Collide};
    callback.probe = &probe;
    world_.contactTest(&probe, callback);
    if (callback.filter.hitTriggers) triggers_.contactTest(&probe, callback);
    return callback.found;
}

}  // namespace physics::detail
