// Collision notices and contact materials.

#include <algorithm>

#include "PhysicsFixture.h"

using physics::BoxCollider;
using physics::RigidBody;
using physics::SphereCollider;

namespace {

// Whole lines are compared, so the name of the listener, the kind of notice and the name of the
// other side must all match.
std::size_t countOf(const std::vector<std::string>& journal, const std::string& line) {
    return static_cast<std::size_t>(std::count(journal.begin(), journal.end(), line));
}

}  // namespace

using CollisionTest = PhysicsTest;

TEST_F(CollisionTest, BallHittingTheGroundTellsBothSidesOnceWithTheImpact) {
    // The centre is half the thickness below zero, which puts the top face at y = 0.
    engine::Entity* ground = staticBox("Ground", {0, -0.5f, 0}, {20, 1, 20});
    NoticeProbe* groundProbe = probe(*ground);
    RigidBody* ball = body<SphereCollider>("Ball", {0, 3, 0}, 2.0f);  // radius 0.5: falls 2.5 m
    NoticeProbe* ballProbe = probe(ball->entity());
    // The ball lands after about 0.7 s of these 3 s, so most of the run checks that lasting
    // contact stays silent.
    steps(150);

    EXPECT_EQ(countOf(journal_, "Ball: collide Ground"), 1u);
    EXPECT_EQ(countOf(journal_, "Ground: collide Ball"), 1u);
    EXPECT_EQ(journal_.size(), 2u) << "resting afterwards raises nothing more";
    // These stop the test on a wrong count, because front() on an empty list is undefined.
    ASSERT_EQ(ballProbe->collisions.size(), 1u);
    ASSERT_EQ(groundProbe->collisions.size(), 1u);

    // Impact speed sqrt(2 · 9.81 · 2.5) = 7.0 m/s, within the last step's 0.2 m/s.
    const engine::CollisionInfo& b = ballProbe->collisions.front();
    EXPECT_EQ(b.collider, ball->entity().getComponent<SphereCollider>());
    EXPECT_EQ(b.otherCollider, ground->getComponent<BoxCollider>());
    EXPECT_EQ(b.other, ground);
    EXPECT_NEAR(b.relativeVelocity.y, 7.0f, 0.25f) << "other minus this: the ground comes up at the ball";
    EXPECT_NEAR(b.relativeVelocity.x, 0.0f, 1e-3f);
    // Impulse is mass times change of speed. It points up because it is what the ball receives;
    // the ground's copy below has the opposite sign.
    EXPECT_NEAR(b.impulse.y, 2.0f * 7.0f, 1.0f) << "the ground stops a 2 kg ball at 7 m/s";
    ASSERT_FALSE(b.contacts.empty());
    for (const engine::ContactPoint& cp : b.contacts) {
        EXPECT_NEAR(cp.normal.y, 1.0f, 1e-3f) << "from the ground towards the ball";
        EXPECT_NEAR(cp.point.y, 0.0f, 0.1f) << "halfway into the first step's overlap";
        EXPECT_LE(cp.separation, 0.01f);
    }

    const engine::CollisionInfo& g = groundProbe->collisions.front();
    EXPECT_EQ(g.other, &ball->entity());
    // Seen from the ground the order of the subtraction turns round: the ball's −7 minus the
    // ground's 0.
    EXPECT_NEAR(g.relativeVelocity.y, -7.0f, 0.25f);
    EXPECT_NEAR(g.impulse.y, -b.impulse.y, 1e-4f);
    EXPECT_NEAR(g.contacts.front().normal.y, -1.0f, 1e-3f);
}

TEST_F(CollisionTest, NoticesReachTheBodyAndTheChildColliderEntity) {
    staticBox("Wall", {3, 0, 0}, {1, 4, 4});
    engine::Entity* car = entity("Car", {0, 0, 0});
    probe(*car);
    // The collider sits on the child and the body on the parent, so one contact has two entities
    // to tell. Each has its own probe and must hear of it once.
    engine::Entity* bumper = entity("Bumper", {0.5f, 0, 0}, &car->transform());
    bumper->addComponent<BoxCollider>()->size = {0.2f, 0.5f, 1.5f};
    probe(*bumper);
    auto* rb = car->addComponent<RigidBody>();
    rb->useGravity = false;
    rb->setVelocity({4, 0, 0});
    // The bumper's front starts at 0.5 + 0.1 = 0.6 and the wall's face is at 2.5. The gap of 1.9 m
    // at 4 m/s takes about 24 of the 40 steps.
    steps(40);
    EXPECT_EQ(countOf(journal_, "Car: collide Wall"), 1u);
    EXPECT_EQ(countOf(journal_, "Bumper: collide Wall"), 1u);
    EXPECT_EQ(countOf(journal_, "Wall: collide Bumper"), 0u) << "the wall has no probe";
}

TEST_F(CollisionTest, OnlyPairsWithADynamicBodyCollideAndTriggersNeverDo) {
    staticBox("Ground", {0, -0.5f, 0}, {20, 1, 20});
    // A kinematic body driven through a static wall: no collision notice for either.
    engine::Entity* wall = staticBox("Wall", {0, 1, 5}, {4, 2, 0.5f});
    probe(*wall);
    RigidBody* lift = body("Lift", {0, 1, 3});
    // Set before the first step, so the body is kinematic from the moment it enters the world.
    lift->isKinematic = true;
    probe(lift->entity());
    // A dynamic ball falls through a trigger without being stopped.
    engine::Entity* zone = staticBox("Zone", {5, 2, 0}, {2, 0.5f, 2});
    zone->getComponent<BoxCollider>()->isTrigger = true;
    // The fall from 4 to 0.5 takes about 0.85 s, some 43 steps, so the 50 below are enough for it
    // to pass the zone and land.
    RigidBody* ball = body<SphereCollider>("Ball", {5, 4, 0});
    probe(ball->entity());
    for (int i = 1; i <= 50; ++i) {
        // The move comes before the step that reads it. The lift goes from z = 3 to 7 and overlaps
        // the wall, 4.75 to 5.25 deep, while its centre is between 4.25 and 5.75: steps 16 to 34.
        lift->transform().setPosition({0, 1, 3 + 0.08f * static_cast<float>(i)});
        steps(1);
    }
    EXPECT_EQ(countOf(journal_, "Wall: collide Lift"), 0u);
    EXPECT_EQ(countOf(journal_, "Lift: collide Wall"), 0u);
    // The trigger still reports the ball, but as an enter notice and not as a collision.
    EXPECT_EQ(countOf(journal_, "Ball: enter Zone"), 1u);
    EXPECT_EQ(countOf(journal_, "Ball: collide Zone"), 0u);
    EXPECT_EQ(countOf(journal_, "Ball: collide Ground"), 1u);
    EXPECT_NEAR(ball->transform().position().y, 0.5f, 0.02f) << "fell through the trigger onto the ground";
}

TEST_F(CollisionTest, TwoBodiesMeetingHearEachOtherWithOppositeData) {
    RigidBody* left = body<SphereCollider>("Left", {-2, 0, 0}, 1.0f);
    RigidBody* right = body<SphereCollider>("Right", {2, 0, 0}, 3.0f);
    // With no ground here, gravity is switched off so that the balls meet head-on along x.
    for (RigidBody* b : {left, right}) b->useGravity = false;
    left->setVelocity({3, 0, 0});
    right->setVelocity({-1, 0, 0});
    NoticeProbe* l = probe(left->entity());
    NoticeProbe* r = probe(right->entity());
    // The surfaces start 4 − 2 · 0.5 = 3 m apart and close at 4 m/s, so they touch after 0.75 s,
    // about step 38.
    steps(60);
    ASSERT_EQ(l->collisions.size(), 1u);
    ASSERT_EQ(r->collisions.size(), 1u);
    // Other minus this: −1 − 3 = −4 for the left ball, and 3 − (−1) = 4 for the right one.
    EXPECT_NEAR(l->collisions[0].relativeVelocity.x, -4.0f, 1e-3f);
    EXPECT_NEAR(r->collisions[0].relativeVelocity.x, 4.0f, 1e-3f);
    EXPECT_LT(l->collisions[0].impulse.x, -1.0f);
    EXPECT_NEAR(l->collisions[0].impulse.x, -r->collisions[0].impulse.x, 1e-4f);
    // Momentum is kept: 1 · 3 + 3 · (−1) = 0.
    EXPECT_NEAR(left->velocity().x * 1.0f + right->velocity().x * 3.0f, 0.0f, 1e-3f);
}

TEST_F(CollisionTest, ContactsAverageTheFrictionOfBothColliders) {
    struct Case {
        float groundFriction, crateFriction;
        float speedAfterHalfSecond;  ///< from 5 m/s; friction slows by μ · g
    };
    // The last two rows expect the same speed, 5 − 1.96 = 3.04, from different pairs with the
    // average 0.4. The product of 0.2 and 0.6 would leave about 4.4, far outside the tolerance.
    const std::vector<Case> cases = {
        {0.0f, 0.0f, 5.0f},
        {0.0f, 1.0f, 5.0f - 0.5f * 9.81f * 0.5f},
        {0.4f, 0.4f, 5.0f - 0.4f * 9.81f * 0.5f},
        {0.2f, 0.6f, 5.0f - 0.4f * 9.81f * 0.5f},  // the average, not the product
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "friction " << c.groundFriction << " and " << c.crateFriction);
        engine::Entity* ground = staticBox("Ground", {0, -0.5f, 0}, {100, 1, 100});
        ground->getComponent<BoxCollider>()->friction = c.groundFriction;
        RigidBody* crate = body("Crate", {0, 0.5f, 0});
        crate->entity().getComponent<BoxCollider>()->friction = c.crateFriction;
        crate->angularDrag = 0;
        // The crate gets a few steps to settle into contact, so friction acts from the start of
        // the timed half second.
        steps(5);
        crate->setVelocity({5, 0, 0});
        // 25 steps of 0.02 s. Even at the highest average, 0.5, the crate would need about 1 s to
        // stop, so it is still sliding when measured.
        steps(25);
        EXPECT_NEAR(crate->velocity().x, c.speedAfterHalfSecond, 0.15f);
        // The next case builds its ground and crate in the same place, so both must be gone by
        // then.
        engine().destroyNow(ground);
        engine().destroyNow(&crate->entity());
    }
}

TEST_F(CollisionTest, BouncinessIsTheAverageOfBothSides) {
    auto bounceHeight = [&](float groundBounce, float ballBounce) {
        engine::Entity* ground = staticBox("Ground", {0, -0.5f, 0}, {20, 1, 20});
        ground->getComponent<BoxCollider>()->bounciness = groundBounce;
        RigidBody* ball = body<SphereCollider>("Ball", {0, 3, 0});
        ball->entity().getComponent<SphereCollider>()->bounciness = ballBounce;
        ball->angularDrag = 0;
        // The velocity turns positive only once the ball has left the ground, so the top measured
        // below leaves out the height it was dropped from. A ball that does not bounce may not
        // meet the condition, hence the limit.
        stepUntil([&] { return ball->velocity().y > 0.0f; }, 200);  // the bounce
        float top = 0;
        // Two seconds cover the rise, which takes about 0.7 s even for a full rebound.
        for (int i = 0; i < 100; ++i) {
            steps(1);
            top = std::max(top, ball->transform().position().y);
        }
        engine().destroyNow(ground);
        engine().destroyNow(&ball->entity());
        return top;
    };
    // The height is that of the ball's centre, which rests at its radius, 0.5.
    EXPECT_LT(bounceHeight(0.0f, 0.0f), 0.6f) << "no bounce";
    EXPECT_GT(bounceHeight(1.0f, 1.0f), 2.6f) << "back up to nearly 3 m";
    // Half the speed gives a quarter of the 2.5 m drop: 0.5 + 0.625 = 1.125. Taking the larger
    // value would bring the ball back to nearly 3, and the smaller value or the product would
    // leave it near 0.5.
    const float half = bounceHeight(0.0f, 1.0f);  // restitution 0.5: a quarter of the height
    EXPECT_NEAR(half, 0.5f + 2.5f * 0.25f, 0.15f);
}
