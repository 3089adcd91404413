// The lane graph: lanes from segments, connectors at nodes, routing, nearest points, and zones
// joining and leaving through their RoadNetwork components.

#include <algorithm>
#include <set>

#include <gtest/gtest.h>

#include "TrafficTestSupport.h"

using traffic::Lane;
using traffic::LaneGraph;
using traffic::LaneId;
using traffic::LanePath;
using traffic::LanePoint;
using traffic_test::roads;

namespace {

// W ── C ── E      a junction at C (three segment ends), a bend at E, dead ends at W, S and N.
//      │    │
//      S    N (north of E)
constexpr const char* kTee = R"({
  "nodes": [{"id": "W", "position": [-100, 0, 0]}, {"id": "C", "position": [0, 0, 0]},
            {"id": "E", "position": [100, 0, 0]}, {"id": "S", "position": [0, 0, -100]},
            {"id": "N", "position": [100, 0, 100]}],
  "segments": [{"from": "W", "to": "C", "speedLimit": 10}, {"from": "C", "to": "E", "speedLimit": 14},
               {"from": "C", "to": "S", "speedLimit": 8}, {"from": "E", "to": "N", "speedLimit": 14}]
})";

class LaneGraphTest : public traffic_test::TrafficWorld {
protected:
    const Lane& lane(const std::string& key) {
        const LaneId id = graph().findLane(key);
        EXPECT_NE(id, traffic::kNoLane) << key;
        return graph().lane(id == traffic::kNoLane ? 0 : id);
    }
    /// The road lanes a lane leads to through one connector each.
    std::set<std::string> exits(const std::string& key) {
        std::set<std::string> out;
        for (LaneId connector : lane(key).next) {
            for (LaneId next : graph().lane(connector).next) out.insert(graph().lane(next).key);
        }
        return out;
    }
    std::vector<std::string> keys(const LanePath& path) {
        std::vector<std::string> out;
        for (LaneId id : path.lanes) out.push_back(graph().lane(id).key);
        return out;
    }
    LanePoint at(const std::string& key, float distance) {
        const LaneId id = graph().findLane(key);
        const Lane& l = graph().lane(id);
        return LanePoint{id, distance, l.pointAt(distance), l.directionAt(distance), 0.0f};
    }
};

void expectNear(const glm::vec3& actual, const glm::vec3& expected, float tolerance = 0.05f) {
    EXPECT_LT(glm::length(actual - expected), tolerance) << "(" << actual.x << ", " << actual.y << ", " << actual.z << ")";
}

}  // namespace

TEST_F(LaneGraphTest, LanesLieRightOfTheCentreLineInTheirDirection) {
    graph().addZone(1, "Tee", roads(kTee));
    const Lane& east = lane("W-C>0");
    expectNear(east.pointAt(50.0f), {-50.0f, 0.0f, -1.75f});  // heading +x, its right is −z
    expectNear(east.directionAt(50.0f), {1, 0, 0}, 1e-4f);
    const Lane& west = lane("W-C<0");
    expectNear(west.pointAt(50.0f), {-56.5f, 0.0f, 1.75f});  // from C's trimmed end, heading −x
    expectNear(west.directionAt(50.0f), {-1, 0, 0}, 1e-4f);
    expectNear(lane("C-S>0").pointAt(20.0f), {-1.75f, 0.0f, -26.5f});  // heading −z, its right is −x

    graph().addZone(2, "Wide", roads(R"({"nodes": [{"id": "P", "position": [0, 0, 500]}, {"id": "Q", "position": [0, 0, 600]}],
                                         "segments": [{"from": "P", "to": "Q", "lanes": [2, 1], "laneWidth": 3}]})"));
    EXPECT_NEAR(lane("P-Q>0").pointAt(50.0f).x, 1.5f, 0.01f);
    EXPECT_NEAR(lane("P-Q>1").pointAt(50.0f).x, 4.5f, 0.01f);
    EXPECT_NEAR(lane("P-Q<0").pointAt(50.0f).x, -1.5f, 0.01f);
    EXPECT_EQ(graph().findLane("P-Q<1"), traffic::kNoLane);
    EXPECT_FLOAT_EQ(lane("P-Q>0").speedLimit, 13.9f);
}

TEST_F(LaneGraphTest, LanesStopShortOfJunctionsAndBendsButReachDeadEnds) {
    graph().addZone(1, "Tee", roads(kTee));
    const Lane& east = lane("W-C>0");
    expectNear(east.points.front(), {-100.0f, 0.0f, -1.75f});  // a dead end: up to the node
    expectNear(east.points.back(), {-6.5f, 0.0f, -1.75f});     // junction: the widest road's half width + 3 m
    expectNear(lane("C-E>0").points.back(), {97.75f, 0.0f, -1.75f});  // bend: half that + 0.5 m
}

TEST_F(LaneGraphTest, ConnectorsLeadEveryWayButBackExceptAtDeadEnds) {
    graph().addZone(1, "Tee", roads(kTee));
    using Set = std::set<std::string>;
    EXPECT_EQ(exits("W-C>0"), (Set{"C-E>0", "C-S>0"}));  // straight on, or right
    EXPECT_EQ(exits("C-E<0"), (Set{"W-C<0", "C-S>0"}));  // straight on, or left
    EXPECT_EQ(exits("C-S<0"), (Set{"W-C<0", "C-E>0"}));
    EXPECT_EQ(exits("C-E>0"), (Set{"E-N>0"}));           // a bend: no turning back
    EXPECT_EQ(exits("W-C<0"), (Set{"W-C>0"}));           // a dead end: turning back is the only way
    EXPECT_EQ(exits("E-N>0"), (Set{"E-N<0"}));

    const Lane& through = lane("W-C>0~C-E>0");
    EXPECT_EQ(through.kind, traffic::LaneKind::Connector);
    EXPECT_EQ(graph().nodes()[static_cast<std::size_t>(through.junction)].id, "C");
    EXPECT_FLOAT_EQ(through.speedLimit, 10.0f);  // the slower of the two
    expectNear(through.points.front(), lane("W-C>0").points.back(), 1e-4f);
    expectNear(through.points.back(), lane("C-E>0").points.front(), 1e-4f);
    EXPECT_EQ(lane("C-E>0~E-N>0").junction, -1);  // a bend has no junction box
}

TEST_F(LaneGraphTest, TurnsLeaveFromTheOuterLanesOfAWideRoad) {
    // A crossing of four two-by-two roads at the origin.
    graph().addZone(1, "Cross", roads(R"({
      "nodes": [{"id": "O", "position": [0, 0, 0]}, {"id": "W", "position": [-100, 0, 0]}, {"id": "E", "position": [100, 0, 0]},
                {"id": "S", "position": [0, 0, -100]}, {"id": "N", "position": [0, 0, 100]}],
      "segments": [{"from": "W", "to": "O", "lanes": [2, 2]}, {"from": "O", "to": "E", "lanes": [2, 2]},
                   {"from": "O", "to": "S", "lanes": [2, 2]}, {"from": "O", "to": "N", "lanes": [2, 2]}]})"));
    using Set = std::set<std::string>;
    EXPECT_EQ(exits("W-O>0"), (Set{"O-E>0", "O-S>0"}));  // rightmost lane: straight on or right
    EXPECT_EQ(exits("W-O>1"), (Set{"O-E>1", "O-N>1"}));  // leftmost lane: straight on or left
}

TEST_F(LaneGraphTest, RoutesFollowTheConnectorsAndPreferTheQuickerWay) {
    graph().addZone(1, "Tee", roads(kTee));
    LanePath path = graph().route(at("W-C>0", 10.0f), at("E-N>0", 30.0f));
    EXPECT_EQ(keys(path), (std::vector<std::string>{"W-C>0", "W-C>0~C-E>0", "C-E>0", "C-E>0~E-N>0", "E-N>0"}));
    EXPECT_FLOAT_EQ(path.startDistance, 10.0f);
    EXPECT_FLOAT_EQ(path.endDistance, 30.0f);
    // 83.5 m of W-C, about 13 m across the junction, 91.25 m of C-E, about 5.5 m round the bend, 30 m.
    EXPECT_NEAR(graph().length(path), 83.5f + 13.0f + 91.25f + 5.5f + 30.0f, 2.0f);

    // A point behind the start on the same lane: round through a dead end and back.
    path = graph().route(at("W-C>0", 50.0f), at("W-C>0", 20.0f));
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(keys(path).front(), "W-C>0");
    EXPECT_EQ(keys(path).back(), "W-C>0");
    EXPECT_NE(std::find(path.lanes.begin(), path.lanes.end(), graph().findLane("W-C<0")), path.lanes.end());

    // Two ways from P to Q: straight at 5 m/s (40 s), or 100 m further at 20 m/s (about 15 s).
    graph().addZone(2, "Choice", roads(R"({
      "nodes": [{"id": "P", "position": [0, 0, 1000]}, {"id": "Q", "position": [200, 0, 1000]}],
      "segments": [{"id": "slow", "from": "P", "to": "Q", "lanes": [1, 0], "speedLimit": 5},
                   {"id": "fast", "from": "P", "to": "Q", "lanes": [1, 0], "speedLimit": 20,
                    "points": [[50, 0, 1086], [150, 0, 1086]]},
                   {"id": "back", "from": "Q", "to": "P", "lanes": [1, 0], "points": [[100, 0, 900]]}]})"));
    path = graph().route(at("back>0", 100.0f), at("back>0", 150.0f - 0.5f));
    EXPECT_EQ(keys(path), (std::vector<std::string>{"back>0"}));  // ahead on the same lane
    path = graph().route(at("back>0", 150.0f), at("back>0", 20.0f));
    ASSERT_FALSE(path.empty());
    const auto taken = keys(path);
    EXPECT_NE(std::find(taken.begin(), taken.end(), "fast>0"), taken.end());
    EXPECT_EQ(std::find(taken.begin(), taken.end(), "slow>0"), taken.end());
    EXPECT_TRUE(graph().route(at("slow>0", 10.0f), at("W-C>0", 10.0f)).empty());  // separate networks
}

TEST_F(LaneGraphTest, TheNearestLanePointPrefersTheLaneGoingTheWayAsked) {
    graph().addZone(1, "Tee", roads(kTee));
    const glm::vec3 query{-50.0f, 0.0f, 0.5f};
    auto nearest = graph().nearest(query);
    ASSERT_TRUE(nearest);
    EXPECT_EQ(graph().lane(nearest->lane).key, "W-C<0");
    EXPECT_NEAR(nearest->offset, 1.25f, 1e-3f);
    expectNear(nearest->position, {-50.0f, 0.0f, 1.75f}, 1e-3f);

    const glm::vec3 east{1, 0, 0};
    LaneGraph::NearestOptions options;
    options.heading = &east;
    nearest = graph().nearest(query, options);
    ASSERT_TRUE(nearest);
    EXPECT_EQ(graph().lane(nearest->lane).key, "W-C>0");

    options = {};
    options.maxDistance = 1.0f;
    EXPECT_FALSE(graph().nearest(query, options));
    nearest = graph().nearest({1000.0f, 0.0f, 1000.0f});  // far from every lane: still found
    ASSERT_TRUE(nearest);
    EXPECT_EQ(graph().lane(nearest->lane).segment, "E-N");
    nearest = graph().nearest({0.0f, 0.0f, -1.75f});  // inside the junction box: connectors only on request
    ASSERT_TRUE(nearest);
    EXPECT_EQ(graph().lane(nearest->lane).kind, traffic::LaneKind::Road);
    options.maxDistance = 1.0f;
    options.includeConnectors = true;
    nearest = graph().nearest({0.0f, 0.0f, -1.75f}, options);
    ASSERT_TRUE(nearest);
    EXPECT_EQ(graph().lane(nearest->lane).kind, traffic::LaneKind::Connector);
}

TEST_F(LaneGraphTest, PathsAreSampledAcrossLanesAndStopAtTheirEnd) {
    graph().addZone(1, "Tee", roads(kTee));
    const LanePath path = graph().route(at("W-C>0", 80.0f), at("C-E>0", 20.0f));
    ASSERT_EQ(path.lanes.size(), 3u);
    const float first = lane("W-C>0").length() - 80.0f, connector = lane("W-C>0~C-E>0").length();
    EXPECT_NEAR(graph().remaining(path, {0, 80.0f}), first + connector + 20.0f, 1e-3f);
    const LanePoint mid = graph().pointAhead(path, {0, 80.0f}, first + connector + 10.0f);
    EXPECT_EQ(graph().lane(mid.lane).key, "C-E>0");
    EXPECT_NEAR(mid.distance, 10.0f, 1e-3f);
    const LanePoint end = graph().pointAhead(path, {0, 80.0f}, 1000.0f);
    EXPECT_EQ(graph().lane(end.lane).key, "C-E>0");
    EXPECT_NEAR(end.distance, 20.0f, 1e-3f);
}

TEST_F(LaneGraphTest, ZonesJoinAtSharedNodesAndLeaveWhenUnloadedOrDisabled) {
    ASSERT_TRUE(engine().scenes().loadScene("ZoneA", engine::LoadMode::Additive));
    engine().frame(0.02);
    EXPECT_EQ(graph().zoneCount(), 1u);
    const auto before = graph().version();
    EXPECT_EQ(graph().findLane("Border-B>0"), traffic::kNoLane);

    ASSERT_TRUE(engine().scenes().loadScene("ZoneB", engine::LoadMode::Additive));
    engine().frame(0.02);
    EXPECT_EQ(graph().zoneCount(), 2u);
    EXPECT_NE(graph().version(), before);
    EXPECT_EQ(graph().nodes().size(), 3u);  // "Border" once
    LanePath path = graph().route(at("A-Border>0", 10.0f), at("Border-B>0", 10.0f));
    EXPECT_EQ(keys(path), (std::vector<std::string>{"A-Border>0", "A-Border>0~Border-B>0", "Border-B>0"}));
    EXPECT_FLOAT_EQ(lane("Border-B>0").speedLimit, 20.0f);
    EXPECT_EQ(exits("Border-B<0"), (std::set<std::string>{"A-Border<0"}));  // no longer a dead end: no turning back

    ASSERT_TRUE(engine().scenes().unloadScene(engine().scenes().sceneByName("ZoneB")));
    EXPECT_EQ(graph().zoneCount(), 1u);
    EXPECT_EQ(graph().findLane("Border-B>0"), traffic::kNoLane);
    EXPECT_EQ(exits("A-Border>0"), (std::set<std::string>{"A-Border<0"}));  // a dead end again

    auto* network = engine().find("RoadsA")->getComponent<traffic::RoadNetwork>();
    network->setEnabled(false);
    EXPECT_EQ(graph().zoneCount(), 0u);
    EXPECT_TRUE(graph().lanes().empty());
    EXPECT_FALSE(graph().nearest({0, 0, 0}));
    network->setEnabled(true);
    EXPECT_EQ(graph().zoneCount(), 1u);
    engine().destroy(network);
    engine().frame(0.02);
    EXPECT_EQ(graph().zoneCount(), 0u);
}
