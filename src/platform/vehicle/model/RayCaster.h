#pragma once
// How the wheels find the ground. The model casts one ray per wheel and step through this
// interface, so the engine can filter by layer; `WorldRayCaster` is the default.

#include <btBulletCollisionCommon.h>

namespace vehicle {

struct RayHit {
    bool hit = false;
    btVector3 point{0, 0, 0};   ///< world (m)
    btVector3 normal{0, 1, 0};  ///< world, unit, facing the ray's start
    btScalar fraction = 1;      ///< 0 … 1 along the ray
    const btCollisionObject* object = nullptr;  ///< what was hit; its velocity is the ground's
    float friction = 1.0f;      ///< surface grip factor multiplying the tyre's friction (1 = dry road)
};

class RayCaster {
public:
    virtual ~RayCaster() = default;
    /// Closest hit on the segment from `from` to `to`, or `hit == false`.
    virtual RayHit castRay(const btVector3& from, const btVector3& to) = 0;
};

/// The wheels' caster: the closest hit among the objects that have contact response, except
/// `ignored` (the chassis), filtered by Bullet's collision group and mask before any shape is
/// tested. It walks the broadphase's trees along the ray itself and tests boxes (ground slabs,
/// kerbs, crates, compound children) with a slab test; other shapes (triangle meshes through
/// their BVH, hulls) with Bullet's single-object ray test. The same hits as `RayTestCaster`, at a
/// fraction of the cost on boxes (bench/vehicle: BM_WheelRay), except that a ray only grazing a
/// box's edge hits it (Bullet's convex cast misses it) and a ray starting inside a box never hits
/// that box.
class WorldRayCaster final : public RayCaster {
public:
    WorldRayCaster(const btCollisionWorld& world, const btCollisionObject* ignored,
                   int group = btBroadphaseProxy::DefaultFilter, int mask = btBroadphaseProxy::AllFilter)
        : world_(&world), ignored_(ignored), group_(group), mask_(mask) {}
    RayHit castRay(const btVector3& from, const btVector3& to) override;

private:
    const btCollisionWorld* world_;
    const btCollisionObject* ignored_;
    int group_;
    int mask_;
};

/// The same query through btCollisionWorld::rayTest (every convex shape by Bullet's GJK cast): the
/// reference the wheels' caster is measured and checked against.
class RayTestCaster final : public RayCaster {
public:
    RayTestCaster(const btCollisionWorld& world, const btCollisionObject* ignored,
                  int group = btBroadphaseProxy::DefaultFilter, int mask = btBroadphaseProxy::AllFilter)
        : world_(&world), ignored_(ignored), group_(group), mask_(mask) {}
    RayHit castRay(const btVector3& from, const btVector3& to) override;

private:
    const btCollisionWorld* world_;
    const btCollisionObject* ignored_;
    int group_;
    int mask_;
};

}  // namespace vehicle
