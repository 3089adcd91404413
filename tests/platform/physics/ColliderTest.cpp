// Collider shapes: scale, setters, meshes, height fields, bad settings, and how colliders join
// and leave bodies.

#include <algorithm>
#include <cmath>
#include <functional>

#include "PhysicsFixture.h"

using physics::BoxCollider;
using physics::HeightFieldCollider;
using physics::MeshCollider;
using physics::RigidBody;
using physics::SphereCollider;

namespace {

/// The eight corners of a cube of edge 1 centred on the origin, and its twelve triangles.
std::vector<glm::vec3> cubeVertices() {
    std::vector<glm::vec3> v;
    // Bit 0 of i picks the x side, bit 1 the y side and bit 2 the z side, so corner 5 (binary 101)
    // is (0.5, −0.5, 0.5). The index list below relies on this numbering.
    for (int i = 0; i < 8; ++i) v.push_back({i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f});
    return v;
}
// Six indices make one face, as two triangles sharing a diagonal. The first six use corners 0 to
// 3, which have bit 2 clear: the face at z = −0.5.
std::vector<int> cubeIndices() {
    return {0, 1, 3, 0, 3, 2, 4, 6, 7, 4, 7, 5, 0, 4, 5, 0, 5, 1, 2, 3, 7, 2, 7, 6, 0, 2, 6, 0, 6, 4, 1, 5, 7, 1, 7, 3};
}

}  // namespace

using ColliderTest = PhysicsTest;

// Rays measure the built shapes from outside, so the test checks what the physics world holds and
// not just the component's fields.
TEST_F(ColliderTest, EntityScaleAppliesToShapesAndTheirCentres) {
    engine::Entity* parent = entity("Parent", {0, 0, 0});
    parent->transform().setLocalScale({2, 1, 1});
    engine::Entity* box = entity("Box", {0, 0, 0}, &parent->transform());
    auto* collider = box->addComponent<BoxCollider>();
    collider->center = {1, 0, 0};  // local units: 2 m along x under the parent's scale
    engine::Entity* ball = entity("Ball", {0, 0, 10});
    ball->transform().setLocalScale({1, 3, 1});
    ball->addComponent<SphereCollider>();
    steps(1);

    // The parent's factor 2 acts on the offset and the size alike: the centre goes from 1 to 2 and
    // the half width from 0.5 to 1, which puts the faces at x = 1 and x = 3.
    EXPECT_NEAR(mustHit(world().raycast({-10, 0, 0}, {1, 0, 0})).point.x, 1.0f, 1e-3f)
        << "2 m wide box centred at x = 2";
    EXPECT_NEAR(mustHit(world().raycast({10, 0, 0}, {-1, 0, 0})).point.x, 3.0f, 1e-3f);
    // The ray runs along x, where the ball's own factor is 1. The hit at −1.5 is radius 0.5 times
    // the y factor 3; scaling each axis by itself would give −0.5.
    EXPECT_NEAR(mustHit(world().raycast({-10, 0, 10}, {1, 0, 0})).point.x, -1.5f, 1e-3f)
        << "a sphere takes the largest factor";

    // Only the transform changes here, with no call on the collider. At scale 1 the near face is
    // at 1 − 0.5 = 0.5.
    parent->transform().setLocalScale({1, 1, 1});
    steps(1);
    EXPECT_NEAR(mustHit(world().raycast({-10, 0, 0}, {1, 0, 0})).point.x, 0.5f, 1e-3f)
        << "rescaling rebuilds the shape";
}

TEST_F(ColliderTest, SettersRebuildALiveCollider) {
    engine::Entity* box = staticBox("Box", {0, 0, 0}, {1, 1, 1});
    auto* collider = box->getComponent<BoxCollider>();
    steps(1);
    collider->setSize({4, 1, 1});
    collider->setCenter({0, 0, 1});
    // The world still holds the old unit box, which reaches z = 0.5, so a ray at z = 1 passes it.
    // Code that queries right after a setter sees the old shape.
    EXPECT_FALSE(world().raycast({-10, 0, 1}, {1, 0, 0})) << "not until the next step";
    steps(1);
    EXPECT_NEAR(mustHit(world().raycast({-10, 0, 1}, {1, 0, 0})).point.x, -2.0f, 1e-3f);
    EXPECT_FALSE(world().raycast({-10, 0, -0.6f}, {1, 0, 0}));

    // Fields written directly take effect on refresh().
    collider->size = {1, 1, 1};
    // The centre set earlier still holds, so the same ray at z = 1 meets the box, now at half of
    // the new size 1.
    collider->refresh();
    steps(1);
    EXPECT_NEAR(mustHit(world().raycast({-10, 0, 1}, {1, 0, 0})).point.x, -0.5f, 1e-3f);
}

TEST_F(ColliderTest, TriangleMeshIsStaticGroundAndAConvexHullRestsOnItLikeABox) {
    engine::Entity* floor = entity("Floor", {0, 0, 0});
    // Both triangles wind so that their right-hand normal points up, towards the falling die: for
    // 0, 2, 1 it is (20, 0, 20) × (20, 0, 0) = (0, 400, 0).
    floor->addComponent<MeshCollider>()->setMesh({{-10, 0, -10}, {10, 0, -10}, {10, 0, 10}, {-10, 0, 10}},
                                                 {0, 2, 1, 0, 3, 2});
    // A hull from a cube's corners plus points inside it, which the hull drops.
    engine::Entity* die = entity("Die", {0, 3, 0});
    auto* hull = die->addComponent<MeshCollider>();
    auto points = cubeVertices();
    points.push_back({0, 0, 0});
    points.push_back({0.2f, -0.1f, 0.3f});
    // A hull is built from the points alone, so the index list stays empty. The mesh is made
    // convex before the first step, so the body does not meet it as a triangle mesh.
    hull->setMesh(points, {});
    hull->setConvex(true);
    auto* rb = die->addComponent<RigidBody>();
    // Three seconds at 0.02 s a step. The 2.5 m fall takes about 0.7 s, and the rest is time to
    // settle.
    steps(150);

    // Resting on the mesh: 0.5 m up, plus the hull's 1 cm margin.
    EXPECT_NEAR(die->transform().position().y, 0.51f, 0.02f);
    // A settled body may be asleep or still carry a little solver jitter; either counts as rest.
    EXPECT_TRUE(rb->isSleeping() || glm::length(rb->velocity()) < 0.05f);
    // At z = 5 the ray clears the die and reads the floor itself, which unlike the hull has no
    // margin above its surface.
    EXPECT_NEAR(mustHit(world().raycast({0, 5, 5}, {0, -1, 0})).point.y, 0.0f, 1e-4f);
    // The hull's moment of inertia is a unit cube's: m · (1² + 1²) / 12.
    EXPECT_NEAR(rb->inertiaTensor().x, 1.0f / 6.0f, 1e-4f);
}

TEST_F(ColliderTest, BoxSlidesOverAFinelyTriangulatedFloorWithoutCatchingOnEdges) {
    // A 40 m floor of 1 m cells, and a frictionless box sliding across it diagonally.
    std::vector<glm::vec3> vertices;
    std::vector<int> indices;
    constexpr int n = 40;
    // Both loops include n, since 40 cells need 41 vertices a side. The cell loops below stop one
    // short, so a + n + 2 stays inside the array.
    for (int z = 0; z <= n; ++z) {
        for (int x = 0; x <= n; ++x)
            vertices.push_back({-20.0f + static_cast<float>(x), 0, -20.0f + static_cast<float>(z)});
    }
    for (int z = 0; z < n; ++z) {
        for (int x = 0; x < n; ++x) {
            // Vertices lie row by row, n + 1 to a row. The cell at x = 1, z = 2 starts at 2 · 41 +
            // 1 = 83, and the vertex one row further in z is 83 + 41 = 124.
            const int a = z * (n + 1) + x;
            indices.insert(indices.end(), {a, a + n + 1, a + 1, a + 1, a + n + 1, a + n + 2});
        }
    }
    auto* floor = entity("Floor")->addComponent<MeshCollider>();
    floor->setMesh(vertices, indices);
    // Contacts average the friction of both sides, so the floor and the box both need 0; a value
    // left on either one would slow the puck and hide what the edges do.
    floor->friction = 0;
    RigidBody* puck = body("Puck", {-15, 0.3f, 0.3f});
    auto* box = puck->entity().getComponent<BoxCollider>();
    box->size = glm::vec3(0.6f);
    box->friction = 0;
    puck->angularDrag = 0;
    // The box settles on the floor first, so that landing does not count as a bump in the
    // measurements below.
    steps(30);
    // In 3 s the puck covers 24 m in x and 9 m in z, from (−15, 0.3) to about (9, 9.3). It crosses
    // cell borders and diagonals and stays on the floor, which ends at ±20.
    puck->setVelocity({8, 0, 3});
    // The peaks are kept over the whole run, because a hop or twist at one edge could have died
    // away by the last step.
    float bump = 0, spin = 0;
    for (int i = 0; i < 150; ++i) {
        steps(1);
        bump = std::max(bump, std::abs(puck->velocity().y));
        spin = std::max(spin, glm::length(puck->angularVelocity()));
    }
    EXPECT_GT(puck->velocity().x, 7.9f) << "no edge took its speed";
    EXPECT_LT(bump, 0.3f);
    EXPECT_LT(spin, 1.5f);
}

TEST_F(ColliderTest, HeightFieldStartsAtTheEntityAndInterpolatesHeights) {
    // 5 × 5 samples, 1 m apart, rising 0.5 m per column along x.
    std::vector<float> heights;
    // Heights are listed row by row: the column counts along x and the row along z. The height
    // depends on the column alone, so swapping the two axes would fail the checks below.
    for (int row = 0; row < 5; ++row) {
        for (int column = 0; column < 5; ++column) heights.push_back(0.5f * static_cast<float>(column));
    }
    engine::Entity* hill = entity("Hill", {10, 1, 10});
    hill->addComponent<HeightFieldCollider>()->setHeights(5, 5, heights);
    steps(1);

    // The ray starts at y = 20, well above the highest sample at 1 + 0.5 · 4 = 3.
    auto groundAt = [&](float x, float z) { return world().raycast({x, 20, z}, {0, -1, 0}); };
    EXPECT_NEAR(groundAt(10.0f, 10.0f)->point.y, 1.0f, 1e-3f) << "first sample at the entity";
    EXPECT_NEAR(groundAt(13.99f, 13.99f)->point.y, 2.995f, 1e-3f) << "by the last sample: 1 + 0.5 · 3.99";
    // Between samples on both axes: 2.5 columns in, the ground is 1 + 0.5 · 2.5 = 2.25. A slope of
    // 0.5 along x has the normal (−0.5, 1, 0), whose length is √1.25.
    const auto middle = groundAt(12.5f, 11.5f);
    ASSERT_TRUE(middle);
    EXPECT_NEAR(middle->point.y, 2.25f, 1e-3f);
    EXPECT_NEAR(middle->normal.x, -0.5f / std::sqrt(1.25f), 1e-3f);
    EXPECT_NEAR(middle->normal.y, 1.0f / std::sqrt(1.25f), 1e-3f);
    // A field centred on the entity would cover x from 8 to 12 and be hit here.
    EXPECT_FALSE(groundAt(9.5f, 12.0f)) << "nothing outside the grid";

    // Twice the spacing makes it twice as long.
    hill->getComponent<HeightFieldCollider>()->setSpacing({2, 1});
    steps(1);
    // Column 2.5 now lies 5 m from the entity, at x = 15, with the same height as before. The
    // spacing along z is still 1.
    EXPECT_NEAR(groundAt(15.0f, 12.0f)->point.y, 2.25f, 1e-3f);
}

TEST_F(ColliderTest, BadSettingsLogWhatToFixAndMakeNoCollider) {
    struct Case {
        const char* name;
        std::function<void(engine::Entity&)> make;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"negative box",
         [](engine::Entity& e) {
             e.addComponent<BoxCollider>()->size = {1, -1, 1};
         },
         "size must not be negative"},
        {"zero sphere", [](engine::Entity& e) { e.addComponent<SphereCollider>()->radius = 0; },
         "radius must be above 0"},
        {"empty mesh", [](engine::Entity& e) { e.addComponent<MeshCollider>(); }, "has no vertices"},
        {"mesh index",
         [](engine::Entity& e) {
             // Corners run from 0 to 7, so 8 is the first index out of range. The message names
             // its place in the list, 2, as well as its value.
             e.addComponent<MeshCollider>()->setMesh(cubeVertices(), {0, 1, 8});
         },
         "index 2 is 8, outside the 8 vertices"},
        {"flat hull",
         [](engine::Entity& e) {
             auto* m = e.addComponent<MeshCollider>();
             // All four points have y = 0, so a hull around them would have no volume.
             m->setMesh({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}}, {});
             m->setConvex(true);
         },
         "must not all lie in one plane"},
        {"height count",
         [](engine::Entity& e) {
             e.addComponent<HeightFieldCollider>()->setHeights(3, 3, {0, 0, 0});
         },
         "3 × 3 samples need 9 heights, got 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Counts must belong to this case alone, so messages of the case before are dropped.
        log().clear();
        engine::Entity* e = entity(c.name, {0, 0, 0});
        c.make(*e);
        // A build that fails and is tried again at each step would log three times here.
        steps(3);
        EXPECT_EQ(log().count(c.message, engine::LogLevel::Error), 1u) << "logged once, not every step";
        EXPECT_EQ(log().count("on \"" + std::string(c.name) + "\"", engine::LogLevel::Error), 1u);
        EXPECT_FALSE(world().raycast({0, 5, 0}, {0, -1, 0}));
        // The cases share the origin, so a leftover entity could be hit by the next case's ray.
        engine().destroyNow(e);
    }
    // Fixing the settings brings the collider in.
    engine::Entity* e = entity("Fixed", {0, 0, 0});
    auto* sphere = e->addComponent<SphereCollider>();
    sphere->radius = 0;
    steps(1);
    // The failed build does not rule the collider out for good: the setter has it built again at
    // the next step, and the ray finds its top at y = 1.
    sphere->setRadius(1);
    steps(1);
    EXPECT_NEAR(mustHit(world().raycast({0, 5, 0}, {0, -1, 0})).point.y, 1.0f, 1e-3f);
}

TEST_F(ColliderTest, RigidBodyRefusesATriangleMeshAndGoesOnWithoutIt) {
    engine::Entity* cart = entity("Cart", {0, 5, 0});
    cart->addComponent<BoxCollider>();
    cart->addComponent<MeshCollider>()->setMesh(cubeVertices(), cubeIndices());
    auto* rb = cart->addComponent<RigidBody>();
    steps(10);
    // The refusal is logged once over ten steps, and the box on the same entity still gives the
    // body a shape.
    EXPECT_EQ(log().count("A rigid body cannot use a triangle mesh", engine::LogLevel::Error), 1u);
    EXPECT_LT(rb->transform().position().y, 5.0f) << "falls on its box";
    // The log is not cleared, so a count that stays at 1 means the convex mesh raised no new
    // error.
    cart->getComponent<MeshCollider>()->setConvex(true);
    steps(1);
    EXPECT_EQ(log().count("A rigid body cannot use a triangle mesh", engine::LogLevel::Error), 1u)
        << "a convex mesh is welcome";
}

TEST_F(ColliderTest, CollidersJoinAndLeaveABodyAsTheyComeAndGo) {
    engine::Entity* car = entity("Car", {0, 0, 0});
    car->addComponent<BoxCollider>();
    auto* rb = car->addComponent<RigidBody>();
    // Without gravity the velocity set here is the sole motion, so any change in it would come
    // from rebuilding the body.
    rb->useGravity = false;
    rb->setVelocity({0, 0, 1});
    steps(1);

    engine::Entity* roof = entity("Roof", {0, 2, 0}, &car->transform());
    // The roof has no body of its own; its collider joins the one on its parent.
    auto* roofBox = roof->addComponent<BoxCollider>();
    steps(1);
    EXPECT_EQ(roofBox->attachedRigidBody(), rb);
    // The car keeps moving along z, so the ray has to be aimed at its current position.
    auto hit = world().raycast({-5, 2, car->transform().position().z}, {1, 0, 0});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->rigidBody, rb);
    // The unit boxes sit at y = 0 and y = 2, so their common centre is at 1. It returns to 0 once
    // the roof box is disabled.
    EXPECT_NEAR(rb->centerOfMass().y, 1.0f, 1e-4f) << "two equal boxes";
    EXPECT_NEAR(rb->velocity().z, 1.0f, 1e-4f) << "rebuilding keeps the velocity";

    roofBox->setEnabled(false);
    steps(1);
    EXPECT_FALSE(world().raycast({-5, 2, car->transform().position().z}, {1, 0, 0}));
    EXPECT_NEAR(rb->centerOfMass().y, 0.0f, 1e-4f);

    // Without its body the car's collider is static and stays put.
    roofBox->setEnabled(true);
    rb->setEnabled(false);
    steps(1);
    // The position is read after the step that takes the body out. From then on nothing moves the
    // car, so the comparison can be exact.
    const float z = car->transform().position().z;
    steps(10);
    EXPECT_EQ(car->transform().position().z, z);
    EXPECT_EQ(roofBox->attachedRigidBody(), nullptr);
    EXPECT_TRUE(world().raycast({-5, 2, z}, {1, 0, 0})) << "a static collider now";
}

TEST_F(ColliderTest, ReparentingMovesAColliderOntoAndOffABody) {
    engine::Entity* sign = staticBox("Sign", {0, 0, 5}, {1, 1, 1});
    auto* box = sign->getComponent<BoxCollider>();
    RigidBody* truck = body("Truck", {0, 0, 0});
    truck->useGravity = false;
    steps(1);
    EXPECT_EQ(box->attachedRigidBody(), nullptr);

    // A change of parent alone makes the collider join the truck's body; no setter or refresh is
    // called on it.
    sign->transform().setParent(&truck->transform());
    truck->setVelocity({3, 0, 0});
    // One second at 3 m/s. The boxes at z = 0 and z = 5 weigh the same, so the centre of mass lies
    // at 2.5.
    steps(50);
    EXPECT_EQ(box->attachedRigidBody(), truck);
    EXPECT_NEAR(sign->transform().position().x, 3.0f, 1e-3f) << "carried along";
    EXPECT_NEAR(truck->centerOfMass().z, 2.5f, 1e-3f);

    sign->transform().setParent(nullptr);
    steps(10);
    EXPECT_EQ(box->attachedRigidBody(), nullptr);
    // The tolerance is a little over one step of travel, 3 · 0.02 = 0.06 m. A sign still attached
    // would have gone on by 0.6 m in ten steps.
    EXPECT_NEAR(sign->transform().position().x, 3.0f, 0.07f) << "left behind";
}
