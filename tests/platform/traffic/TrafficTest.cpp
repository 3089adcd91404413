// Traffic on a real engine: cars spawned around the player out of sight and removed far away,
// driving their lanes through junctions, keeping their distance and taking turns at a box.

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include <gtest/gtest.h>

#include "TrafficTestSupport.h"
#include "platform/engine/Audio.h"
#include "platform/engine/AudioListener.h"
#include "platform/engine/AudioMixer.h"
#include "platform/engine/Camera.h"
#include "platform/physics/RigidBody.h"
#include "platform/traffic/CarPainter.h"
#include "platform/traffic/TrafficManager.h"
#include "platform/traffic/TrafficSpawner.h"
#include "platform/vehicle/VehicleAudio.h"
#include "platform/vehicle/VehicleController.h"

using traffic::LaneGraph;
using traffic::LanePath;
using traffic::LanePoint;
using traffic::TrafficSpawner;

namespace {

constexpr const char* kTestCar = "templates/TrafficCar.json";

/// Records every car it is asked to paint.
class RecordingPainter : public engine::Component, public traffic::CarPainter {
public:
    struct Call {
        engine::Entity* car;
        engine::InstanceId id;  ///< never reused, unlike the address
        glm::vec3 position;
        std::int64_t frame;
    };
    std::vector<Call> calls;
    void paint(engine::Entity& car) override { calls.push_back({&car, car.instanceId(), car.transform().position(), car.engine().frameCount()}); }
};

/// Counts collisions with anything but the ground.
class CrashProbe : public engine::Component {
public:
    int crashes = 0;
    void onCollisionEnter(const engine::CollisionInfo& collision) override {
        if (collision.other && collision.other->name() != "Ground") ++crashes;
    }
};

float flatDistance(const glm::vec3& a, const glm::vec3& b) { return glm::length(glm::vec2(a.x - b.x, a.z - b.z)); }

/// A grid of two-way roads, `n` × `n` nodes `spacing` metres apart, centred on the origin.
traffic::RoadData grid(int n, float spacing, float speedLimit) {
    traffic::RoadData data;
    auto id = [](int i, int j) { return "G" + std::to_string(i) + "_" + std::to_string(j); };
    const float half = 0.5f * spacing * static_cast<float>(n - 1);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            data.nodes.push_back({id(i, j), {static_cast<float>(i) * spacing - half, 0.0f, static_cast<float>(j) * spacing - half}});
            traffic::RoadSegment s;
            s.speedLimit = speedLimit;
            if (i + 1 < n) {
                s.from = id(i, j), s.to = id(i + 1, j), s.id = s.from + "-" + s.to;
                data.segments.push_back(s);
            }
            if (j + 1 < n) {
                s.from = id(i, j), s.to = id(i, j + 1), s.id = s.from + "-" + s.to;
                data.segments.push_back(s);
            }
        }
    }
    return data;
}

/// Four arms of `length` metres meeting at O, speed limit 12 m/s.
constexpr const char* kCross = R"({
  "nodes": [{"id": "O", "position": [0, 0, 0]}, {"id": "W", "position": [-300, 0, 0]}, {"id": "E", "position": [300, 0, 0]},
            {"id": "S", "position": [0, 0, -300]}, {"id": "N", "position": [0, 0, 300]}],
  "segments": [{"from": "W", "to": "O", "speedLimit": 12}, {"from": "O", "to": "E", "speedLimit": 12},
               {"from": "S", "to": "O", "speedLimit": 12}, {"from": "O", "to": "N", "speedLimit": 12}]
})";

class TrafficTest : public traffic_test::TrafficWorld {
protected:
    void SetUp() override {
        TrafficWorld::SetUp();
        addGround();
    }
    /// A player marker (no body) with the spawner under it.
    void makePlayer(const glm::vec3& at, engine::Entity* car = nullptr) {
        player_ = car ? car : engine().createEntity("PlayerCar");
        player_->transform().setPosition(at);
        engine::Entity* e = engine().createEntity("TrafficSpawner", &player_->transform());
        painter_ = e->addComponent<RecordingPainter>();
        spawner_ = e->addComponent<TrafficSpawner>();
        spawner_->carTemplate = {kTestCar};
        spawner_->settings.carCount = 0;
    }
    void makeCamera(const glm::vec3& at, float yawDegrees) {
        engine::Entity* e = engine().createEntity("Main Camera");
        ASSERT_TRUE(e->setTag("MainCamera"));
        e->transform().setPosition(at);
        e->transform().setEulerAngles({0, yawDegrees, 0});
        e->addComponent<engine::Camera>()->fieldOfView = 60.0f;
        camera_ = e;
    }
    LanePoint at(const std::string& key, float distance) {
        const auto id = graph().findLane(key);
        EXPECT_NE(id, traffic::kNoLane) << key;
        const traffic::Lane& l = graph().lane(id);
        return LanePoint{id, distance, l.pointAt(distance), l.directionAt(distance), 0.0f};
    }
    std::vector<std::string> keys(const LanePath& path) {
        std::vector<std::string> out;
        for (auto id : path.lanes) out.push_back(graph().lane(id).key);
        return out;
    }
    /// Metres from a position to the nearest point of some lanes, seen from above.
    float offLanes(const std::vector<std::string>& lanes, const glm::vec3& p) {
        float best = 1e9f;
        for (const std::string& key : lanes) {
            const traffic::Lane& lane = graph().lane(graph().findLane(key));
            float d = 0.0f;
            lane.project(p, 0.0f, lane.length(), &d);
            best = std::min(best, d);
        }
        return best;
    }
    float speedOf(engine::Entity* car) { return spawner_->speedOf(*car); }

    engine::Entity* player_ = nullptr;
    engine::Entity* camera_ = nullptr;
    TrafficSpawner* spawner_ = nullptr;
    RecordingPainter* painter_ = nullptr;
};

}  // namespace

TEST_F(TrafficTest, KeepsItsCarsAroundThePlayerOutOfSightAndRemovesThemFarAway) {
    addRoads("Grid", grid(7, 80.0f, 12.0f));
    makePlayer({40, 0, 40});  // in the middle of a block
    makeCamera({40, 2, 40}, 0.0f);
    const float halfAngle = glm::degrees(std::atan(std::tan(glm::radians(30.0f)) * 2.0f)) + 10.0f;
    EXPECT_NEAR(spawner_->viewHalfAngle(), halfAngle, 1e-3f);
    spawner_->settings.carCount = 12;
    spawner_->initialize();

    auto checkNewCars = [&](std::size_t from) {
        for (std::size_t i = from; i < painter_->calls.size(); ++i) {
            const auto& call = painter_->calls[i];
            const glm::vec3 centre = player_->transform().position();
            const float d = flatDistance(call.position, centre);
            EXPECT_GE(d, 60.0f);
            EXPECT_LE(d, 150.0f);
            const glm::vec3 to = glm::normalize(call.position - camera_->transform().position());
            EXPECT_GT(glm::degrees(std::acos(glm::dot(to, camera_->transform().forward()))), halfAngle) << "in view";
        }
    };
    for (int i = 0; i < 40; ++i) engine().frame(0.02);
    ASSERT_EQ(spawner_->carCount(), 12u);
    ASSERT_EQ(painter_->calls.size(), 12u);
    checkNewCars(0);
    std::map<std::int64_t, int> perFrame;
    for (const auto& call : painter_->calls) EXPECT_LE(++perFrame[call.frame], 1) << "more than one car in frame " << call.frame;
    const int trafficLayer = *engine().project().layerIndex("TrafficCar");
    for (engine::Entity* car : spawner_->cars()) {
        EXPECT_EQ(car->layer(), trafficLayer);
        auto* body = car->getComponent<physics::RigidBody>();
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(body->isKinematic, spawner_->isFar(*car));  // a real body, kinematic only while far
    }

    // Driving on, cars that leave are replaced, each new one painted once, never in sight.
    std::size_t seen = painter_->calls.size();
    for (int i = 0; i < 30 * 50; ++i) {
        engine().frame(0.02);
        if (painter_->calls.size() != seen) {
            checkNewCars(seen);
            seen = painter_->calls.size();
        }
        for (engine::Entity* car : spawner_->cars()) {
            ASSERT_LE(flatDistance(car->transform().position(), player_->transform().position()), 200.5f);
        }
    }
    EXPECT_EQ(spawner_->carCount(), 12u);
    std::set<engine::InstanceId> painted;
    for (const auto& call : painter_->calls) EXPECT_TRUE(painted.insert(call.id).second) << "painted twice";
    for (engine::Entity* car : spawner_->cars()) EXPECT_EQ(painted.count(car->instanceId()), 1u);

    // The player jumps far from every road: every car goes, one a frame, and none comes back.
    player_->transform().setPosition({3000, 0, 3000});
    camera_->transform().setPosition({3000, 2, 3000});
    std::size_t count = spawner_->carCount();
    for (int i = 0; i < 20; ++i) {
        engine().frame(0.02);
        EXPECT_GE(spawner_->carCount() + 1, count);
        count = spawner_->carCount();
    }
    EXPECT_EQ(spawner_->carCount(), 0u);
    EXPECT_EQ(traffic::trafficCarCount(engine()), 0u);
}

TEST_F(TrafficTest, TheManagersSettingsAndTemplateApplyAndABadTemplateStopsSpawning) {
    addRoads("Grid", grid(5, 80.0f, 12.0f));
    engine::Entity* managerEntity = engine().createEntity("TrafficManager");
    auto* manager = managerEntity->addComponent<traffic::TrafficManager>();
    manager->carCount = 3;
    manager->carTemplate = {kTestCar};
    makePlayer({40, 0, 40});
    spawner_->carTemplate = {};
    spawner_->initialize();
    for (int i = 0; i < 30; ++i) engine().frame(0.02);
    EXPECT_EQ(spawner_->carCount(), 3u);

    manager->carCount = 6;
    manager->carTemplate = {"templates/NoSuchCar.json"};
    for (int i = 0; i < 30; ++i) engine().frame(0.02);
    EXPECT_EQ(spawner_->carCount(), 3u);
    EXPECT_EQ(capture_->count("Traffic: cannot make a traffic car from templates/NoSuchCar.json"), 1u);
}

struct Turn {
    const char* name;
    const char* exit;     ///< the lane the car leaves the junction by
    float maxOffPath;     ///< m
    float minBoxSpeed;    ///< m/s, the least within 6 m of the junction's centre
};

class TrafficTurns : public TrafficTest, public ::testing::WithParamInterface<Turn> {};

TEST_P(TrafficTurns, ACarFollowsItsLaneThroughAJunctionAtAboutTheLaneSpeed) {
    addRoads("Cross", traffic_test::roads(kCross));
    makePlayer({-150, 0, 40});
    spawner_->farModel = false;  // the car drives its body all the way
    const LanePath route = graph().route(at("W-O>0", 20.0f), at(GetParam().exit, 120.0f));
    ASSERT_EQ(route.lanes.size(), 3u);
    engine::Entity* car = spawner_->spawnCar(route);
    ASSERT_NE(car, nullptr);
    const std::vector<std::string> lanes = keys(route);  // lane ids change with the graph's version

    float worstOff = 0.0f, boxSpeed = -1.0f, cruiseSum = 0.0f;
    int cruiseSamples = 0;
    bool held = false;
    for (int i = 0; i < 45 * 50; ++i) {
        engine().frame(0.02);
        if (i == 600) addRoads("Elsewhere", traffic_test::roads(R"({"nodes": [{"id": "P", "position": [900, 0, 900]},
            {"id": "Q", "position": [1000, 0, 900]}], "segments": [{"from": "P", "to": "Q"}]})"));  // a new graph version
        const glm::vec3 p = car->transform().position();
        worstOff = std::max(worstOff, offLanes(lanes, p));
        if (p.x > -200.0f && p.x < -60.0f && std::fabs(p.z) < 3.0f) {
            cruiseSum += speedOf(car);
            ++cruiseSamples;
        }
        if (flatDistance(p, {0, 0, 0}) < 6.0f) boxSpeed = boxSpeed < 0.0f ? speedOf(car) : std::min(boxSpeed, speedOf(car));
        if (spawner_->reservationOf(*car) == "O") held = true;
    }
    ASSERT_GT(cruiseSamples, 0);
    EXPECT_NEAR(cruiseSum / static_cast<float>(cruiseSamples), 12.0f, 1.2f);
    EXPECT_LT(worstOff, GetParam().maxOffPath);
    EXPECT_GE(boxSpeed, GetParam().minBoxSpeed);
    EXPECT_TRUE(held);
    EXPECT_EQ(spawner_->reservationOf(*car), "");  // given back once through
    const glm::vec3 end = graph().lane(graph().findLane(lanes.back())).pointAt(120.0f);
    EXPECT_LT(flatDistance(car->transform().position(), end), 3.0f);  // stopped at the route's end
    EXPECT_LT(std::fabs(speedOf(car)), 0.3f);
}

INSTANTIATE_TEST_SUITE_P(Ways, TrafficTurns,
                         ::testing::Values(Turn{"Straight", "O-E>0", 0.5f, 10.0f}, Turn{"Right", "S-O<0", 1.3f, 2.0f},
                                           Turn{"Left", "O-N>0", 1.3f, 3.0f}),
                         [](const auto& param) { return std::string(param.param.name); });

class TrafficFollowing : public TrafficTest, public ::testing::WithParamInterface<bool> {};

TEST_P(TrafficFollowing, ACarGoesRoundAParkedTrafficCarButWaitsBehindThePlayer) {
    const bool behindThePlayer = GetParam();
    addRoads("Road", traffic_test::roads(R"({"nodes": [{"id": "W", "position": [-300, 0, 0]}, {"id": "E", "position": [300, 0, 0]}],
                                             "segments": [{"from": "W", "to": "E"}]})"));
    engine::Entity* stopped = nullptr;
    if (behindThePlayer) {
        auto made = engine().instantiate({"templates/PlayerCar.json"}, {-150.0f, 0.1f, -1.75f}, engine::quatFromEuler({0, 90, 0}));
        ASSERT_TRUE(made) << made.error();
        stopped = *made;
        stopped->getComponent<vehicle::VehicleController>()->write(vehicle::Driver::Player, {0.0f, 0.0f, 1.0f, 0.0f});
        makePlayer({-150.0f, 0.1f, -1.75f}, stopped);
    } else {
        makePlayer({-150, 0, 30});
        LanePath standing;
        standing.lanes = {graph().findLane("W-E>0")};
        standing.startDistance = 150.0f;
        standing.endDistance = 150.5f;
        stopped = spawner_->spawnCar(standing);
        ASSERT_NE(stopped, nullptr);
    }
    LanePath open;
    open.lanes = {graph().findLane("W-E>0")};
    open.startDistance = 20.0f;
    engine::Entity* follower = spawner_->spawnCar(open);
    ASSERT_NE(follower, nullptr);
    auto* probe = follower->addComponent<CrashProbe>();

    float closest = 1e9f, fastest = 0.0f;
    auto step = [&] {
        engine().frame(0.02);
        closest = std::min(closest, flatDistance(follower->transform().position(), stopped->transform().position()));
        fastest = std::max(fastest, speedOf(follower));
    };
    bool passed = false;
    for (int i = 0; i < 20 * 50; ++i) {
        step();
        passed = passed || spawner_->isPassing(*follower);
    }
    EXPECT_GT(fastest, 12.0f);
    if (behindThePlayer) {
        // The player's car is the player's: it waits behind it, with room to steer out.
        for (int i = 0; i < 10 * 50; ++i) step();
        EXPECT_FALSE(passed);
        EXPECT_LT(std::fabs(speedOf(follower)), 0.2f);
        const float gap = stopped->transform().position().x - follower->transform().position().x;
        EXPECT_GT(gap, 9.0f);
        EXPECT_LT(gap, 15.0f);
        EXPECT_EQ(probe->crashes, 0);
        return;
    }
    // A traffic car parked there before it arrives, with the other side clear: it goes round
    // without stopping.
    EXPECT_TRUE(passed);
    // It went round on the other side of the road and took its own lane again.
    for (int i = 0; i < 10 * 50; ++i) step();
    EXPECT_GT(follower->transform().position().x - stopped->transform().position().x, 30.0f);
    EXPECT_LT(std::fabs(follower->transform().position().z - (-1.75f)), 0.6f);
    EXPECT_FALSE(spawner_->isPassing(*follower));
    EXPECT_GT(closest, 2.5f);
    EXPECT_EQ(probe->crashes, 0);
}

INSTANTIATE_TEST_SUITE_P(Obstacles, TrafficFollowing, ::testing::Values(false, true),
                         [](const auto& param) { return param.param ? "ThePlayersCar" : "ATrafficCar"; });

TEST_F(TrafficTest, TwoCarsMeetingAtAJunctionTakeTurns) {
    addRoads("Cross", traffic_test::roads(kCross));
    makePlayer({-40, 0, -40});
    // Both 60 m before the box, at the same speed limit: without taking turns they would meet in it.
    const float start = 300.0f - 6.5f - 60.0f;
    engine::Entity* a = spawner_->spawnCar(graph().route(at("W-O>0", start), at("O-E>0", 100.0f)));
    engine::Entity* b = spawner_->spawnCar(graph().route(at("S-O>0", start), at("O-N>0", 100.0f)));
    ASSERT_TRUE(a && b);
    auto* probeA = a->addComponent<CrashProbe>();
    auto* probeB = b->addComponent<CrashProbe>();
    float closest = 1e9f;
    for (int i = 0; i < 40 * 50; ++i) {
        engine().frame(0.02);
        closest = std::min(closest, flatDistance(a->transform().position(), b->transform().position()));
        const bool bothHold = spawner_->reservationOf(*a) == "O" && spawner_->reservationOf(*b) == "O";
        ASSERT_FALSE(bothHold);
    }
    EXPECT_GT(closest, 4.5f);
    EXPECT_EQ(probeA->crashes + probeB->crashes, 0);
    EXPECT_GT(a->transform().position().x, 90.0f);  // both through
    EXPECT_GT(b->transform().position().z, 90.0f);
}

TEST_F(TrafficTest, ACarThatGotTheBoxGivesItUpToACarThatCameInFrontOfIt) {
    addRoads("Cross", traffic_test::roads(kCross));
    makePlayer({-40, 0, -40});
    const float boxAt = 300.0f - 6.5f;  // where W-O>0 ends
    engine::Entity* behind = spawner_->spawnCar(graph().route(at("W-O>0", boxAt - 70.0f), at("O-E>0", 60.0f)));
    ASSERT_NE(behind, nullptr);
    int frames = 0;
    while (spawner_->reservationOf(*behind) != "O" && ++frames < 1000) engine().frame(0.02);
    ASSERT_EQ(spawner_->reservationOf(*behind), "O");
    // A car appears between it and the box (a turn-in, a respawn): the queue's order decides.
    engine::Entity* front = spawner_->spawnCar(graph().route(at("W-O>0", boxAt - 8.0f), at("O-E>0", 100.0f)));
    ASSERT_NE(front, nullptr);
    seconds(40);
    EXPECT_GT(front->transform().position().x, 90.0f);
    EXPECT_GT(behind->transform().position().x, 50.0f);
}

TEST_F(TrafficTest, CarsWaitingOnOtherLanesDoNotCloseABoxsExit) {
    // Each front car's way out passes beside the other's waiting place, on the other side of the road.
    addRoads("Cross", traffic_test::roads(kCross));
    makePlayer({-40, 0, -40});
    const float nearBox = 300.0f - 6.5f - 3.5f;
    engine::Entity* rightTurn = spawner_->spawnCar(graph().route(at("W-O>0", nearBox), at("S-O<0", 60.0f)));
    engine::Entity* leftTurn = spawner_->spawnCar(graph().route(at("S-O>0", nearBox), at("W-O<0", 60.0f)));
    ASSERT_TRUE(rightTurn && leftTurn);
    seconds(30);
    EXPECT_LT(rightTurn->transform().position().z, -50.0f);
    EXPECT_LT(leftTurn->transform().position().x, -50.0f);
}

TEST_F(TrafficTest, AHitPushesATrafficCarAsARealBody) {
    addRoads("Road", traffic_test::roads(R"({"nodes": [{"id": "W", "position": [-300, 0, 0]}, {"id": "E", "position": [300, 0, 0]}],
                                             "segments": [{"from": "W", "to": "E"}]})"));
    auto made = engine().instantiate({"templates/PlayerCar.json"}, {-180.0f, 0.1f, -1.75f}, engine::quatFromEuler({0, 90, 0}));
    ASSERT_TRUE(made) << made.error();
    makePlayer({-180.0f, 0.1f, -1.75f}, *made);
    LanePath standing;
    standing.lanes = {graph().findLane("W-E>0")};
    standing.startDistance = 150.0f;
    standing.endDistance = 150.5f;
    engine::Entity* parked = spawner_->spawnCar(standing);
    ASSERT_NE(parked, nullptr);
    seconds(2);
    const glm::vec3 before = parked->transform().position();
    // The player floors it (over the car's own input component).
    auto* controller = (*made)->getComponent<vehicle::VehicleController>();
    controller->setActiveDriver(vehicle::Driver::Replay);
    controller->write(vehicle::Driver::Replay, {0.0f, 1.0f, 0.0f, 0.0f});
    seconds(8);
    EXPECT_GT(parked->transform().position().x - before.x, 1.0f);
}

TEST_F(TrafficTest, OnlyTheNearestCarsEnginesSoundWithinTheMixersVoices) {
    // Cars with an engine sound far more than the mixer has voices, in a long line east of the
    // player; the player's own car holds a voice as well.
    addRoads("Line", traffic_test::roads(R"({"nodes": [{"id": "A", "position": [0, 0, 0]}, {"id": "B", "position": [2000, 0, 0]}],
                                             "segments": [{"from": "A", "to": "B", "speedLimit": 12}]})"));
    engine::Entity* player = engine().createEntity("PlayerCar");
    player->addComponent<vehicle::VehicleAudio>();
    makePlayer({0, 0, 0}, player);
    spawner_->carTemplate = {"templates/SoundingCar.json"};
    std::vector<engine::Entity*> cars;
    for (int i = 0; i < 100; ++i) {
        LanePath path;
        path.lanes = {graph().findLane("A-B>0")};
        path.startDistance = 20.0f + 19.0f * static_cast<float>(i);
        path.endDistance = path.startDistance + 1.0f;  // they stay where they are
        cars.push_back(spawner_->spawnCar(path));
        ASSERT_NE(cars.back(), nullptr);
    }
    auto voicedCars = [&] {
        std::set<int> out;
        for (int i = 0; i < static_cast<int>(cars.size()); ++i) {
            const bool voiced = spawner_->isVoiced(*cars[static_cast<std::size_t>(i)]);
            EXPECT_EQ(voiced, cars[static_cast<std::size_t>(i)]->getComponent<vehicle::VehicleAudio>()->isSounding()) << i;
            if (voiced) out.insert(i);
        }
        return out;
    };
    auto nearest = [&](const glm::vec3& from) {
        std::vector<std::pair<float, int>> byDistance;
        for (int i = 0; i < static_cast<int>(cars.size()); ++i) byDistance.emplace_back(glm::length(cars[static_cast<std::size_t>(i)]->transform().position() - from), i);
        std::sort(byDistance.begin(), byDistance.end());
        std::set<int> out;
        for (std::size_t i = 0; i < TrafficSpawner::kEngineVoices; ++i) out.insert(byDistance[i].second);
        return out;
    };
    // Right after they are made none has taken a voice; a frame later the nearest have.
    EXPECT_TRUE(voicedCars().empty());
    engine().frame(0.02);
    EXPECT_EQ(voicedCars(), nearest(player->transform().position()));
    EXPECT_EQ(engine().audio().mixer().voiceCount(), static_cast<int>(TrafficSpawner::kEngineVoices) + 1);
    // The player drives on: the voices follow it to the cars now nearest.
    player->transform().setPosition({1200, 0, 0});
    engine().frame(0.02);
    EXPECT_EQ(voicedCars(), nearest(player->transform().position()));
    EXPECT_EQ(engine().audio().mixer().voiceCount(), static_cast<int>(TrafficSpawner::kEngineVoices) + 1);
    // A listener elsewhere decides, not the player's car.
    engine::Entity* ear = engine().createEntity("Ear");
    ear->transform().setPosition({1900, 0, 0});
    ear->addComponent<engine::AudioListener>();
    engine().frame(0.02);
    EXPECT_EQ(voicedCars(), nearest(ear->transform().position()));
    // Cars removed give their voices back.
    for (std::size_t i = 0; i < cars.size(); i += 2) engine().destroy(cars[i]);
    seconds(0.1);
    EXPECT_LE(engine().audio().mixer().voiceCount(), static_cast<int>(TrafficSpawner::kEngineVoices) + 1);
    EXPECT_FALSE(capture_->contains("voices of the mixer are playing"));
}

TEST_F(TrafficTest, NoCarGoesRoundTheQueueBehindTheParkedPlayer) {
    // The player has parked in the lane; a car queues behind it, and another comes up behind
    // that one with the other side of the road clear. Going round the queue would leave it
    // beside the player's car in the oncoming lane with no gap to go back into.
    addRoads("Road", traffic_test::roads(R"({"nodes": [{"id": "W", "position": [-300, 0, 0]}, {"id": "E", "position": [300, 0, 0]}],
                                             "segments": [{"from": "W", "to": "E"}]})"));
    auto made = engine().instantiate({"templates/PlayerCar.json"}, {-150.0f, 0.1f, -1.75f}, engine::quatFromEuler({0, 90, 0}));
    ASSERT_TRUE(made) << made.error();
    engine::Entity* player = *made;
    player->getComponent<vehicle::VehicleController>()->write(vehicle::Driver::Player, {0.0f, 0.0f, 1.0f, 0.0f});
    makePlayer({-150.0f, 0.1f, -1.75f}, player);
    LanePath open;
    open.lanes = {graph().findLane("W-E>0")};
    open.startDistance = 80.0f;
    engine::Entity* queued = spawner_->spawnCar(open);
    ASSERT_NE(queued, nullptr);
    seconds(15.0);
    ASSERT_LT(std::fabs(speedOf(queued)), 0.2f);
    open.startDistance = 20.0f;
    engine::Entity* follower = spawner_->spawnCar(open);
    ASSERT_NE(follower, nullptr);
    bool passed = false;
    for (int i = 0; i < 30 * 50; ++i) {
        engine().frame(0.02);
        passed = passed || spawner_->isPassing(*follower);
    }
    EXPECT_FALSE(passed);
    EXPECT_LT(std::fabs(follower->transform().position().z - (-1.75f)), 0.6f) << "it keeps its lane";
    EXPECT_LT(follower->transform().position().x, queued->transform().position().x - 5.0f);
}

TEST_F(TrafficTest, CarsDoNotTurnIntoTheLaneTheParkedPlayerCloses) {
    // The player has parked just past a junction in its exit east. The cars coming up to the
    // junction choose their ways at random, but not that one: they would queue behind the
    // player's car until removed, and their queue would reach back into the junction.
    addRoads("Cross", traffic_test::roads(kCross));
    const traffic::Lane& closed = graph().lane(graph().findLane("O-E>0"));
    const glm::vec3 spot = closed.pointAt(12.0f);
    auto made = engine().instantiate({"templates/PlayerCar.json"}, spot + glm::vec3(0, 0.1f, 0), engine::quatFromEuler({0, 90, 0}));
    ASSERT_TRUE(made) << made.error();
    engine::Entity* player = *made;
    player->getComponent<vehicle::VehicleController>()->write(vehicle::Driver::Player, {0.0f, 0.0f, 1.0f, 0.0f});
    makePlayer(spot + glm::vec3(0, 0.1f, 0), player);
    // A car far off keeps the traffic running while the player's car stands long enough to
    // count as parked.
    LanePath away;
    away.lanes = {graph().findLane("O-N>0")};
    away.startDistance = 150.0f;
    away.endDistance = 151.0f;
    ASSERT_NE(spawner_->spawnCar(away), nullptr);
    seconds(5.0);
    // Thirty choices, one car at a time, each near enough the junction to have made it: each
    // arm has a way into the closed lane.
    auto choose = [&](const char* in) {
        LanePath path;
        path.lanes = {graph().findLane(in)};
        path.startDistance = graph().lane(path.lanes[0]).length() - 40.0f;
        engine::Entity* car = spawner_->spawnCar(path);
        EXPECT_NE(car, nullptr);
        if (!car) return std::vector<std::string>{};
        engine().frame(0.02);
        std::vector<std::string> keys;
        for (traffic::LaneId id : spawner_->pathOf(*car)->lanes) keys.push_back(graph().lane(id).key);
        engine().destroy(car);
        engine().frame(0.02);
        return keys;
    };
    for (int round = 0; round < 10; ++round) {
        for (const char* in : {"W-O>0", "O-N<0", "S-O>0"}) {
            const auto keys = choose(in);
            ASSERT_GE(keys.size(), 3u) << in;
            EXPECT_EQ(std::count(keys.begin(), keys.end(), "O-E>0"), 0) << in;
        }
    }
    // Once the player drives off, the lane is open again.
    player->getComponent<vehicle::VehicleController>()->write(vehicle::Driver::Player, {0.0f, 0.0f, 0.0f, 0.0f});
    player->getComponent<physics::RigidBody>()->setVelocity({5.0f, 0.0f, 0.0f});
    engine().frame(0.02);
    int intoIt = 0;
    for (int i = 0; i < 12; ++i) {
        const auto keys = choose("W-O>0");
        intoIt += static_cast<int>(std::count(keys.begin(), keys.end(), "O-E>0"));
    }
    EXPECT_GT(intoIt, 0);
}
