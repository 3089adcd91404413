#include "platform/vehicle/model/RayCaster.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

namespace vehicle {

namespace {

struct ClosestExcept final : btCollisionWorld::ClosestRayResultCallback {
    ClosestExcept(const btVector3& from, const btVector3& to, const btCollisionObject* skip)
        : ClosestRayResultCallback(from, to), ignored(skip) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (object == ignored || !object->hasContactResponse()) return false;
        return ClosestRayResultCallback::needsCollision(proxy);
    }
    const btCollisionObject* ignored;
};

}  // namespace

RayHit WorldRayCaster::castRay(const btVector3& from, const btVector3& to) {
    ClosestExcept callback(from, to, ignored_);
    callback.m_collisionFilterGroup = group_;
    callback.m_collisionFilterMask = mask_;
    // The default sub-simplex cast misses large boxes (a ground slab) now and then; GJK does not.
    callback.m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    world_->rayTest(from, to, callback);
    RayHit hit;
    if (!callback.hasHit()) return hit;
    hit.hit = true;
    hit.point = callback.m_hitPointWorld;
    hit.normal = callback.m_hitNormalWorld.safeNormalize();
    hit.fraction = callback.m_closestHitFraction;
    hit.object = callback.m_collisionObject;
    return hit;
}

}  // namespace vehicle
