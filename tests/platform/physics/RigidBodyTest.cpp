// Rigid bodies: falling and resting, force modes, drag, kinematic pushing, sleep, centre of mass,
// and the determinism of a small pile.

#include <cstring>
#include <functional>

#include "PhysicsFixture.h"

using physics::ForceMode;
using physics::RigidBody;

namespace {

::testing::AssertionResult near(const glm::vec3& actual, const glm::vec3& expected, float tolerance) {
    // Each component is compared on its own, with the limit included, so a tolerance of 0 asks for
    // equality. A NaN component compares false and counts as a failure.
    if (glm::all(glm::lessThanEqual(glm::abs(actual - expected), glm::vec3(tolerance))))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z
                                         << ") is not within " << tolerance << " of (" << expected.x << ", "
                                         << expected.y << ", " << expected.z << ")";
}

}  // namespace

using RigidBodyTest = PhysicsTest;

TEST_F(RigidBodyTest, FallingBodyComesToRestOnAStaticBox) {
    staticBox("Ground", {0, -0.5f, 0}, {20, 1, 20});  // top face at y = 0
    // The crate is a unit cube: its bottom starts at 4.5 and its centre comes to rest at 0.5.
    RigidBody* crate = body("Crate", {0, 5, 0});

    // Free fall of the 4.5 m gap takes sqrt(2 · 4.5 / 9.81) = 0.96 s.
    steps(40);
    // After 0.8 s it has fallen about 3.1 m, which puts it near y = 1.9 at close to 7.8 m/s.
    EXPECT_GT(crate->transform().position().y, 1.0f) << "still in the air after 0.8 s";
    EXPECT_LT(crate->velocity().y, -7.0f);

    steps(110);
    EXPECT_TRUE(near(crate->transform().position(), {0, 0.5f, 0}, 0.02f));
    EXPECT_TRUE(near(crate->velocity(), glm::vec3(0.0f), 0.05f));
    // The product with the identity is the cosine of half the turn. 1e-4 below 1 is a turn of
    // about 1.6 degrees, about whatever axis, so a slow spin on the ground fails as well.
    EXPECT_NEAR(glm::dot(crate->transform().rotation(), glm::quat(1, 0, 0, 0)), 1.0f, 1e-4f)
        << "landed flat, stays flat";
}

TEST_F(RigidBodyTest, ForceModesChangeVelocityAsTheirUnitsSay) {
    // A 2 kg sphere of radius 0.5 m: moment of inertia 2/5 · m · r² = 0.2 kg·m².
    struct Case {
        const char* name;
        std::function<void(RigidBody&)> apply;
        glm::vec3 velocity;  ///< after one 0.02 s step
        glm::vec3 angular;
    };
    const glm::vec3 x(1, 0, 0);
    // Force and torque act for one step of 0.02 s and are divided by mass or inertia: 10 / 2 ·
    // 0.02 = 0.1 and 1 / 0.2 · 0.02 = 0.1. Accelerations skip the division: 0.2 and 0.02. Impulses
    // skip the time: 10 / 2 = 5 and 1 / 0.2 = 5. Velocity changes skip both.
    const std::vector<Case> cases = {
        {"force", [&](RigidBody& b) { b.addForce(10.0f * x, ForceMode::Force); }, {0.1f, 0, 0}, {}},
        {"acceleration", [&](RigidBody& b) { b.addForce(10.0f * x, ForceMode::Acceleration); }, {0.2f, 0, 0}, {}},
        {"impulse", [&](RigidBody& b) { b.addForce(10.0f * x, ForceMode::Impulse); }, {5, 0, 0}, {}},
        {"velocity change", [&](RigidBody& b) { b.addForce(10.0f * x, ForceMode::VelocityChange); }, {10, 0, 0}, {}},
        {"torque", [&](RigidBody& b) { b.addTorque(x, ForceMode::Force); }, {}, {0.1f, 0, 0}},
        {"angular acceleration", [&](RigidBody& b) { b.addTorque(x, ForceMode::Acceleration); }, {}, {0.02f, 0, 0}},
        {"angular impulse", [&](RigidBody& b) { b.addTorque(x, ForceMode::Impulse); }, {}, {5, 0, 0}},
        {"angular velocity change", [&](RigidBody& b) { b.addTorque(x, ForceMode::VelocityChange); }, {}, {1, 0, 0}},
        // 1 N·s along z at 0.5 m along x from the centre: 0.5 m/s, and (0.5 x) × (1 z) / 0.2 = -2.5 y rad/s.
        {"impulse at a point",
         [&](RigidBody& b) {
             // The point is given in world space, hence the body's position plus the offset.
             b.addForceAtPosition({0, 0, 1}, b.transform().position() + 0.5f * x, ForceMode::Impulse);
         },
         {0, 0, 0.5f},
         {0, -2.5f, 0}},
        {"forces add up",
         [&](RigidBody& b) {
             // The two modes are mixed on purpose: 2 m/s directly, and -2 N·s on 2 kg for -1 m/s,
             // leaving 1 m/s.
             b.addForce(2.0f * x, ForceMode::VelocityChange);
             b.addForce(-2.0f * x, ForceMode::Impulse);
         },
         {1, 0, 0},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RigidBody* ball = body<physics::SphereCollider>(c.name, {0, 0, 0}, 2.0f);
        ball->useGravity = false;
        // Drag on the spin would lower the expected angular velocities, and gravity would add to
        // the linear ones.
        ball->angularDrag = 0.0f;
        c.apply(*ball);
        EXPECT_EQ(ball->velocity(), glm::vec3(0.0f)) << "forces wait for the step";
        steps(1);
        EXPECT_TRUE(near(ball->velocity(), c.velocity, 1e-4f));
        EXPECT_TRUE(near(ball->angularVelocity(), c.angular, 1e-4f));
        // Every ball is made at the origin, so the last one has to be gone before the next step or
        // the two would collide.
        engine().destroyNow(&ball->entity());
    }
}

TEST_F(RigidBodyTest, DragSlowsEachStepByOnePlusDragTimesStep) {
    RigidBody* puck = body("Puck", {0, 0, 0});
    puck->useGravity = false;
    puck->drag = 5.0f;
    puck->setVelocity({10, 0, 0});
    steps(1);
    // 5 · 0.02 = 0.1, so each step divides the speed by 1.1: 10, 9.091, 8.264. Multiplying by 1 -
    // 0.1 would give 9 instead, far outside the tolerance.
    EXPECT_NEAR(puck->velocity().x, 10.0f / 1.1f, 1e-4f);
    steps(1);
    EXPECT_NEAR(puck->velocity().x, 10.0f / (1.1f * 1.1f), 1e-4f);
}

TEST_F(RigidBodyTest, ForcesOnKinematicOrDisabledBodiesAreIgnored) {
    RigidBody* lift = body("Lift", {0, 0, 0});
    lift->isKinematic = true;
    // The lift still has gravity switched on, so its exact position below shows that a kinematic
    // body ignores both that and the force.
    lift->addForce({0, 100, 0}, ForceMode::VelocityChange);
    RigidBody* parked = body("Parked", {5, 0, 0});
    parked->useGravity = false;
    parked->setEnabled(false);
    // The force comes after the body is disabled; the order matters, as it is the disabled state
    // that has to turn it away.
    parked->addForce({0, 100, 0}, ForceMode::VelocityChange);
    steps(5);
    EXPECT_EQ(lift->transform().position(), glm::vec3(0.0f));
    EXPECT_EQ(parked->transform().position(), glm::vec3(5, 0, 0));
}

TEST_F(RigidBodyTest, KinematicBodyMovedByItsTransformPushesADynamicBody) {
    staticBox("Ground", {0, -0.5f, 0}, {40, 1, 40});
    RigidBody* crate = body("Crate", {0, 0.5f, 0});
    // The plough's front face starts at x = -1.1, 0.6 m behind the crate's rear face at -0.5, and
    // its underside hangs 0.1 m above the ground. It reaches the crate after about 12 moves.
    RigidBody* plough = body("Plough", {-1.6f, 0.6f, 0});
    plough->isKinematic = true;
    plough->entity().getComponent<physics::BoxCollider>()->size = {1, 1, 3};
    steps(25);  // the crate settles

    for (int i = 1; i <= 50; ++i) {
        // Each position is computed from the start rather than added to the last one, so rounding
        // does not build up and the tight check on the end position holds.
        plough->transform().setPosition({-1.6f + 0.05f * static_cast<float>(i), 0.6f, 0});  // 2.5 m/s
        steps(1);
    }
    EXPECT_TRUE(near(plough->transform().position(), {0.9f, 0.6f, 0}, 1e-5f))
        << "a kinematic body goes where it is put";
    EXPECT_NEAR(plough->velocity().x, 2.5f, 0.01f) << "its velocity comes from its moves";
    // The plough's centre plus both half widths is 1.9, less 5 cm of allowance.
    EXPECT_GT(crate->transform().position().x, 0.9f + 0.5f + 0.5f - 0.05f) << "the crate was pushed ahead";
    EXPECT_NEAR(crate->transform().position().z, 0.0f, 0.05f);
}

TEST_F(RigidBodyTest, MovingADynamicBodyByCodeTeleportsAndWakesIt) {
    staticBox("Ground", {0, -0.5f, 0}, {40, 1, 40});
    RigidBody* crate = body("Crate", {0, 0.5f, 0});
    // Put to sleep first, so the fall below can only come from the move waking it.
    crate->sleep();
    steps(1);
    crate->transform().setPosition({3, 4, 0});
    steps(1);
    EXPECT_FALSE(crate->isSleeping());
    EXPECT_NEAR(crate->transform().position().x, 3.0f, 1e-5f);
    // One step of gravity is about 4 mm, enough to tell falling from hanging at 4.
    EXPECT_LT(crate->transform().position().y, 4.0f) << "falls from its new place";
}

TEST_F(RigidBodyTest, RestingBodyFallsAsleepAndWakesWhenPushed) {
    staticBox("Ground", {0, -0.5f, 0}, {20, 1, 20});
    RigidBody* crate = body("Crate", {0, 0.6f, 0});
    // The condition is tested before each frame, so the return value is the number of frames run.
    // A result of 400 means the limit was reached without the body being seen asleep.
    const int taken = stepUntil([&] { return crate->isSleeping(); }, 400);
    EXPECT_LT(taken, 400) << "asleep after resting two seconds";
    // 100 steps are 2 s, and the crate first drops 0.1 m, so an earlier sleep would mean the
    // resting time was cut short.
    EXPECT_GT(taken, 100);
    EXPECT_EQ(world().stats().awakeBodies, 0);

    const glm::vec3 rest = crate->transform().position();
    steps(50);
    // Compared exactly: a sleeping body must not creep, not even in the last bit.
    EXPECT_EQ(crate->transform().position(), rest);

    crate->addForce({0, 5, 0}, ForceMode::VelocityChange);
    // No step has run yet: `addForce` itself wakes the body, while its effect on the motion waits
    // for the step.
    EXPECT_FALSE(crate->isSleeping());
    steps(5);
    EXPECT_GT(crate->transform().position().y, rest.y + 0.2f);
}

TEST_F(RigidBodyTest, SleepHoldsABodyStillUntilWoken) {
    RigidBody* balloon = body("Balloon", {0, 10, 0});
    balloon->setVelocity({1, 0, 0});
    // Sleeping comes after the velocity is set, so it has to drop the 1 m/s along x; the checks
    // below find the body neither moved nor moving.
    balloon->sleep();
    EXPECT_TRUE(balloon->isSleeping());
    steps(30);
    EXPECT_EQ(balloon->transform().position(), glm::vec3(0, 10, 0)) << "asleep in the air: gravity waits";
    EXPECT_EQ(balloon->velocity(), glm::vec3(0.0f));

    balloon->wakeUp();
    EXPECT_FALSE(balloon->isSleeping());
    steps(10);
    // 0.2 s of free fall is about 0.2 m, twice what is asked for here.
    EXPECT_LT(balloon->transform().position().y, 9.9f);
}

TEST_F(RigidBodyTest, SleepingBodyIsWokenByContactNotByAPassingNeighbour) {
    staticBox("Ground", {0, -0.5f, 0}, {40, 1, 40});
    RigidBody* sleeper = body("Sleeper", {0, 0.5f, 0});
    // Lets the contact with the ground settle before the body is put to sleep.
    steps(10);
    sleeper->sleep();
    // Slides past 3 cm from the sleeper's side, then turns into it.
    RigidBody* passer = body("Passer", {-3, 0.5f, 1.03f});
    // Without gravity the passer does not rub on the ground and keeps its height.
    passer->useGravity = false;
    passer->setVelocity({3, 0, 0});
    steps(60);
    // In 1.2 s at 3 m/s the passer gets to about x = 0.6, still beside the sleeper, with the 3 cm
    // gap between them.
    EXPECT_TRUE(sleeper->isSleeping()) << "bounds overlapping is not touching";
    // This replaces the whole velocity, so the sideways motion stops. 0.2 s at 1 m/s covers 0.2 m,
    // well over the gap.
    passer->setVelocity({0, 0, -1});
    steps(10);
    EXPECT_FALSE(sleeper->isSleeping());
}

TEST_F(RigidBodyTest, StackSleepsAndWakesAsOne) {
    staticBox("Ground", {0, -0.5f, 0}, {20, 1, 20});
    std::vector<RigidBody*> stack;
    for (int i = 0; i < 3; ++i) stack.push_back(body("Box", {0, 0.5f + 1.0f * static_cast<float>(i), 0}));
    // Only the top box is watched. The loop below then requires the others to be asleep at that
    // same moment, and it also fails if the limit was reached.
    stepUntil([&] { return stack.back()->isSleeping(); }, 400);
    for (RigidBody* b : stack) EXPECT_TRUE(b->isSleeping());

    // Knocking the bottom box out wakes the ones resting on it, and they fall.
    stack.front()->addForce({30, 0, 0}, ForceMode::VelocityChange);
    steps(1);
    // A single step is enough: the boxes above must be woken along with the one that was pushed,
    // not later when they begin to fall.
    for (RigidBody* b : stack) EXPECT_FALSE(b->isSleeping());
    steps(60);
    // 1.2 s after the push the middle box lies on the ground, its centre half a metre up. The top
    // one has come down from 2.5 to no higher than on top of it.
    EXPECT_NEAR(stack[1]->transform().position().y, 0.5f, 0.05f);
    EXPECT_LT(stack[2]->transform().position().y, 1.6f);
}

TEST_F(RigidBodyTest, CentreOfMassFollowsColliderVolumesUnlessSet) {
    engine::Entity* cart = entity("Cart", {0, 0, 0});
    auto* rb = cart->addComponent<RigidBody>();
    rb->useGravity = false;
    // With no drag on the spin, the turn further down is exactly half a revolution.
    rb->angularDrag = 0;
    // A 1 m³ box at x = -1 and an 8 m³ box at x = 2: (−1 · 1 + 2 · 8) / 9 = 5/3.
    entity("Small", {-1, 0, 0}, &cart->transform())->addComponent<physics::BoxCollider>();
    entity("Big", {2, 0, 0}, &cart->transform())->addComponent<physics::BoxCollider>()->size = {2, 2, 2};
    steps(1);
    EXPECT_TRUE(near(rb->centerOfMass(), {5.0f / 3.0f, 0, 0}, 1e-4f));
    // The cart sits unrotated at the origin, so the local and the world centre have the same
    // coordinates.
    EXPECT_TRUE(near(rb->worldCenterOfMass(), {5.0f / 3.0f, 0, 0}, 1e-4f));
    // The body turns and moves about its centre of mass, 5/3 m from the entity's origin. That
    // offset must be taken out again when the pose is written back, or the cart would jump.
    EXPECT_TRUE(near(cart->transform().position(), glm::vec3(0.0f), 1e-5f)) << "the entity stays where it was";

    rb->setCenterOfMass({0, -0.5f, 0});
    // Read back before a step: the set value replaces the computed one at once, with a tolerance
    // of 0.
    EXPECT_TRUE(near(rb->centerOfMass(), {0, -0.5f, 0}, 0.0f));
    steps(1);
    EXPECT_TRUE(near(rb->worldCenterOfMass(), {0, -0.5f, 0}, 1e-4f));
    EXPECT_TRUE(near(cart->transform().position(), glm::vec3(0.0f), 1e-5f));

    // Spinning about y turns the entity about its centre of mass.
    rb->setAngularVelocity({0, 3.14159265f, 0});
    steps(50);  // half a turn
    EXPECT_TRUE(near(rb->worldCenterOfMass(), {0, -0.5f, 0}, 1e-3f));
    // The set centre lies straight below the entity's origin, on the axis of the spin, so the
    // position stays and only the facing turns, from +z to -z.
    EXPECT_TRUE(near(cart->transform().position(), glm::vec3(0.0f), 1e-3f));
    EXPECT_TRUE(near(cart->transform().forward(), {0, 0, -1}, 0.01f));
}

TEST_F(RigidBodyTest, ChildEntitiesOfADynamicBodyRideAlong) {
    RigidBody* car = body("Car", {0, 0, 0});
    car->useGravity = false;
    // The light has no body or collider; it follows only as a child of the car's transform. One
    // second at 4 m/s takes it from z = 2 to 6.
    engine::Entity* light = entity("Light", {0, 1, 2}, &car->transform());
    car->setVelocity({0, 0, 4});
    steps(50);
    EXPECT_TRUE(near(car->transform().position(), {0, 0, 4}, 1e-3f));
    EXPECT_TRUE(near(light->transform().position(), {0, 1, 6}, 1e-3f));
}

TEST_F(RigidBodyTest, PileSettlesTheSameWayEveryRun) {
    // Each run builds its own engine and the same entities in the same order, so a difference can
    // only come from the simulation or from state kept outside the engine.
    auto run = [] {
        engine::Engine engine;
        std::vector<RigidBody*> boxes;
        engine.createEntity("Ground")->addComponent<physics::BoxCollider>()->size = {20, 1, 20};
        for (int i = 0; i < 12; ++i) {
            engine::Entity* e = engine.createEntity("Box");
            // The offsets and turns make the boxes land askew on each other. Box 5, for example,
            // starts at (0.6, 6.5, 0.2), turned by 85 degrees.
            e->transform().setPosition({0.3f * static_cast<float>(i % 3), 1.0f + 1.1f * static_cast<float>(i),
                                        0.2f * static_cast<float>(i % 2)});
            e->transform().setEulerAngles({0, 17.0f * static_cast<float>(i), 0});
            e->addComponent<physics::BoxCollider>();
            boxes.push_back(e->addComponent<RigidBody>());
        }
        for (int i = 0; i < 200; ++i) engine.frame(0.02);
        std::vector<float> state;
        for (RigidBody* b : boxes) {
            const glm::vec3 p = b->transform().position();
            const glm::quat q = b->transform().rotation();
            // Seven floats per box, position then rotation, 84 in all.
            state.insert(state.end(), {p.x, p.y, p.z, q.w, q.x, q.y, q.z});
        }
        return state;
    };
    const auto first = run();
    const auto second = run();
    // The sizes must agree first, because the comparison below reads the first run's length from
    // both.
    ASSERT_EQ(first.size(), second.size());
    // Comparing bytes is stricter than comparing floats: even 0 against -0 counts as a difference.
    EXPECT_EQ(0, std::memcmp(first.data(), second.data(), first.size() * sizeof(float))) << "bit for bit";
}
