// Raycasts and overlap queries.

#include "PhysicsFixture.h"

#include "platform/engine/Mesh.h"

using physics::BoxCollider;
using physics::QueryTriggers;
using physics::RigidBody;

using QueryTest = PhysicsTest;

// Casts rays and overlap shapes into small scenes and compares what they find with positions
// worked out by hand. Queries read the world as the last step or `syncTransforms` left it, so each
// test places its entities, sets their fields and runs a step before asking. Boxes are given by
// centre and full size: a unit box at x = 5 has its near face at 4.5. Layer masks and the trigger
// option then narrow or widen what a query reports.
TEST_F(QueryTest, RaycastReportsTheNearestHit) {
    engine::Entity* near = staticBox("Near", {5, 0, 0}, {1, 1, 1});
    staticBox("Far", {10, 0, 0}, {1, 1, 1});
    steps(1);

    const auto hit = world().raycast({0, 0, 0}, {2, 0, 0});  // direction need not be unit length
    ASSERT_TRUE(hit);
    // Distance is in world units, not in multiples of the direction: 4.5 to the near face, where a
    // vector of length 2 would otherwise give 2.25.
    EXPECT_NEAR(hit->distance, 4.5f, 1e-3f);
    EXPECT_NEAR(hit->point.x, 4.5f, 1e-3f);
    EXPECT_NEAR(hit->normal.x, -1.0f, 1e-4f);
    EXPECT_EQ(hit->entity, near);
    EXPECT_EQ(hit->collider, near->getComponent<BoxCollider>());
    // The box has a collider but no body, so the hit names none.
    EXPECT_EQ(hit->rigidBody, nullptr);

    // The length of 4 ends half a metre short of the face at 4.5.
    EXPECT_FALSE(world().raycast({0, 0, 0}, {1, 0, 0}, 4.0f)) << "stops at its length";
    EXPECT_FALSE(world().raycast({0, 0, 0}, {0, 0, 0})) << "a zero direction hits nothing";
    EXPECT_FALSE(world().raycast({0, 0, 0}, {-1, 0, 0}));
}

TEST_F(QueryTest, RaycastAllListsEveryColliderOnceNearestFirst) {
    // The farther box is made first, so a list in creation order would fail the checks below.
    staticBox("B", {10, 0, 0}, {1, 1, 1});
    staticBox("A", {5, 0, 0}, {1, 1, 1});
    // A mesh wall of two triangles, crossed once though the ray meets it where they share an edge.
    engine::Entity* wall = entity("Wall", {7, 0, 0});
    // The triangles 0-1-2 and 0-2-3 share the diagonal from (-2, -2) to (2, 2) in y and z. The ray
    // along y = z = 0 crosses it in the middle, where both triangles could report a hit.
    wall->addComponent<physics::MeshCollider>()->setMesh({{0, -2, -2}, {0, 2, -2}, {0, 2, 2}, {0, -2, 2}},
                                                         {0, 1, 2, 0, 2, 3});
    steps(1);
    const auto hits = world().raycastAll({0, 0, 0}, {1, 0, 0});
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[0].entity->name(), "A");
    EXPECT_EQ(hits[1].entity->name(), "Wall");
    EXPECT_EQ(hits[2].entity->name(), "B");
    EXPECT_NEAR(hits[1].distance, 7.0f, 1e-3f);
    // A at 4.5 and the wall at 7 are within 8 m; B's face at 9.5 is not.
    EXPECT_EQ(world().raycastAll({0, 0, 0}, {1, 0, 0}, 8.0f).size(), 2u);
}

TEST_F(QueryTest, LayerMaskAndTriggersSelectWhatRaysSee) {
    constexpr int kProps = 8;
    // Layers that never touch each other still show up in queries: the mask alone decides.
    engine().project().setLayersCollide(kProps, 0, false);
    staticBox("Prop", {3, 0, 0}, {1, 1, 1})->setLayer(kProps);
    engine::Entity* zone = staticBox("Zone", {6, 0, 0}, {1, 1, 1});
    zone->getComponent<BoxCollider>()->isTrigger = true;
    staticBox("Wall", {9, 0, 0}, {1, 1, 1});
    steps(1);

    const glm::vec3 o(0.0f), x(1, 0, 0);
    EXPECT_EQ(mustHit(world().raycast(o, x)).entity->name(), "Prop");
    // The mask leaves out the prop's layer, so the ray passes the prop at x = 3 and the trigger at
    // x = 6, and the solid wall at x = 9 answers. The next check differs only in asking for
    // triggers.
    EXPECT_EQ(mustHit(world().raycast(o, x, physics::kInfinity, ~(1u << kProps))).entity->name(), "Wall")
        << "triggers are skipped";
    EXPECT_EQ(
        mustHit(world().raycast(o, x, physics::kInfinity, ~(1u << kProps), QueryTriggers::Collide)).entity->name(),
        "Zone");
    EXPECT_EQ(mustHit(world().raycast(o, x, physics::kInfinity, 1u << kProps)).entity->name(), "Prop");
    // A mask of 0 selects no layer at all.
    EXPECT_FALSE(world().raycast(o, x, physics::kInfinity, 0));
    // With triggers asked for, a nearer solid still comes first, and the list holds all three.
    EXPECT_EQ(mustHit(world().raycast(o, x, physics::kInfinity, physics::kAllLayers, QueryTriggers::Collide)).entity->name(),
              "Prop");
    std::vector<std::string> all;
    for (const auto& hit : world().raycastAll(o, x, physics::kInfinity, physics::kAllLayers, QueryTriggers::Collide)) {
        all.push_back(hit.entity->name());
    }
    EXPECT_EQ(all, (std::vector<std::string>{"Prop", "Zone", "Wall"}));
}

TEST_F(QueryTest, RayThatHitsABodyNamesTheChildColliderItHit) {
    engine::Entity* car = entity("Car", {0, 0, 0});
    // The position is local to the car. The cabin has a collider but no body of its own, so its
    // hits are reported with the car's body.
    engine::Entity* cabin = entity("Cabin", {0, 1, 0}, &car->transform());
    cabin->addComponent<BoxCollider>();
    // At 0.5 high the car's box spans y from -0.25 to 0.25 and the cabin's from 0.5 to 1.5, so the
    // rays at y = 1 and y = 0 each meet just one of them.
    car->addComponent<BoxCollider>()->size = {2, 0.5f, 4};
    auto* rb = car->addComponent<RigidBody>();
    rb->useGravity = false;
    steps(1);

    const auto high = world().raycast({-5, 1, 0}, {1, 0, 0});
    ASSERT_TRUE(high);
    EXPECT_EQ(high->entity, cabin);
    EXPECT_EQ(high->collider, cabin->getComponent<BoxCollider>());
    EXPECT_EQ(high->rigidBody, rb);
    EXPECT_NEAR(high->point.x, -0.5f, 1e-3f);

    const auto low = world().raycast({-5, 0, 0}, {1, 0, 0});
    ASSERT_TRUE(low);
    EXPECT_EQ(low->entity, car);
    // The car's box is 2 wide, so its face is at x = -1; the cabin's face above it was at -0.5.
    EXPECT_NEAR(low->point.x, -1.0f, 1e-3f);
}

TEST_F(QueryTest, QueriesSeeMovesAfterTheNextStepOrASync) {
    engine::Entity* box = staticBox("Box", {5, 0, 0}, {1, 1, 1});
    steps(1);
    box->transform().setPosition({0, 0, 5});
    EXPECT_TRUE(world().raycast({0, 0, 0}, {1, 0, 0})) << "still where the last step left it";
    world().syncTransforms();
    EXPECT_FALSE(world().raycast({0, 0, 0}, {1, 0, 0}));
    EXPECT_NEAR(mustHit(world().raycast({0, 0, 0}, {0, 0, 1})).distance, 4.5f, 1e-3f);

    // A new collider appears with the next sync too.
    staticBox("New", {0, 0, -3}, {1, 1, 1});
    // The collider exists but no step or sync has run since it was added, so the ray misses it.
    EXPECT_FALSE(world().raycast({0, 0, 0}, {0, 0, -1}));
    steps(1);
    EXPECT_NEAR(mustHit(world().raycast({0, 0, 0}, {0, 0, -1})).distance, 2.5f, 1e-3f);
}

TEST_F(QueryTest, OverlapQueriesFindEachTouchingColliderOnce) {
    staticBox("Left", {-2, 0, 0}, {1, 1, 1});
    staticBox("Right", {2, 0, 0}, {1, 1, 1});
    engine::Entity* zone = staticBox("Zone", {0, 0, 0}, {1, 1, 1});
    zone->getComponent<BoxCollider>()->isTrigger = true;
    engine::Entity* car = entity("Car", {0, 0, 3});
    // A and B are local to the car, so they sit at z = 3 and cover x from -1 to 0 and from 0 to 1.
    entity("A", {-0.5f, 0, 0}, &car->transform())->addComponent<BoxCollider>();
    entity("B", {0.5f, 0, 0}, &car->transform())->addComponent<BoxCollider>();
    car->addComponent<RigidBody>()->useGravity = false;
    steps(1);

    auto names = [](const std::vector<physics::Collider*>& found) {
        std::vector<std::string> out;
        for (auto* c : found) out.push_back(c->name());
        // Sorting makes the check independent of the order in which colliders are found.
        // Duplicates are kept, so a collider reported twice fails.
        std::sort(out.begin(), out.end());
        return out;
    };
    // The inner faces are at x = ±1.5: a radius of 1.6 reaches them and 1.4 does not. The car's
    // boxes begin at z = 2.5, out of reach of both.
    EXPECT_EQ(names(world().overlapSphere({0, 0, 0}, 1.6f)), (std::vector<std::string>{"Left", "Right"}));
    EXPECT_EQ(names(world().overlapSphere({0, 0, 0}, 1.6f, physics::kAllLayers, QueryTriggers::Collide)),
              (std::vector<std::string>{"Left", "Right", "Zone"}));
    EXPECT_TRUE(world().overlapSphere({0, 0, 0}, 1.4f).empty());
    // The second argument holds half extents, so this box covers x from -2 to 2 and z from 2 to 4.
    EXPECT_EQ(names(world().overlapBox({0, 0, 3}, {2, 1, 1}, glm::quat(1, 0, 0, 0))),
              (std::vector<std::string>{"A", "B"}));
    // A thin box over A reaches into B once turned a quarter about y.
    EXPECT_EQ(names(world().overlapBox({-0.3f, 0, 3}, {0.1f, 0.1f, 0.5f}, glm::quat(1, 0, 0, 0))),
              (std::vector<std::string>{"A"}));
    // The turn lays the 0.5 half extent along x. The box now spans x from -0.8 to 0.2 and crosses
    // into B at 0, where before it ended at -0.2.
    EXPECT_EQ(names(world().overlapBox({-0.3f, 0, 3}, {0.1f, 0.1f, 0.5f}, engine::quatFromEuler({0, 90, 0}))),
              (std::vector<std::string>{"A", "B"}));
    // The box lies across both A and B; the empty mask is what makes the result empty.
    EXPECT_TRUE(world().overlapBox({0, 0, 3}, {0.1f, 0.1f, 0.2f}, glm::quat(1, 0, 0, 0), 0).empty());
}

TEST_F(QueryTest, ConvexHullsOfOneMeshKeepTheirOwnScalesAndIgnoreInnerVertices) {
    // A 2 m cube's corners and vertices inside it: the hull is the cube, whatever else the mesh has.
    auto mesh = std::make_shared<engine::Mesh>();
    std::vector<glm::vec3> points;
    for (float x : {-1.0f, 1.0f}) {
        for (float y : {-1.0f, 1.0f}) {
            for (float z : {-1.0f, 1.0f}) points.emplace_back(x, y, z);
        }
    }
    // The points run from (-0.4, 0.5, 0) to (0.36, -0.07, 0.38), all well inside the cube.
    for (int i = 0; i < 20; ++i) points.emplace_back(0.04f * i - 0.4f, 0.5f - 0.03f * i, 0.02f * i);
    mesh->setPositions(points);
    struct Case {
        glm::vec3 position, scale;
    };
    // All three hulls use the same mesh object with different scales, so a hull shape reused with
    // another entity's scale shows up as a wrong extent.
    for (const Case c : {Case{{0, 0, 0}, {1, 1, 1}}, Case{{20, 0, 0}, {2, 1, 3}}, Case{{40, 0, 0}, {0.5f, 1, 1}}}) {
        engine::Entity* e = entity("Hull", c.position);
        e->transform().setLocalScale(c.scale);
        auto* hull = e->addComponent<physics::MeshCollider>();
        hull->setSharedMesh(mesh);
        hull->setConvex(true);
    }
    steps(1);
    for (const Case c : {Case{{0, 0, 0}, {1, 1, 1}}, Case{{20, 0, 0}, {2, 1, 3}}, Case{{40, 0, 0}, {0.5f, 1, 1}}}) {
        SCOPED_TRACE(c.position.x);
        // From above and from the side along z: the scaled half extents, plus the hull's 1 cm margin.
        const auto top = mustHit(world().raycast(c.position + glm::vec3(0, 10, 0), {0, -1, 0}));
        // The tolerance is half the 1 cm margin, so a hull without the margin fails too. For scale
        // (2, 1, 3) the hits are expected at y = 1.01, z = -3.01 and 2.01 along x.
        EXPECT_NEAR(top.point.y, c.scale.y + 0.01f, 5e-3f);
        const auto side = mustHit(world().raycast(c.position + glm::vec3(0, 0, -10), {0, 0, 1}));
        EXPECT_NEAR(side.point.z, -c.scale.z - 0.01f, 5e-3f);
        const auto end = mustHit(world().raycast(c.position + glm::vec3(10, 0.2f, 0), {-1, 0, 0}));
        EXPECT_NEAR(end.point.x - c.position.x, c.scale.x + 0.01f, 5e-3f);
    }
}
