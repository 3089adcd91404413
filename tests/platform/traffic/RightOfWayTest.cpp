// Traffic that cannot lock up: four cars meeting at a box at once, stuck cars removed only where
// the player cannot see it happen, traffic lights, and wheels that stand only on the ground; and
// the far model cars switch to away from the player and back from near it.

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include <gtest/gtest.h>

#include "TrafficTestSupport.h"
#include "platform/engine/Camera.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/RigidBody.h"
#include "platform/traffic/RouteDriver.h"
#include "platform/traffic/TrafficLight.h"
#include "platform/traffic/TrafficSpawner.h"
#include "platform/vehicle/VehicleController.h"
#include "platform/vehicle/model/VehicleModel.h"

using traffic::LanePath;
using traffic::LanePoint;
using traffic::TrafficLight;
using traffic::TrafficSpawner;

namespace {

constexpr const char* kTestCar = "templates/TrafficCar.json";

/// Four arms of 300 m meeting at O, speed limit 12 m/s.
constexpr const char* kCross = R"({
  "nodes": [{"id": "O", "position": [0, 0, 0]}, {"id": "W", "position": [-300, 0, 0]}, {"id": "E", "position": [300, 0, 0]},
            {"id": "S", "position": [0, 0, -300]}, {"id": "N", "position": [0, 0, 300]}],
  "segments": [{"from": "W", "to": "O", "speedLimit": 12}, {"from": "O", "to": "E", "speedLimit": 12},
               {"from": "S", "to": "O", "speedLimit": 12}, {"from": "O", "to": "N", "speedLimit": 12}]
})";
constexpr float kBoxAt = 300.0f - 6.5f;  ///< where the arms' lanes into O end

class RightOfWayTest : public traffic_test::TrafficWorld {
protected:
    void SetUp() override {
        TrafficWorld::SetUp();
        addGround();
        addRoads("Cross", traffic_test::roads(kCross));
        player_ = engine().createEntity("PlayerCar");
        player_->transform().setPosition({-60, 0, -60});
        engine::Entity* e = engine().createEntity("TrafficSpawner", &player_->transform());
        spawner_ = e->addComponent<TrafficSpawner>();
        spawner_->carTemplate = {kTestCar};
        spawner_->settings.carCount = 0;
    }
    LanePoint at(const std::string& key, float distance) {
        const auto id = graph().findLane(key);
        EXPECT_NE(id, traffic::kNoLane) << key;
        const traffic::Lane& l = graph().lane(id);
        return LanePoint{id, distance, l.pointAt(distance), l.directionAt(distance), 0.0f};
    }
    engine::Entity* carOn(const std::string& in, const std::string& out, float before) {
        return spawner_->spawnCar(graph().route(at(in, kBoxAt - before), at(out, 120.0f)));
    }
    engine::Entity* camera(const glm::vec3& position, float yaw) {
        engine::Entity* e = engine().createEntity("Main Camera");
        EXPECT_TRUE(e->setTag("MainCamera"));
        e->transform().setPosition(position);
        e->transform().setEulerAngles({0, yaw, 0});
        e->addComponent<engine::Camera>()->fieldOfView = 60.0f;
        return e;
    }
    float speedOf(engine::Entity* car) { return spawner_->speedOf(*car); }

    engine::Entity* player_ = nullptr;
    TrafficSpawner* spawner_ = nullptr;
};

}  // namespace

TEST_F(RightOfWayTest, FourCarsArrivingOnEveryArmAtOnceAllGetThrough) {
    // Every car straight on, all the same distance from the box: each one's way crosses two others'.
    struct Way {
        const char* in;
        const char* out;
    };
    const Way ways[] = {{"W-O>0", "O-E>0"}, {"O-E<0", "W-O<0"}, {"S-O>0", "O-N>0"}, {"O-N<0", "S-O<0"}};
    std::vector<engine::Entity*> cars;
    for (const Way& w : ways) {
        cars.push_back(carOn(w.in, w.out, 40.0f));
        ASSERT_NE(cars.back(), nullptr) << w.in;
    }
    float closest = 1e9f;
    int through = 0;
    for (int i = 0; i < 45 * 50 && through < 4; ++i) {
        engine().frame(0.02);
        int eastWest = 0, northSouth = 0;  // holders of the box, by the way they cross it
        through = 0;
        for (std::size_t a = 0; a < cars.size(); ++a) {
            (a < 2 ? eastWest : northSouth) += spawner_->reservationOf(*cars[a]) == "O" ? 1 : 0;
            // Through: more than 30 m past the node on its way out.
            const glm::vec3 p = cars[a]->transform().position();
            const glm::vec3 start = graph().lane(graph().findLane(ways[a].out)).pointAt(0.0f);
            if (glm::length(glm::vec2(p.x - start.x, p.z - start.z)) > 30.0f && glm::length(glm::vec2(p.x, p.z)) > 30.0f &&
                glm::dot(glm::vec2(p.x, p.z), glm::vec2(start.x, start.z)) > 0.0f) {
                ++through;
            }
            for (std::size_t b = a + 1; b < cars.size(); ++b) {
                closest = std::min(closest, glm::length(cars[a]->transform().position() - cars[b]->transform().position()));
            }
        }
        // Opposite straights keep apart and may share the box; crossing ways never.
        ASSERT_FALSE(eastWest > 0 && northSouth > 0) << "crossing ways in the box at once at frame " << i;
    }
    EXPECT_EQ(through, 4) << "not every car got through within 45 s";
    EXPECT_GT(closest, 3.0f);
    EXPECT_EQ(spawner_->stuckRemoved(), 0u);
    EXPECT_LT(spawner_->longestStopSeconds(), 20.0f);
}

TEST_F(RightOfWayTest, AStuckCarIsRemovedOnlyOnceOutOfView) {
    // A car that stops for nothing that will pass: its way ends in the middle of the road.
    LanePath dead;
    dead.lanes = {graph().findLane("W-O>0")};
    dead.startDistance = 100.0f;
    dead.endDistance = 101.0f;
    spawner_->initialize();  // removing cars is part of keeping them
    engine::Entity* stuck = spawner_->spawnCar(dead);
    ASSERT_NE(stuck, nullptr);
    engine::Ref<engine::Entity> ref = stuck;
    const glm::vec3 where = stuck->transform().position();
    // The camera looks at it from 40 m away.
    engine::Entity* cam = camera(where + glm::vec3(-40.0f, 3.0f, 0.0f), 90.0f);
    ASSERT_TRUE(spawner_->isInView(where));
    seconds(TrafficSpawner::kStuckRemove + 15.0);
    ASSERT_EQ(spawner_->carCount(), 1u) << "removed while in view";
    EXPECT_GT(spawner_->longestStopSeconds(), TrafficSpawner::kStuckRemove);
    EXPECT_EQ(spawner_->stuckRemoved(), 0u);
    // The camera turns away: it goes within a few frames.
    cam->transform().setEulerAngles({0, -90, 0});
    ASSERT_FALSE(spawner_->isInView(where));
    for (int i = 0; i < 5; ++i) engine().frame(0.02);
    EXPECT_EQ(spawner_->carCount(), 0u);
    EXPECT_EQ(spawner_->stuckRemoved(), 1u);
    EXPECT_EQ(ref.get(), nullptr);
}

TEST(TrafficLightTest, PhasesRunGreenAmberRedForEachGroupInTurn) {
    TrafficLight light;
    light.greenSeconds = 10.0f;
    light.amberSeconds = 3.0f;
    light.allRedSeconds = 2.0f;
    using S = TrafficLight::Signal;
    struct Case {
        double t;
        S group0, group1;
    };
    const Case cases[] = {
        {0.0, S::Green, S::Red},  {9.9, S::Green, S::Red},  {10.0, S::Amber, S::Red}, {12.9, S::Amber, S::Red},
        {13.0, S::Red, S::Red},   {14.9, S::Red, S::Red},   {15.0, S::Red, S::Green}, {25.0, S::Red, S::Amber},
        {28.0, S::Red, S::Red},   {30.0, S::Green, S::Red}, {-1.0, S::Red, S::Red},   {1000020.0, S::Green, S::Red},
    };
    EXPECT_FLOAT_EQ(light.cycleSeconds(), 30.0f);
    for (const Case& c : cases) {
        EXPECT_EQ(light.signalAt(0, c.t), c.group0) << "t " << c.t;
        EXPECT_EQ(light.signalAt(1, c.t), c.group1) << "t " << c.t;
        // Never both green, never one green while the other is amber.
        EXPECT_FALSE(light.signalAt(0, c.t) != S::Red && light.signalAt(1, c.t) != S::Red) << "t " << c.t;
    }
    light.offsetSeconds = 15.0f;
    EXPECT_EQ(light.signalAt(1, 0.0), S::Green);
    EXPECT_EQ(TrafficLight::groupOf({1, 0, 0.2f}), 0);
    EXPECT_EQ(TrafficLight::groupOf({-0.1f, 0, -1}), 1);
}

TEST_F(RightOfWayTest, CarsStopAtARedLightAndGoOnGreen) {
    engine::Entity* lightEntity = engine().createEntity("TrafficLight O");
    auto* light = lightEntity->addComponent<TrafficLight>();
    light->node = "O";
    light->greenSeconds = 10.0f;
    light->amberSeconds = 3.0f;
    light->allRedSeconds = 2.0f;
    // The lamps it draws: a red and a green one for group 1 (north-south).
    engine::Entity* red = engine().createEntity("Lamp1 Red", &lightEntity->transform());
    engine::Entity* green = engine().createEntity("Lamp1 Green", &lightEntity->transform());
    // North-south is red for the first 15 s; a car coming from the south 60 m before the box.
    engine::Entity* car = carOn("S-O>0", "O-N>0", 60.0f);
    ASSERT_NE(car, nullptr);
    float furthest = -1e9f;
    for (int i = 0; i < 14 * 50; ++i) {
        engine().frame(0.02);
        furthest = std::max(furthest, car->transform().position().z);
    }
    EXPECT_LT(furthest, -6.5f) << "it ran the red light";
    EXPECT_GT(furthest, -15.0f) << "it stopped far short of the line";
    EXPECT_LT(std::fabs(speedOf(car)), 0.3f);
    EXPECT_EQ(spawner_->waitingAtRedCount(), 1u);
    EXPECT_FLOAT_EQ(red->transform().localScale().x, 1.0f);
    EXPECT_FLOAT_EQ(green->transform().localScale().x, 0.0f);
    seconds(6);  // green from 15 s
    EXPECT_FLOAT_EQ(green->transform().localScale().x, 1.0f);
    EXPECT_FLOAT_EQ(red->transform().localScale().x, 0.0f);
    seconds(6);
    EXPECT_GT(car->transform().position().z, 30.0f);
    EXPECT_LT(spawner_->longestStopSeconds(), 1.0f);  // waiting at red is not being stuck
}

class WheelRays : public RightOfWayTest, public ::testing::WithParamInterface<bool> {};

TEST_P(WheelRays, SeeTheGroundButNotAnotherCarsBody) {
    const bool overACar = GetParam();
    glm::vec3 base{-150.0f, 0.0f, 40.0f};
    if (overACar) {
        // A traffic car, and right above its roof another car, its wheels within reach of that roof.
        LanePath standing;
        standing.lanes = {graph().findLane("W-O>0")};
        standing.startDistance = 150.0f;
        standing.endDistance = 150.5f;
        engine::Entity* below = spawner_->spawnCar(standing);
        ASSERT_NE(below, nullptr);
        const auto* box = below->getComponent<physics::BoxCollider>();
        base = below->transform().position() + glm::vec3(0.0f, box->center.y + 0.5f * box->size.y + 0.1f, 0.0f);
    }
    auto made = engine().instantiate({kTestCar}, base + glm::vec3(0.0f, 0.1f, 0.0f), glm::quat(1, 0, 0, 0));
    ASSERT_TRUE(made) << made.error();
    auto* controller = (*made)->getComponent<vehicle::VehicleController>();
    for (int i = 0; i < 50; ++i) engine().frame(0.02);
    ASSERT_NE(controller->model(), nullptr);
    int touching = 0;
    for (const auto& wheel : controller->model()->wheels()) touching += wheel.contact ? 1 : 0;
    EXPECT_EQ(touching, overACar ? 0 : 4);
}

INSTANTIATE_TEST_SUITE_P(Under, WheelRays, ::testing::Values(false, true),
                         [](const auto& param) { return param.param ? "ACarsRoof" : "TheGround"; });

// A car driving its body goes far when the player leaves (and when it is out of the camera's
// view beyond the smaller radius), and back when the player comes near or looks at it: each
// time where it was and at the speed it had, and on its body again it drives on at that speed.
TEST_F(RightOfWayTest, CarsSwitchBetweenTheNearAndTheFarModelKeepingPlaceAndSpeed) {
    player_->transform().setPosition({-250.0f, 0.0f, 12.0f});
    engine::Entity* cam = camera({-250.0f, 3.0f, 12.0f}, 90.0f);  // looking east, along the car's way
    engine::Entity* car = carOn("W-O>0", "O-E>0", 260.0f);         // at x = -226.5, going east at 12 m/s
    ASSERT_NE(car, nullptr);
    auto* body = car->getComponent<physics::RigidBody>();
    auto* controller = car->getComponent<vehicle::VehicleController>();
    seconds(6.0);
    ASSERT_FALSE(spawner_->isFar(*car));
    ASSERT_GT(speedOf(car), 10.0f);

    // One frame at a time across a switch: the car moves on by about a frame's travel, never jumps,
    // and keeps its speed.
    auto across = [&](const char* what, bool far, auto&& change) {
        const glm::vec3 before = car->transform().position();
        const float speed = speedOf(car);
        change();
        engine().frame(0.02);
        EXPECT_EQ(spawner_->isFar(*car), far) << what;
        EXPECT_EQ(body->isKinematic, far) << what;
        EXPECT_EQ(controller->enabled(), !far) << what;
        const glm::vec3 step = car->transform().position() - before;
        EXPECT_NEAR(step.x, speed * 0.02f, 0.6f) << what;
        EXPECT_LT(std::fabs(step.y) + std::fabs(step.z), 0.6f) << what;
        EXPECT_NEAR(speedOf(car), speed, 0.5f) << what;
        glm::vec3 last = car->transform().position();
        for (int i = 0; i < 100; ++i) {
            engine().frame(0.02);
            const glm::vec3 p = car->transform().position();
            EXPECT_LT(glm::length(p - last), 0.5f) << what << ", frame " << i;
            EXPECT_NEAR(p.z, -1.75f, 0.6f) << what << ", frame " << i;  // on its lane
            EXPECT_NEAR(p.y, before.y, 0.3f) << what << ", frame " << i;
            EXPECT_NEAR(speedOf(car), speed, 1.5f) << what << ", frame " << i;
            last = p;
        }
        EXPECT_GT(glm::dot(car->transform().up(), glm::vec3(0, 1, 0)), 0.95f) << what;
    };
    // The player drives off north: 150 m away, the car goes far, seen or not.
    across("the player left", true, [&] {
        player_->transform().setPosition(car->transform().position() + glm::vec3(20.0f, 0.0f, 160.0f));
        cam->transform().setPosition(player_->transform().position() + glm::vec3(0.0f, 3.0f, 0.0f));
        cam->transform().setEulerAngles({0, 180, 0});  // looking back south at it
    });
    // The player comes back behind it, looking the other way: within 50 m it drives its body again.
    across("the player came near", false, [&] {
        player_->transform().setPosition(car->transform().position() + glm::vec3(-20.0f, 0.0f, 8.0f));
        cam->transform().setPosition(player_->transform().position() + glm::vec3(0.0f, 3.0f, 0.0f));
        cam->transform().setEulerAngles({0, -90, 0});  // looking west, away from it
    });
    EXPECT_FALSE(spawner_->isInView(car->transform().position()));
    EXPECT_NE(controller->model(), nullptr);
    // Out of view 70 m away it goes far, and back as soon as the camera turns to it.
    across("out of view beyond 50 m", true, [&] {
        player_->transform().setPosition(car->transform().position() + glm::vec3(-60.0f, 0.0f, 8.0f));
        cam->transform().setPosition(player_->transform().position() + glm::vec3(0.0f, 3.0f, 0.0f));
    });
    across("the camera turned to it", false, [&] { cam->transform().setEulerAngles({0, 90, 0}); });
    EXPECT_EQ(spawner_->stuckRemoved(), 0u);
}

// A traffic car whose way out of a box is full waits a few seconds, then takes another way that
// has room: a ring of full lanes, each queue waiting for the next, comes apart that way.
TEST_F(RightOfWayTest, ACarWhoseWayOutIsFullTakesAnotherWay) {
    // A car standing for good on the first metres of the east exit.
    LanePath standing;
    standing.lanes = {graph().findLane("O-E>0")};
    standing.startDistance = 8.0f;
    standing.endDistance = 8.5f;
    engine::Entity* blocker = spawner_->spawnCar(standing);
    ASSERT_NE(blocker, nullptr);
    // A car from the west that planned to go straight on, east, and on at random from there.
    LanePath east;
    east.lanes = {graph().findLane("W-O>0"), graph().findLane("W-O>0~O-E>0"), graph().findLane("O-E>0")};
    east.startDistance = kBoxAt - 40.0f;
    ASSERT_NE(east.lanes[1], traffic::kNoLane);
    engine::Entity* car = spawner_->spawnCar(east);
    ASSERT_NE(car, nullptr);
    seconds(25.0);
    const glm::vec3 p = car->transform().position();
    EXPECT_GT(std::fabs(p.z), 20.0f) << "still at the box, at " << p.x << " " << p.z;  // gone north or south
    EXPECT_LT(p.x, 5.0f);
}

TEST_F(RightOfWayTest, CarsChoosingTheirWayMostlyKeepOutOfAQueue) {
    // Three cars standing for good on the east exit, a queue the box ahead lets through slowly.
    for (float at : {8.0f, 16.0f, 24.0f}) {
        LanePath standing;
        standing.lanes = {graph().findLane("O-E>0")};
        standing.startDistance = at;
        standing.endDistance = at + 0.5f;
        ASSERT_NE(spawner_->spawnCar(standing), nullptr);
    }
    // Cars coming from the west, each to choose its way at the box within the first step. Chosen
    // evenly, a third of them would join the queue.
    std::vector<engine::Entity*> coming;
    for (int k = 0; k < 9; ++k) {
        LanePath open;
        open.lanes = {graph().findLane("W-O>0")};
        open.startDistance = kBoxAt - 20.0f - 7.0f * static_cast<float>(k);
        coming.push_back(spawner_->spawnCar(open));
        ASSERT_NE(coming.back(), nullptr);
    }
    seconds(0.02);
    std::map<std::string, int> exits;
    for (engine::Entity* car : coming) {
        const LanePath* path = spawner_->pathOf(*car);
        ASSERT_NE(path, nullptr);
        ASSERT_GE(path->lanes.size(), 2u);
        const std::string& way = graph().lane(path->lanes[1]).key;
        ++exits[way.substr(way.find('~') + 1)];
    }
    EXPECT_LE(exits["O-E>0"], 1);
    // The others still spread over the ways that are free.
    EXPECT_GE(exits["O-N>0"], 2);
    EXPECT_GE(exits["S-O<0"], 2);
}

// drive-to's driver, coming from the north to go straight on south, meets a traffic car that holds
// the box, standing at its west edge. For a left turn, whose way crosses the driver's, the driver
// waits before the box as long as the traffic car holds it (met in the box, each would stand for
// the other), then goes on; for a straight way north, which keeps apart from its own, it goes
// straight through beside it.
struct BoxHolder {
    const char* name;
    const char* in;
    const char* out;
    bool crosses;
};

void PrintTo(const BoxHolder& holder, std::ostream* out) { *out << holder.name; }

class RouteDriverAtABox : public RightOfWayTest, public ::testing::WithParamInterface<BoxHolder> {};

TEST_P(RouteDriverAtABox, WaitsOnlyForAHolderWhoseWayCrossesItsOwn) {
    const BoxHolder& holder = GetParam();
    // The player's car, 35 m before the box on the southbound lane, with the spawner on it.
    const LanePoint start = at("O-N<0", kBoxAt - 35.0f);
    const float yaw = glm::degrees(std::atan2(start.direction.x, start.direction.z));
    auto made = engine().instantiate({kTestCar}, start.position + glm::vec3(0.0f, 0.15f, 0.0f), engine::quatFromEuler({0.0f, yaw, 0.0f}));
    ASSERT_TRUE(made) << made.error();
    engine::Entity* me = *made;
    ASSERT_TRUE(spawner_->entity().transform().setParent(&me->transform(), false));
    ASSERT_EQ(&spawner_->playerCar(), me);
    // The traffic car: into the box by its way, its path ending a metre into it, so it stands at
    // the box's edge holding it (until it has stood for the holder time-out).
    LanePath standing;
    standing.lanes = {graph().findLane(holder.in), graph().findLane(std::string(holder.in) + "~" + holder.out)};
    ASSERT_NE(standing.lanes[1], traffic::kNoLane);
    standing.startDistance = kBoxAt - 12.0f;
    standing.endDistance = 1.0f;
    engine::Entity* car = spawner_->spawnCar(standing);
    ASSERT_NE(car, nullptr);
    for (int i = 0; i < 6 * 50 && spawner_->reservationOf(*car).empty(); ++i) engine().frame(0.02);
    ASSERT_EQ(spawner_->reservationOf(*car), "O");

    auto* route = me->addComponent<traffic::RouteDriver>();
    route->setDestination({-1.75f, 0.0f, -120.0f});
    bool enteredWhileHeld = false;
    float nearest = 1e9f;
    for (int i = 0; i < 40 * 50 && !route->hasArrived(); ++i) {
        engine().frame(0.02);
        const glm::vec3 p = me->transform().position();
        const bool inBox = std::fabs(p.x) < 6.5f && std::fabs(p.z) < 6.5f;
        enteredWhileHeld = enteredWhileHeld || (inBox && spawner_->reservationOf(*car) == "O");
        nearest = std::min(nearest, glm::length(p - car->transform().position()));
    }
    EXPECT_TRUE(route->hasArrived()) << "stopped at " << me->transform().position().z;
    EXPECT_EQ(enteredWhileHeld, !holder.crosses);
    EXPECT_GT(nearest, 3.0f);
}

INSTANTIATE_TEST_SUITE_P(Holders, RouteDriverAtABox,
                         ::testing::Values(BoxHolder{"LeftTurnFromTheWest", "W-O>0", "O-N>0", true},
                                           BoxHolder{"StraightFromTheSouth", "S-O>0", "O-N>0", false}),
                         [](const auto& param) { return std::string(param.param.name); });
