// Road data as docs/roads.md describes it: defaults, and malformed values refused with the place.

#include <gtest/gtest.h>

#include <fstream>

#include "../../support/HostileJson.h"
#include "TrafficTestSupport.h"

namespace {

// Feeds road data to the parser as JSON and checks three outcomes: defaults filled in, a refusal
// that names the place of the bad value, and no exception whatever the input. Small hand-written
// documents cover the single rules, a table pairs each broken document with the message it must
// give, and the roads of three shipped zones supply a large set of damaged variants. One test goes
// through the scene loader instead, to see the parser's message reach the load operation and a
// good zone load afterwards.
constexpr const char* kTwoNodes = R"("nodes": [{"id": "A", "position": [0, 0, 0]}, {"id": "B", "position": [0, 0, 50]}])";

/// Road data with a good segment and then `segment`, which the case puts at /segments/1.
std::string withSegment(const std::string& segment) {
    // The node text has no outer braces, so they are added here. The good segment takes index 0
    // and, having no id of its own, gets "A-B", the id that the duplicate-id case then collides
    // with.
    return std::string("{") + kTwoNodes + R"(, "segments": [{"from": "A", "to": "B"}, )" + segment + "]}";
}

struct BadRoads {
    std::string json;
    const char* message;  ///< expected in the error, starting with the place
};

class MalformedRoadData : public ::testing::TestWithParam<BadRoads> {};

}  // namespace

TEST(RoadData, DefaultsFillWhatTheDataLeavesOut) {
    auto parsed = traffic::parseRoadData(nlohmann::json::parse(std::string("{") + kTwoNodes +
                                                                R"(, "segments": [{"from": "A", "to": "B", "lanes": [2, 0]}]})"));
    ASSERT_TRUE(parsed) << parsed.error();
    ASSERT_EQ(parsed->segments.size(), 1u);
    const traffic::RoadSegment& s = parsed->segments[0];
    // No id is given, so it is built from the two node names.
    EXPECT_EQ(s.id, "A-B");
    EXPECT_EQ(s.forwardLanes, 2);
    EXPECT_EQ(s.backwardLanes, 0);
    EXPECT_FLOAT_EQ(s.laneWidth, 3.5f);
    EXPECT_FLOAT_EQ(s.speedLimit, 13.9f);
    // Writes the data out with its defaults filled in and reads it back. Comparing the two JSON
    // forms covers every field that is written, without listing them here.
    auto again = traffic::parseRoadData(traffic::toJson(*parsed));
    ASSERT_TRUE(again) << again.error();
    EXPECT_EQ(traffic::toJson(*again), traffic::toJson(*parsed));
    EXPECT_TRUE(traffic::parseRoadData(nlohmann::json::parse(R"({"nodes": []})")));  // a zone without roads
}

TEST_P(MalformedRoadData, IsRefusedNamingThePlace) {
    // Each case must be well-formed JSON, because this parse throws on a syntax error before the
    // road rules are reached.
    auto parsed = traffic::parseRoadData(nlohmann::json::parse(GetParam().json));
    ASSERT_FALSE(parsed);
    // A substring match, so a case may give just the beginning of a longer message.
    EXPECT_NE(parsed.error().message.find(GetParam().message), std::string::npos) << parsed.error();
}

// Tests are named by position, Case0 onwards, so a case inserted in the middle renames those after
// it. The huge lane counts are chosen to go wrong if handled carelessly: two of
// 9223372036854775807 overflow a signed 64-bit sum, and 18446744073709551615 turned into a signed
// 64-bit number is -1, which would be reported as below zero instead of more than 8.
INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedRoadData,
    ::testing::Values(
        BadRoads{R"([])", "/: expected an object"},
        BadRoads{R"({"nodes": [], "junctions": []})", "/: unknown key \"junctions\""},
        BadRoads{R"({"nodes": {}})", "/nodes: expected a list"},
        BadRoads{R"({"nodes": [{"id": "A"}]})", "/nodes/0: the node has no \"position\""},
        BadRoads{R"({"nodes": [{"id": "A", "position": [0, 0]}]})", "/nodes/0/position: expected a position [x, y, z]"},
        BadRoads{R"({"nodes": [{"id": 7, "position": [0, 0, 0]}]})", "/nodes/0/id: expected a non-empty text"},
        BadRoads{R"({"nodes": [{"id": "A", "position": [0, 0, 0], "height": 2}]})", "/nodes/0: unknown key \"height\""},
        BadRoads{R"({"nodes": [{"id": "A", "position": [0, 0, 0]}, {"id": "A", "position": [1, 0, 0]}]})",
                 "/nodes/1/id: node \"A\" is defined twice"},
        BadRoads{withSegment(R"({"from": "A", "to": "Z"})"), "/segments/1/to: node \"Z\" is not defined in this zone's nodes"},
        BadRoads{withSegment(R"({"from": "Z", "to": "A"})"), "/segments/1/from: node \"Z\" is not defined"},
        BadRoads{withSegment(R"({"id": "s", "from": "A", "to": "B", "lanes": [1, -1]})"), "/segments/1/lanes: a lane count is below zero"},
        BadRoads{withSegment(R"({"id": "s", "from": "A", "to": "B", "lanes": [0, 0]})"), "/segments/1/lanes: a segment needs at least one lane"},
        BadRoads{withSegment(R"({"id": "s", "from": "A", "to": "B", "lanes": [1]})"), "/segments/1/lanes: expected [forward, backward]"},
        BadRoads{withSegment(R"({"id": "s", "from": "A", "to": "B", "laneWidth": 0})"), "/segments/1/laneWidth: expected a number above 0"},
        BadRoads{withSegment(R"({"id": "s", "from": "A", "to": "B", "speedLimit": "fast"})"), "/segments/1/speedLimit: expected a number above 0"},
        BadRoads{withSegment(R"({"id": "s", "from": "A", "to": "B", "points": [[0, 0, 10], [0, 0]]})"), "/segments/1/points/1: expected a position"},
        BadRoads{withSegment(R"({"id": "s", "from": "A", "to": "A"})"), "/segments/1: the centre line is shorter than 0.5 m"},
        BadRoads{withSegment(R"({"id": "s", "from": "A", "to": "B", "surface": "gravel"})"), "/segments/1: unknown key \"surface\""},
        BadRoads{withSegment(R"({"id": "A-B", "from": "B", "to": "A"})"), "/segments/1: segment id \"A-B\" is used twice"},
        BadRoads{withSegment(R"({"id": "s", "to": "A"})"), "/segments/1: the segment has no \"from\" node"},
        // Numbers past every range: refused, never added or narrowed first.
        BadRoads{withSegment(R"({"id": "s", "from": "A", "to": "B", "lanes": [9223372036854775807, 9223372036854775807]})"),
                 "/segments/1/lanes: more than 8 lanes in one direction"},
        BadRoads{withSegment(R"({"id": "s", "from": "A", "to": "B", "lanes": [18446744073709551615, 1]})"),
                 "/segments/1/lanes: more than 8 lanes in one direction"},
        BadRoads{withSegment(R"({"id": "s", "from": "A", "to": "B", "lanes": [1, -9223372036854775808]})"),
                 "/segments/1/lanes: a lane count is below zero"},
        BadRoads{R"({"nodes": [{"id": "A", "position": [1e37, 0, 0]}]})", "/nodes/0/position: a coordinate is not within ±1e6 m"},
        BadRoads{withSegment(R"({"id": "s", "from": "A", "to": "B", "laneWidth": 1e300})"), "/segments/1/laneWidth: expected a number above 0"}),
    [](const auto& param) { return "Case" + std::to_string(param.index); });

class RoadSceneLoad : public traffic_test::TrafficWorld {};

TEST_F(RoadSceneLoad, AMalformedValueFailsItsSceneNamingTheFileAndThePlace) {
    // Starting the load succeeds even though the scene is bad; the failure shows in the
    // operation's error once a frame has run.
    auto op = engine().scenes().loadSceneAsync("BadRoads", engine::LoadMode::Additive);
    ASSERT_TRUE(op);
    engine().frame(0.02);
    ASSERT_TRUE(op->isDone());
    const std::string& error = op->error();
    // The loader puts the file, component, entity and field first; the path after them is the
    // parser's own and counts from the roads value, not from the scene's root.
    EXPECT_NE(error.find("scenes/BadRoads.json: /entities/0/components/0 (entity \"Roads\"), field \"roads\": "
                         "/segments/0/to: node \"Nowhere\" is not defined"),
              std::string::npos)
        << error;
    EXPECT_EQ(engine().scenes().sceneCount(), 0u);
    EXPECT_EQ(traffic::LaneGraph::find(engine()), nullptr);  // nothing joined the (never made) graph

    // The good zones still load beside it.
    ASSERT_TRUE(engine().scenes().loadScene("ZoneA", engine::LoadMode::Additive));
    engine().frame(0.02);
    EXPECT_EQ(graph().zoneCount(), 1u);
}

TEST(RoadData, WrongTypedAndMutatedCopiesOfTheShippedRoadsFailCleanly) {
    // The roads of every shipped zone, each value replaced by wrong ones and the text mutated.
    std::size_t variants = 0, refused = 0;
    // Raised once per zone, giving seeds 1, 2 and 3, so the zones differ but the seeds are the
    // same on each run.
    unsigned seed = 1;
    for (const char* zone : {"City_A", "City_B", "Forest"}) {
        std::ifstream in(std::string(DRIVESIM_CONTENT_DIR) + "/scenes/" + zone + ".json");
        const nlohmann::json scene = nlohmann::json::parse(in);
        nlohmann::json roads;
        const nlohmann::json flat = scene.flatten();
        // Flattening turns the scene into pairs of JSON pointer and plain value. Cutting the five
        // characters of "/type" leaves the component's own path: "/entities/3/components/0/type"
        // leads to "/entities/3/components/0/fields/roads".
        for (const auto& p : flat.items()) {
            if (p.key().ends_with("/type") && p.value() == "RoadNetwork") {
                roads = scene[nlohmann::json::json_pointer(p.key().substr(0, p.key().size() - 5) + "/fields/roads")];
            }
        }
        ASSERT_TRUE(roads.is_object()) << zone << " has a RoadNetwork with roads";
        // The undamaged roads must be accepted first, or the refusals below would say nothing
        // about the damage.
        ASSERT_TRUE(traffic::parseRoadData(roads)) << zone;
        const auto check = [&](const nlohmann::json& doc, const std::string& what) {
            bool ok = false;
            std::string error;
            // A failed assertion leaves just this lambda, so a variant that throws is reported but
            // not counted, and the loop goes on to the next.
            ASSERT_NO_THROW({
                auto parsed = traffic::parseRoadData(doc);
                ok = parsed.has_value();
                if (!ok) error = parsed.error().message;
            }) << zone << ": " << what;
            ++variants;
            if (!ok) {
                ++refused;
                EXPECT_EQ(error.front(), '/') << "starts with the place: " << error;
            }
        };
        hostile::forEachWrongType(roads, 300, check);
        hostile::forEachMutatedText(roads.dump(), hostile::rounds(100), seed++, [&](const std::string& text, const std::string& what) {
            // With exceptions turned off, text that is no longer JSON comes back as a discarded
            // value. It is skipped, so it counts neither as a variant nor as refused.
            auto doc = nlohmann::json::parse(text, nullptr, false);
            if (!doc.is_discarded()) check(doc, what);
        });
    }
    // Some damage still leaves valid roads, so not every variant must be refused. The strict
    // comparison also fails when nothing ran, since 0 is not above 0.
    EXPECT_GT(refused, variants / 2);
    RecordProperty("variants", static_cast<int>(variants));
}
