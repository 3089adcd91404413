// Trigger notices: one enter and one leave per pair of colliders, a leave when a side goes away,
// silence from disabled triggers, the collision matrix, and pairs that rest or are rebuilt.

#include <algorithm>
#include <functional>

#include "PhysicsFixture.h"

using physics::BoxCollider;
using physics::RigidBody;

namespace {

std::size_t countOf(const std::vector<std::string>& journal, const std::string& line) {
    return static_cast<std::size_t>(std::count(journal.begin(), journal.end(), line));
}

}  // namespace

class TriggerTest : public PhysicsTest {
protected:
    /// A static 4 m trigger cube at the origin with a probe.
    engine::Entity* zone(const std::string& name = "Zone", const glm::vec3& position = glm::vec3(0.0f)) {
        engine::Entity* e = staticBox(name, position, {4, 4, 4});
        e->getComponent<BoxCollider>()->isTrigger = true;
        probe(*e);
        return e;
    }
    /// A body without gravity that glides along x at `speed` m/s, with a probe.
    RigidBody* glider(const std::string& name, const glm::vec3& position, float speed) {
        RigidBody* rb = body<physics::SphereCollider>(name, position);
        rb->useGravity = false;
        rb->setVelocity({speed, 0, 0});
        probe(rb->entity());
        return rb;
    }
};

TEST_F(TriggerTest, BodyPassingThroughEntersAndLeavesOnce) {
    zone();
    glider("Car", {-5, 0, 0}, 5.0f);
    steps(30);  // halfway through: inside for several steps
    EXPECT_EQ(journal_, (std::vector<std::string>{"Car: enter Zone", "Zone: enter Car"}));
    steps(60);
    EXPECT_EQ(countOf(journal_, "Zone: enter Car"), 1u);
    EXPECT_EQ(countOf(journal_, "Car: enter Zone"), 1u);
    EXPECT_EQ(countOf(journal_, "Zone: leave Car"), 1u);
    EXPECT_EQ(countOf(journal_, "Car: leave Zone"), 1u);
    EXPECT_EQ(journal_.size(), 4u);
}

TEST_F(TriggerTest, EveryColliderOfABodyMakesItsOwnPair) {
    zone();
    engine::Entity* car = entity("Car", {-6, 0, 0});
    probe(*car);
    entity("Front", {1, 0, 0}, &car->transform())->addComponent<physics::SphereCollider>();
    entity("Back", {-1, 0, 0}, &car->transform())->addComponent<physics::SphereCollider>();
    auto* rb = car->addComponent<RigidBody>();
    rb->useGravity = false;
    rb->setVelocity({6, 0, 0});
    steps(120);
    // The zone hears of each collider; the car's entity hears for both of its children.
    EXPECT_EQ(countOf(journal_, "Zone: enter Front"), 1u);
    EXPECT_EQ(countOf(journal_, "Zone: enter Back"), 1u);
    EXPECT_EQ(countOf(journal_, "Zone: leave Front"), 1u);
    EXPECT_EQ(countOf(journal_, "Zone: leave Back"), 1u);
    EXPECT_EQ(countOf(journal_, "Car: enter Zone"), 2u);
    EXPECT_EQ(countOf(journal_, "Car: leave Zone"), 2u);
    // The front sphere gets in first and out first.
    const auto at = [&](const std::string& line) {
        return std::find(journal_.begin(), journal_.end(), line) - journal_.begin();
    };
    EXPECT_LT(at("Zone: enter Front"), at("Zone: enter Back"));
    EXPECT_LT(at("Zone: leave Front"), at("Zone: leave Back"));
}

TEST_F(TriggerTest, SideThatGoesAwayEndsThePairAndOnlyTheOtherSideHears) {
    struct Case {
        const char* name;
        bool removeZone;  ///< take away the trigger instead of the visitor
        std::function<void(engine::Engine&, engine::Entity&)> remove;
        bool atFrameEnd;  ///< the leave comes with the end of the frame, not at once
    };
    const std::vector<Case> cases = {
        {"collider disabled", false,
         [](engine::Engine&, engine::Entity& e) { e.getComponent<physics::Collider>()->setEnabled(false); }, false},
        {"entity deactivated", false, [](engine::Engine&, engine::Entity& e) { e.setActive(false); }, false},
        {"destroyed now", false, [](engine::Engine& en, engine::Entity& e) { en.destroyNow(&e); }, false},
        {"destroyed at frame end", false, [](engine::Engine& en, engine::Entity& e) { en.destroy(&e); }, true},
        {"trigger disabled", true,
         [](engine::Engine&, engine::Entity& e) { e.getComponent<physics::Collider>()->setEnabled(false); }, false},
        {"trigger destroyed", true, [](engine::Engine& en, engine::Entity& e) { en.destroyNow(&e); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        journal_.clear();
        engine::Entity* z = zone();
        // A static box and a sleeping body inside: neither would be looked at again by Bullet.
        engine::Entity* visitor = staticBox("Visitor", {0.5f, 0, 0}, {1, 1, 1});
        probe(*visitor);
        const engine::Ref<engine::Entity> zoneRef(z), visitorRef(visitor);
        steps(2);
        ASSERT_EQ(journal_.size(), 2u);
        journal_.clear();

        engine::Entity& gone = c.removeZone ? *z : *visitor;
        c.remove(engine(), gone);
        if (c.atFrameEnd) {
            EXPECT_TRUE(journal_.empty());
            steps(1);
        }
        const std::string expected = c.removeZone ? "Visitor: leave Zone" : "Zone: leave Visitor";
        EXPECT_EQ(journal_, std::vector<std::string>{expected});
        steps(5);
        EXPECT_EQ(journal_, std::vector<std::string>{expected}) << "and nothing after";
        engine().destroyNow(zoneRef.get());
        engine().destroyNow(visitorRef.get());
    }
}

TEST_F(TriggerTest, DisabledTriggerIsSilentAndEnablingItInsideEnters) {
    engine::Entity* z = zone();
    auto* trigger = z->getComponent<BoxCollider>();
    trigger->setEnabled(false);
    RigidBody* car = glider("Car", {-5, 0, 0}, 5.0f);
    steps(30);
    EXPECT_TRUE(journal_.empty());

    car->setVelocity({0, 0, 0});
    trigger->setEnabled(true);
    steps(1);
    EXPECT_EQ(countOf(journal_, "Zone: enter Car"), 1u);
    EXPECT_EQ(journal_.size(), 2u);
}

TEST_F(TriggerTest, CollisionMatrixDecidesWhatATriggerHears) {
    engine::ProjectSettings& project = engine().project();
    constexpr int kCar = 8, kZone = 9, kGhost = 10;
    project.setLayersCollide(kZone, kGhost, false);
    engine::Entity* z = zone();
    z->setLayer(kZone);
    RigidBody* car = glider("Car", {-5, 0, 0}, 5.0f);
    car->entity().setLayer(kCar);
    RigidBody* ghost = glider("Ghost", {-5, 0, 1}, 5.0f);
    ghost->entity().setLayer(kGhost);
    steps(30);
    EXPECT_EQ(countOf(journal_, "Zone: enter Car"), 1u);
    EXPECT_EQ(countOf(journal_, "Zone: enter Ghost"), 0u);
    EXPECT_EQ(countOf(journal_, "Ghost: enter Zone"), 0u);

    // Moving to a layer the zone ignores ends the pair at the next step.
    car->setVelocity({0, 0, 0});
    car->entity().setLayer(kGhost);
    steps(1);
    EXPECT_EQ(countOf(journal_, "Zone: leave Car"), 1u);
    // And a change of the matrix lets it back in.
    project.setLayersCollide(kZone, kGhost, true);
    steps(1);
    EXPECT_EQ(countOf(journal_, "Zone: enter Car"), 2u);
}

TEST_F(TriggerTest, StaticAndKinematicCollidersMovedByCodeAreReported) {
    zone();
    engine::Entity* crate = staticBox("Crate", {10, 0, 0}, {1, 1, 1});
    probe(*crate);
    RigidBody* lift = body("Lift", {-10, 0, 0});
    lift->isKinematic = true;
    probe(lift->entity());
    steps(2);
    EXPECT_TRUE(journal_.empty());

    crate->transform().setPosition({1, 0, 0});
    lift->transform().setPosition({-1, 0, 0});
    steps(1);
    EXPECT_EQ(countOf(journal_, "Zone: enter Crate"), 1u);
    EXPECT_EQ(countOf(journal_, "Zone: enter Lift"), 1u);
    steps(20);
    EXPECT_EQ(journal_.size(), 4u) << "resting inside raises nothing more";

    crate->transform().setPosition({10, 0, 0});
    lift->transform().setPosition({-10, 0, 0});
    steps(1);
    EXPECT_EQ(countOf(journal_, "Zone: leave Crate"), 1u);
    EXPECT_EQ(countOf(journal_, "Zone: leave Lift"), 1u);
}

TEST_F(TriggerTest, StaticCollidersAtRestLongSinceStillFollowEveryChange) {
    // A static collider that nothing has changed for a while is no longer looked at each step;
    // each kind of change must still reach the world at the next step.
    constexpr int kCrates = 8, kZones = 9;
    engine::ProjectSettings& project = engine().project();
    const struct {
        const char* what;
        glm::vec3 zoneAt;  // the crate stands at the origin
        bool zonesSeeCrates;
        std::function<void(engine::Entity& zone, engine::Entity& crate, engine::Entity& block)> change;
    } cases[] = {
        {"the zone moved", {20, 0, 0}, true, [](auto& zone, auto&, auto&) { zone.transform().setPosition({1, 0, 0}); }},
        {"the crate moved", {20, 0, 0}, true, [](auto&, auto& crate, auto&) { crate.transform().setPosition({19, 0, 0}); }},
        {"the zone's parent moved", {20, 0, 0}, true, [](auto&, auto&, auto& block) { block.transform().setPosition({-19, 0, 0}); }},
        {"the zone put under another parent", {20, 0, 0}, true,
         [this](auto& zone, auto&, auto& block) {
             zone.transform().setParent(&entity("Lift", {-19, 0, 0}, &block.transform())->transform(), false);
         }},
        {"the zone's layer", {1, 0, 0}, false, [](auto& zone, auto&, auto&) { zone.setLayer(0); }},
        {"the matrix", {1, 0, 0}, false, [&project](auto&, auto&, auto&) { project.setLayersCollide(kCrates, kZones, true); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        project.setLayersCollide(kCrates, kZones, c.zonesSeeCrates);
        engine::Entity* block = entity("Block");
        engine::Entity* z = staticBox("Zone", c.zoneAt, {4, 4, 4});
        z->getComponent<BoxCollider>()->isTrigger = true;
        z->transform().setParent(&block->transform());
        z->setLayer(kZones);
        probe(*z);
        engine::Entity* crate = staticBox("Crate", {0, 0, 0}, {1, 1, 1});
        crate->setLayer(kCrates);
        steps(60);
        journal_.clear();
        c.change(*z, *crate, *block);
        steps(1);
        EXPECT_EQ(journal_, std::vector<std::string>{"Zone: enter Crate"});
        engine().destroy(block);
        engine().destroy(crate);
        steps(1);
        journal_.clear();
    }
}

TEST_F(TriggerTest, StaticTriggerCountsATriggerOnABodyWithinTouchingDistanceOfItsFace) {
    // The zone's face is at x = 2; the ball (a 0.5 m trigger on a body) stands still beside it.
    for (const auto& [gap, touches] : {std::pair{0.005f, true}, std::pair{0.03f, false}}) {
        SCOPED_TRACE(gap);
        engine::Entity* z = zone();
        RigidBody* ball = glider("Ball", {2.5f + gap, 0, 0}, 0.0f);
        ball->getComponent<physics::SphereCollider>()->isTrigger = true;
        steps(2);
        EXPECT_EQ(countOf(journal_, "Zone: enter Ball"), touches ? 1u : 0u);
        engine().destroy(z);
        engine().destroy(&ball->entity());
        steps(1);
        journal_.clear();
    }
}

TEST_F(TriggerTest, MovingFromOneTriggerIntoAnotherLeavesFirst) {
    zone("West", {-5, 0, 0});
    zone("East", {5, 0, 0});
    RigidBody* car = glider("Car", {-5, 0, 0}, 0.0f);
    steps(1);
    journal_.clear();
    car->transform().setPosition({5, 0, 0});
    steps(1);
    EXPECT_EQ(journal_,
              (std::vector<std::string>{"Car: leave West", "West: leave Car", "Car: enter East", "East: enter Car"}));
}

TEST_F(TriggerTest, TriggerOnAMovingBodyFindsStaticColliders) {
    engine::Entity* post = staticBox("Post", {0, 0, 0}, {0.5f, 3, 0.5f});
    probe(*post);
    RigidBody* car = body("Car", {-5, 0, 0});
    car->useGravity = false;
    probe(car->entity());
    engine::Entity* sensor = entity("Sensor", {0, 0, 0}, &car->transform());
    sensor->addComponent<physics::SphereCollider>()->isTrigger = true;
    car->setVelocity({5, 0, 0});
    steps(100);
    EXPECT_EQ(countOf(journal_, "Post: enter Sensor"), 1u);
    EXPECT_EQ(countOf(journal_, "Car: enter Post"), 1u) << "the body's entity hears of its child's trigger";
    EXPECT_EQ(countOf(journal_, "Post: leave Sensor"), 1u);
    // The car's own box hit the post as a collision, not a trigger pair.
    EXPECT_EQ(countOf(journal_, "Post: collide Car"), 1u);
}

TEST_F(TriggerTest, TriggerKeepsItsPairsWhileItsBodyComesAndGoes) {
    engine::Entity* post = staticBox("Post", {0, 0, 0}, {0.5f, 3, 0.5f});
    probe(*post);
    engine::Entity* car = entity("Car", {-0.5f, 0, 0});
    engine::Entity* sensor = entity("Sensor", {0, 0, 0}, &car->transform());
    sensor->addComponent<physics::SphereCollider>()->isTrigger = true;
    auto* rb = car->addComponent<RigidBody>();
    rb->useGravity = false;
    steps(2);
    ASSERT_EQ(journal_, std::vector<std::string>{"Post: enter Sensor"});

    rb->setEnabled(false);  // the sensor turns static where it is
    steps(3);
    rb->setEnabled(true);  // and rides on the body again
    steps(3);
    EXPECT_EQ(journal_, std::vector<std::string>{"Post: enter Sensor"}) << "still overlapping all along";

    rb->setVelocity({0, 0, 5});
    steps(20);
    EXPECT_EQ(countOf(journal_, "Post: leave Sensor"), 1u);
}

TEST_F(TriggerTest, BodyFallingAsleepInsideStaysInside) {
    zone("Zone", {0, 1, 0});
    staticBox("Ground", {0, -0.5f, 0}, {20, 1, 20});
    RigidBody* crate = body("Crate", {0, 2, 0});
    probe(crate->entity());
    stepUntil([&] { return crate->isSleeping(); }, 400);
    ASSERT_TRUE(crate->isSleeping());
    steps(100);
    EXPECT_EQ(countOf(journal_, "Zone: enter Crate"), 1u);
    EXPECT_EQ(countOf(journal_, "Zone: leave Crate"), 0u);

    crate->transform().setPosition({0, 0.5f, 8});
    steps(1);
    EXPECT_EQ(countOf(journal_, "Zone: leave Crate"), 1u);
}

namespace {

/// Gives its entity a solid box and a sleeping body when something enters its trigger, the way
/// a street prop arms itself as a car approaches.
class ArmOnApproach : public engine::Component {
public:
    int arms = 0;
    void onTriggerEnter(engine::Component&) override {
        if (getComponent<RigidBody>()) return;
        entity().addComponent<BoxCollider>()->size = {0.5f, 1, 0.5f};
        auto* rb = entity().addComponent<RigidBody>();
        rb->mass = 5;
        rb->sleep();
        ++arms;
    }
};

}  // namespace

TEST_F(TriggerTest, PropArmedOnApproachKeepsItsPairsAndSleepsUntilHit) {
    staticBox("Ground", {0, -0.5f, 0}, {40, 1, 40});
    engine::Entity* prop = staticBox("Prop", {0, 0.5f, 0}, {4, 1, 4});
    prop->getComponent<BoxCollider>()->isTrigger = true;
    probe(*prop);
    auto* arm = prop->addComponent<ArmOnApproach>();
    RigidBody* car = glider("Car", {-6, 0.6f, 0}, 3.0f);
    car->mass = 20;  // heavy enough to shove a 5 kg prop along the ground

    stepUntil([&] { return arm->arms > 0; }, 200);
    ASSERT_EQ(arm->arms, 1);
    auto* propBody = prop->getComponent<RigidBody>();
    // The car drives on inside the trigger towards the prop.
    stepUntil([&] { return car->transform().position().x > -0.9f; }, 200);
    EXPECT_TRUE(propBody->isSleeping()) << "nothing has touched it yet";
    EXPECT_EQ(countOf(journal_, "Prop: enter Car"), 1u);
    EXPECT_EQ(countOf(journal_, "Prop: leave Car"), 0u) << "rebuilding the prop as a body kept the pair";
    EXPECT_EQ(countOf(journal_, "Prop: collide Ground"), 0u) << "asleep on the ground is not a collision";

    steps(20);
    EXPECT_FALSE(propBody->isSleeping());
    EXPECT_EQ(countOf(journal_, "Prop: collide Car"), 1u);
    EXPECT_GT(prop->transform().position().x, 0.1f) << "knocked along";
    EXPECT_EQ(countOf(journal_, "Prop: enter Car"), 1u);
}

TEST_F(TriggerTest, HandlerThatDisablesTheOtherSideDuringItsEnterEndsThePairCleanly) {
    // Pairs are told to their newer collider first. The visitor switches the zone's trigger off
    // as it hears of it: the zone, not told yet, hears nothing, and the visitor gets its leave
    // right after its enter.
    class Bouncer : public engine::Component {
    public:
        void onTriggerEnter(engine::Component& other) override { other.setEnabled(false); }
    };
    zone();
    engine::Entity* visitor = staticBox("Visitor", {20, 0, 0}, {1, 1, 1});
    probe(*visitor);
    visitor->addComponent<Bouncer>();
    steps(1);
    visitor->transform().setPosition({0, 0, 0});
    steps(1);
    const std::vector<std::string> expected{"Visitor: enter Zone", "Visitor: leave Zone"};
    EXPECT_EQ(journal_, expected);
    steps(3);
    EXPECT_EQ(journal_, expected);
}
