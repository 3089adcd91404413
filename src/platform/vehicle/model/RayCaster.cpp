#include "platform/vehicle/model/RayCaster.h"

#include <cmath>
#include <limits>

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

namespace vehicle {

namespace {

/// Where the segment a → b (in the box's own frame) enters a box of half extents `half`: its
/// fraction along the segment and the outward normal of the face it enters by. A segment that
/// starts inside the box does not hit it (Bullet's convex cast from inside hits at once or not at
/// all, depending on the box): a wheel whose mount is in a box stands on what is below it, rather
/// than being pushed out at full compression.
bool rayBox(const btVector3& a, const btVector3& b, const btVector3& half, btScalar& fraction, btVector3& normal) {
    const btVector3 d = b - a;
    btScalar enter = -std::numeric_limits<btScalar>::infinity();
    btScalar leave = std::numeric_limits<btScalar>::infinity();
    int enterAxis = -1;
    btScalar enterSign = 1;
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(d[i]) < btScalar(1e-12)) {
            if (a[i] < -half[i] || a[i] > half[i]) return false;  // parallel to this slab, outside it
            continue;
        }
        btScalar near = (-half[i] - a[i]) / d[i];
        btScalar far = (half[i] - a[i]) / d[i];
        btScalar sign = -1;  // entering through the face on the negative side
        if (near > far) {
            std::swap(near, far);
            sign = 1;
        }
        if (near > enter) {
            enter = near;
            enterAxis = i;
            enterSign = sign;
        }
        leave = std::min(leave, far);
    }
    if (enterAxis < 0 || enter < 0 || enter > leave || enter > 1) return false;
    fraction = enter;
    normal = btVector3(0, 0, 0);
    normal[enterAxis] = enterSign;
    return true;
}

/// Bullet's broadphase walks its trees along the ray and hands over every object whose bounds the
/// ray crosses; this keeps the closest hit on those the wheel may stand on. Boxes (the ground
/// slabs, kerbs, crates) are hit by a slab test in the box's frame; everything else (the road
/// meshes' BVH, hulls) goes through Bullet's own single-object ray test.
struct WheelRay final : btBroadphaseRayCallback {
    WheelRay(const btVector3& rayFrom, const btVector3& rayTo, const btCollisionObject* skip, int filterGroup, int filterMask)
        : from(rayFrom), to(rayTo), ignored(skip), group(filterGroup), mask(filterMask), closest(rayFrom, rayTo) {
        // The default sub-simplex cast misses large convex shapes now and then; GJK does not.
        closest.m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
        btVector3 direction = to - from;
        const btScalar length = direction.length();
        if (length > SIMD_EPSILON) direction /= length;
        for (int i = 0; i < 3; ++i) m_rayDirectionInverse[i] = direction[i] == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : 1 / direction[i];
        m_signs[0] = m_rayDirectionInverse[0] < 0;
        m_signs[1] = m_rayDirectionInverse[1] < 0;
        m_signs[2] = m_rayDirectionInverse[2] < 0;
        m_lambda_max = length;
        fromFrame.setIdentity();
        fromFrame.setOrigin(from);
        toFrame.setIdentity();
        toFrame.setOrigin(to);
    }

    bool process(const btBroadphaseProxy* proxy) override {
        if (hit.hit && hit.fraction <= 0) return false;  // nothing comes closer
        auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (object == ignored || !object->hasContactResponse()) return true;
        if ((proxy->m_collisionFilterGroup & mask) == 0 || (group & proxy->m_collisionFilterMask) == 0) return true;
        testShape(object, object->getCollisionShape(), object->getWorldTransform());
        return true;
    }

    void testShape(btCollisionObject* object, const btCollisionShape* shape, const btTransform& frame) {
        if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
            const auto* box = static_cast<const btBoxShape*>(shape);
            const btTransform inverse = frame.inverse();
            btScalar fraction = 1;
            btVector3 normal;
            if (rayBox(inverse * from, inverse * to, box->getHalfExtentsWithMargin(), fraction, normal) &&
                (!hit.hit || fraction < hit.fraction)) {
                hit.hit = true;
                hit.fraction = fraction;
                hit.point = from.lerp(to, fraction);
                hit.normal = frame.getBasis() * normal;
                hit.object = object;
            }
            return;
        }
        if (shape->getShapeType() == COMPOUND_SHAPE_PROXYTYPE) {
            const auto* compound = static_cast<const btCompoundShape*>(shape);
            for (int i = 0; i < compound->getNumChildShapes(); ++i) {
                testShape(object, compound->getChildShape(i), frame * compound->getChildTransform(i));
            }
            return;
        }
        // Only a hit nearer than the nearest so far is taken (and the mesh walk stops short of it).
        closest.m_closestHitFraction = hit.hit ? hit.fraction : btScalar(1);
        closest.m_collisionObject = nullptr;
        btCollisionWorld::rayTestSingle(fromFrame, toFrame, object, shape, frame, closest);
        if (closest.hasHit()) {
            hit.hit = true;
            hit.fraction = closest.m_closestHitFraction;
            hit.point = closest.m_hitPointWorld;
            hit.normal = closest.m_hitNormalWorld.safeNormalize();
            hit.object = object;
        }
    }

    btVector3 from, to;
    btTransform fromFrame, toFrame;
    const btCollisionObject* ignored;
    int group, mask;
    btCollisionWorld::ClosestRayResultCallback closest;  ///< Bullet's single-object tests report here
    RayHit hit;
};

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

RayHit RayTestCaster::castRay(const btVector3& from, const btVector3& to) {
    ClosestExcept callback(from, to, ignored_);
    callback.m_collisionFilterGroup = group_;
    callback.m_collisionFilterMask = mask_;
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

RayHit WorldRayCaster::castRay(const btVector3& from, const btVector3& to) {
    WheelRay ray(from, to, ignored_, group_, mask_);
    // The broadphase's ray walk changes nothing in the world; Bullet's own const rayTest makes
    // the same call.
    const_cast<btBroadphaseInterface*>(world_->getBroadphase())->rayTest(from, to, ray);
    return ray.hit;
}

}  // namespace vehicle
