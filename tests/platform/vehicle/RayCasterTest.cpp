// The wheels' ray caster against Bullet's own btCollisionWorld::rayTest: the same hits (object,
// place, normal) on the shapes a wheel meets — rotated boxes and slabs, boxes in a compound, a
// triangle mesh, a sphere — for a few thousand rays in every direction, and the same objects left
// out (the car's own chassis, a layer the mask leaves out, an object without contact response).

#include <memory>
#include <random>
#include <vector>

#include <btBulletCollisionCommon.h>
#include <gtest/gtest.h>

#include "platform/vehicle/model/RayCaster.h"

namespace {

using vehicle::RayHit;
using vehicle::RayTestCaster;
using vehicle::WorldRayCaster;

constexpr int kCarGroup = 1 << 3;  ///< a layer the wheels' mask leaves out

btTransform frame(const btVector3& origin, const btVector3& axis = {0, 1, 0}, btScalar angle = 0) {
    return btTransform(btQuaternion(axis.normalized(), angle), origin);
}

class Shapes : public ::testing::Test {
protected:
    void SetUp() override {
        // A slab for the ground, tilted a little; crates and a kerb turned about every axis.
        add(std::make_unique<btBoxShape>(btVector3(60, 0.5f, 60)), frame({0, -0.5f, 0}, {1, 0, 0.3f}, 0.05f));
        add(std::make_unique<btBoxShape>(btVector3(1, 1, 1)), frame({4, 1, 3}, {0, 1, 0}, 0.7f));
        add(std::make_unique<btBoxShape>(btVector3(0.5f, 0.8f, 2)), frame({-5, 1.5f, -2}, {1, 2, 3}, 1.1f));
        add(std::make_unique<btBoxShape>(btVector3(8, 0.15f, 0.3f)), frame({0, 0.1f, -8}, {0, 0, 1}, 0.02f));
        // A crate of two boxes (a prop's body), turned.
        auto compound = std::make_unique<btCompoundShape>();
        compound->addChildShape(frame({0, 0.5f, 0}), parts_.emplace_back(std::make_unique<btBoxShape>(btVector3(1.5f, 0.5f, 1))).get());
        compound->addChildShape(frame({0.5f, 1.4f, 0}, {0, 1, 0}, 0.4f),
                                parts_.emplace_back(std::make_unique<btBoxShape>(btVector3(0.6f, 0.4f, 0.6f))).get());
        add(std::move(compound), frame({-6, 0, 6}, {0, 1, 0}, -0.5f));
        // A ramp of triangles (a road mesh) and a ball.
        mesh_ = std::make_unique<btTriangleMesh>();
        for (int i = 0; i < 6; ++i) {
            const btScalar z0 = 10 + 2.0f * i, z1 = z0 + 2;
            const btScalar y0 = 0.2f * i, y1 = y0 + 0.2f;
            mesh_->addTriangle({-4, y0, z0}, {4, y0, z0}, {4, y1, z1});
            mesh_->addTriangle({-4, y0, z0}, {4, y1, z1}, {-4, y1, z1});
        }
        add(std::make_unique<btBvhTriangleMeshShape>(mesh_.get(), true), frame({0, 0, 0}));
        add(std::make_unique<btSphereShape>(0.8f), frame({6, 0.8f, -4}));
    }
    void TearDown() override {
        for (auto& object : objects_) world_.removeCollisionObject(object.get());
    }
    btCollisionObject* add(std::unique_ptr<btCollisionShape> shape, const btTransform& placement, int group = 1,
                           int flags = 0) {
        auto object = std::make_unique<btCollisionObject>();
        object->setCollisionShape(shape.get());
        object->setWorldTransform(placement);
        object->setCollisionFlags(object->getCollisionFlags() | flags);
        world_.addCollisionObject(object.get(), group, btBroadphaseProxy::AllFilter);
        shapes_.push_back(std::move(shape));
        objects_.push_back(std::move(object));
        return objects_.back().get();
    }
    /// Whether a point lies inside any shape. Rays starting there are left out of the comparison:
    /// Bullet's convex cast from inside a box hits it at once or not at all, depending on the box
    /// and the ray; the wheels' caster never hits a box its ray starts in (below).
    bool insideAny(const btVector3& p) {
        for (const auto& object : objects_) {
            if (touches(object.get(), p)) return true;
        }
        return false;
    }
    /// Whether Bullet's contact test finds a 2 cm ball at `p` touching the object.
    bool touches(const btCollisionObject* object, const btVector3& p) {
        struct Touch : btCollisionWorld::ContactResultCallback {
            bool touching = false;
            btScalar addSingleResult(btManifoldPoint&, const btCollisionObjectWrapper*, int, int, const btCollisionObjectWrapper*, int,
                                     int) override {
                touching = true;
                return 0;
            }
        };
        btSphereShape point(0.02f);
        btCollisionObject probe;
        probe.setCollisionShape(&point);
        probe.setWorldTransform(frame(p));
        Touch touch;
        world_.contactPairTest(&probe, const_cast<btCollisionObject*>(object), touch);
        return touch.touching;
    }

    btDefaultCollisionConfiguration config_;
    btCollisionDispatcher dispatcher_{&config_};
    btDbvtBroadphase broadphase_;
    btCollisionWorld world_{&dispatcher_, &broadphase_, &config_};
    std::vector<std::unique_ptr<btCollisionShape>> shapes_;
    std::vector<std::unique_ptr<btCollisionShape>> parts_;
    std::vector<std::unique_ptr<btCollisionObject>> objects_;
    std::unique_ptr<btTriangleMesh> mesh_;
};

}  // namespace

TEST_F(Shapes, TheWheelsCasterHitsWhatBulletsRayTestHits) {
    world_.updateAabbs();
    WorldRayCaster wheels(world_, nullptr);
    RayTestCaster reference(world_, nullptr);
    std::mt19937 random(7);
    std::uniform_real_distribution<float> across(-12, 18), height(-1, 4), reach(-6, 6);
    int compared = 0, hits = 0, grazes = 0, edges = 0;
    for (int i = 0; i < 4000; ++i) {
        const btVector3 from(across(random), height(random), across(random));
        // Mostly down, as a wheel's; every other one in any direction, a few parallel to an axis.
        btVector3 to = from + (i % 2 == 0 ? btVector3(0.3f * reach(random), -1.5f + 0.1f * reach(random), 0.3f * reach(random))
                                          : btVector3(reach(random), reach(random), reach(random)));
        if (i % 50 == 0) to = from + btVector3(0, 0, reach(random));
        if (insideAny(from)) continue;
        ++compared;
        const RayHit a = wheels.castRay(from, to);
        const RayHit b = reference.castRay(from, to);
        const btVector3 along = (to - from).normalized();
        // Bullet's convex cast misses a ray that only grazes a box's edge or corner: where the two
        // differ, the wheels' caster must be the one that hits, nearer, and Bullet's own contact
        // test must find the object just past the point it reports.
        if (a.hit != b.hit || (a.hit && a.fraction < b.fraction - 2e-3f)) {
            ++grazes;
            ASSERT_TRUE(a.hit) << "ray " << i << " missed what Bullet's ray test hits";
            EXPECT_TRUE(touches(a.object, a.point + along * 0.004f)) << "ray " << i << " hit nothing there";
            continue;
        }
        ASSERT_EQ(a.hit, b.hit) << "ray " << i;
        if (!a.hit) continue;
        ++hits;
        EXPECT_EQ(a.object, b.object) << "ray " << i;
        EXPECT_NEAR(a.fraction, b.fraction, 2e-3f) << "ray " << i;
        EXPECT_LT((a.point - b.point).length(), 0.02f) << "ray " << i;
        // At an edge or a corner either face is right, and which one wins a tie depends on the
        // last bit of the arithmetic (it differs between compilers): both must face the ray.
        if (a.normal.dot(b.normal) <= 0.99f) ++edges;
        EXPECT_LT(a.normal.dot(along), 0.0f) << "ray " << i;  // facing the ray's start
        EXPECT_LT(b.normal.dot(along), 1e-3f) << "ray " << i;
    }
    EXPECT_LT(edges, hits / 100);
    EXPECT_LT(grazes, compared / 100);
    EXPECT_GT(compared, 3000);
    EXPECT_GT(hits, 800);
}

// A wheel's mount inside a box (a car driven into a crate): the ray does not hit the box it starts
// in (as Bullet's convex cast does not, for this crate) but what is below it, and the wheel finds
// the ground rather than a full compression's push.
TEST_F(Shapes, ARayFromInsideABoxHitsWhatIsBelowIt) {
    world_.updateAabbs();
    WorldRayCaster wheels(world_, nullptr);
    RayTestCaster reference(world_, nullptr);
    for (float y : {1.8f, 1.0f, 0.3f}) {
        const RayHit hit = wheels.castRay({4, y, 3}, {4, y - 2.5f, 3});
        ASSERT_TRUE(hit.hit) << y;
        EXPECT_EQ(hit.object, objects_[0].get()) << y;  // the slab, not the crate at (4, 1, 3)
        EXPECT_NEAR(hit.fraction, reference.castRay({4, y, 3}, {4, y - 2.5f, 3}).fraction, 2e-3f) << y;
    }
}

// What the wheels never stand on: the car's own chassis (`ignored`), another car's body (a layer
// the mask leaves out) and an object without contact response (a trigger). A plate of each over
// the ground slab: the ray goes through it to the slab.
TEST_F(Shapes, IgnoredMaskedAndNonRespondingObjectsAreSeenThrough) {
    btCollisionObject* own = add(std::make_unique<btBoxShape>(btVector3(1, 0.1f, 1)), frame({20, 1, 20}));
    btCollisionObject* otherCar = add(std::make_unique<btBoxShape>(btVector3(1, 0.1f, 1)), frame({24, 1, 20}), kCarGroup);
    btCollisionObject* trigger = add(std::make_unique<btBoxShape>(btVector3(1, 0.1f, 1)), frame({28, 1, 20}), 1,
                                     btCollisionObject::CF_NO_CONTACT_RESPONSE);
    world_.updateAabbs();
    const int mask = btBroadphaseProxy::AllFilter & ~kCarGroup;
    WorldRayCaster wheels(world_, own, 1, mask);
    RayTestCaster reference(world_, own, 1, mask);
    for (btCollisionObject* through : {own, otherCar, trigger}) {
        const btVector3 over = through->getWorldTransform().getOrigin() + btVector3(0, 1, 0);
        for (vehicle::RayCaster* caster : {static_cast<vehicle::RayCaster*>(&wheels), static_cast<vehicle::RayCaster*>(&reference)}) {
            const RayHit hit = caster->castRay(over, over - btVector3(0, 4, 0));
            ASSERT_TRUE(hit.hit);
            EXPECT_EQ(hit.object, objects_[0].get()) << "stood on what it must not";
        }
    }
    // Without the mask, the other car's body is hit, as Bullet's ray test hits it.
    WorldRayCaster unmasked(world_, own);
    const btVector3 over = otherCar->getWorldTransform().getOrigin() + btVector3(0, 1, 0);
    EXPECT_EQ(unmasked.castRay(over, over - btVector3(0, 4, 0)).object, otherCar);
}
