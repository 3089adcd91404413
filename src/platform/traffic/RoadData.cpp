/*
 * Turns the JSON description of a zone's roads into a checked `RoadData`, and writes such data
 * back as JSON. `parseRoadData` reads the nodes first and the segments after them, handing each
 * entry to a reader that builds on smaller ones for positions, texts and numbers. The first
 * problem found ends the whole read: its message, which starts with the path of the offending
 * place such as `/segments/2/lanes`, is passed up unchanged and no partial data is returned.
 * Checks that need more than one entry, such as unique ids, known nodes and centre line length,
 * sit in `parseRoadData` itself.
 */
#include "platform/traffic/RoadData.h"

#include <cmath>
#include <optional>
#include <set>

namespace traffic {

namespace {

using engine::Json;
using engine::makeError;
using engine::Result;

constexpr float kMinimumCentreLine = 0.5f;  ///< m; a shorter segment has no usable lane
// The error text in `readSegment` spells this number out, so change the two together.
constexpr int kMaxLanesOneWay = 8;
/// Largest coordinate of a road position (m): far beyond any zone, and lengths and lane offsets
/// computed from it stay finite.
constexpr double kMaxCoordinate = 1e6;

/// A JSON number as a float, or nothing when it is not finite or past `limit`.
std::optional<float> boundedFloat(const Json& j, double limit) {
    if (!j.is_number()) return std::nullopt;
    const double d = j.get<double>();
    // Written as a negated `<=` so that NaN, which fails every comparison, is refused along with
    // infinities and values past the limit. The test runs on the double, before the cast, so a
    // huge value never reaches the float conversion.
    if (!(std::fabs(d) <= limit)) return std::nullopt;
    return static_cast<float>(d);
}

std::string inQuotes(const std::string& s) { return "\"" + s + "\""; }

Result<glm::vec3> readPosition(const Json& j, const std::string& at) {
    glm::vec3 p{0.0f};
    if (!j.is_array() || j.size() != 3) return makeError(at + ": expected a position [x, y, z]");
    for (std::size_t i = 0; i < 3; ++i) {
        // Testing the type here leaves only the range as a reason for `boundedFloat` to return
        // nothing, which is what the next message reports.
        if (!j[i].is_number()) return makeError(at + ": expected a position [x, y, z] of numbers");
        auto c = boundedFloat(j[i], kMaxCoordinate);
        if (!c) return makeError(at + ": a coordinate is not within ±1e6 m");
        p[static_cast<glm::length_t>(i)] = *c;
    }
    return p;
}

Result<std::string> readText(const Json& j, const std::string& at) {
    // Refusing empty texts lets `readSegment` take an empty id to mean that none was given.
    if (!j.is_string() || j.get<std::string>().empty()) return makeError(at + ": expected a non-empty text");
    return j.get<std::string>();
}

Result<float> readPositive(const Json& j, const std::string& at, const char* unit) {
    auto value = boundedFloat(j, 1e6);
    // The sign is tested after the conversion to float: 1e-60 is above 0 as a double but becomes
    // 0.0f, and is refused here.
    if (!value || !(*value > 0.0f)) return makeError(at + ": expected a number above 0 (" + unit + ")");
    return *value;
}

// Walks the keys that are present instead of asking for the expected ones, so a misspelt key is
// reported rather than ignored. The two flags then catch a key that never came.
Result<RoadNode> readNode(const Json& j, const std::string& at) {
    if (!j.is_object()) return makeError(at + ": a node must be an object {\"id\": …, \"position\": [x, y, z]}");
    RoadNode node;
    bool hasId = false, hasPosition = false;
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string here = at + "/" + it.key();
        if (it.key() == "id") {
            auto id = readText(it.value(), here);
            if (!id) return makeError(id.error());
            node.id = *id;
            hasId = true;
        } else if (it.key() == "position") {
            auto p = readPosition(it.value(), here);
            if (!p) return makeError(p.error());
            node.position = *p;
            hasPosition = true;
        } else {
            return makeError(at + ": unknown key " + inQuotes(it.key()) + " (id, position)");
        }
    }
    if (!hasId) return makeError(at + ": the node has no \"id\"");
    if (!hasPosition) return makeError(at + ": the node has no \"position\"");
    return node;
}

// Only `from` and `to` are required. `lanes`, `laneWidth`, `speedLimit` and `points` keep the
// defaults of `RoadSegment` when absent, and a missing id is derived at the end. Whether the two
// nodes exist is left to `parseRoadData`, which holds the node list.
Result<RoadSegment> readSegment(const Json& j, const std::string& at) {
    if (!j.is_object()) return makeError(at + ": a segment must be an object {\"from\": …, \"to\": …, …}");
    RoadSegment s;
    bool hasFrom = false, hasTo = false;
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string here = at + "/" + it.key();
        const Json& v = it.value();
        if (it.key() == "id") {
            auto id = readText(v, here);
            if (!id) return makeError(id.error());
            s.id = *id;
        } else if (it.key() == "from" || it.key() == "to") {
            auto id = readText(v, here);
            if (!id) return makeError(id.error());
            (it.key() == "from" ? s.from : s.to) = *id;
            (it.key() == "from" ? hasFrom : hasTo) = true;
        } else if (it.key() == "lanes") {
            if (!v.is_array() || v.size() != 2 || !v[0].is_number_integer() || !v[1].is_number_integer()) {
                return makeError(here + ": expected [forward, backward], two whole numbers");
            }
            // Each count is checked on its own before they are added: two huge counts must not
            // overflow into a sum that passes.
            for (const Json& n : v) {
                // A count can be stored as a signed number and still be valid, as with the ints
                // `toJson` puts in, so the sign is looked at only for values not stored as
                // unsigned.
                if (!n.is_number_unsigned() && n.get<std::int64_t>() < 0) return makeError(here + ": a lane count is below zero");
            }
            int counts[2] = {0, 0};
            for (std::size_t d = 0; d < 2; ++d) {
                // Negative counts are gone by now, so the unsigned read cannot wrap −1 into a huge
                // number. Comparing in 64 bits matters too: 4294967297 cut down to 32 bits would
                // be 1 and pass.
                const auto n = v[d].get<std::uint64_t>();
                if (n > static_cast<std::uint64_t>(kMaxLanesOneWay)) return makeError(here + ": more than 8 lanes in one direction");
                counts[d] = static_cast<int>(n);
            }
            // One direction may have no lanes: [2, 0] is a one-way road with two lanes, while [0,
            // 0] is refused.
            if (counts[0] + counts[1] < 1) return makeError(here + ": a segment needs at least one lane");
            s.forwardLanes = counts[0];
            s.backwardLanes = counts[1];
        } else if (it.key() == "laneWidth") {
            auto w = readPositive(v, here, "metres");
            if (!w) return makeError(w.error());
            s.laneWidth = *w;
        } else if (it.key() == "speedLimit") {
            auto limit = readPositive(v, here, "m/s");
            if (!limit) return makeError(limit.error());
            s.speedLimit = *limit;
        } else if (it.key() == "points") {
            if (!v.is_array()) return makeError(here + ": expected a list of positions [x, y, z]");
            for (std::size_t i = 0; i < v.size(); ++i) {
                auto p = readPosition(v[i], here + "/" + std::to_string(i));
                if (!p) return makeError(p.error());
                s.points.push_back(*p);
            }
        } else {
            return makeError(at + ": unknown key " + inQuotes(it.key()) + " (id, from, to, lanes, laneWidth, speedLimit, points)");
        }
    }
    if (!hasFrom) return makeError(at + ": the segment has no \"from\" node");
    if (!hasTo) return makeError(at + ": the segment has no \"to\" node");
    // Two segments from A to B that both leave out their id would each become "A-B", and
    // `parseRoadData` refuses the second. Parallel roads between the same nodes therefore need ids
    // of their own.
    if (s.id.empty()) s.id = s.from + "-" + s.to;
    return s;
}

}  // namespace

// Searches the list from the front and returns null for an unknown id. The pointer leads into
// `nodes`, so it holds only until that vector changes.
const RoadNode* RoadData::node(const std::string& id) const {
    for (const RoadNode& n : nodes) {
        if (n.id == id) return &n;
    }
    return nullptr;
}

Result<RoadData> parseRoadData(const Json& json) {
    if (!json.is_object()) return makeError("/: expected an object {\"nodes\": [...], \"segments\": [...]}");
    RoadData roads;
    // Segments are only remembered during the loop and read after it, so that their node ids can
    // be looked up whichever of the two keys comes first. The pointer leads into `json`, which
    // outlives it.
    const Json* segments = nullptr;
    for (auto it = json.begin(); it != json.end(); ++it) {
        if (it.key() == "nodes") {
            if (!it.value().is_array()) return makeError("/nodes: expected a list of nodes");
            std::set<std::string> ids;
            for (std::size_t i = 0; i < it.value().size(); ++i) {
                const std::string at = "/nodes/" + std::to_string(i);
                auto node = readNode(it.value()[i], at);
                if (!node) return makeError(node.error());
                // The set takes its own copy of the id, and must do so before the node is moved
                // into `roads` on the next line.
                if (!ids.insert(node->id).second) return makeError(at + "/id: node " + inQuotes(node->id) + " is defined twice");
                roads.nodes.push_back(std::move(*node));
            }
        } else if (it.key() == "segments") {
            if (!it.value().is_array()) return makeError("/segments: expected a list of segments");
            segments = &it.value();
        } else {
            return makeError("/: unknown key " + inQuotes(it.key()) + " (nodes, segments)");
        }
    }
    // Both keys are optional: an empty object gives empty roads, and nodes without segments are
    // accepted.
    if (!segments) return roads;
    std::set<std::string> ids;
    for (std::size_t i = 0; i < segments->size(); ++i) {
        const std::string at = "/segments/" + std::to_string(i);
        auto segment = readSegment((*segments)[i], at);
        if (!segment) return makeError(segment.error());
        // These pointers stay valid through the loop body because `roads.nodes` no longer grows
        // once segments are being read.
        const RoadNode* from = roads.node(segment->from);
        const RoadNode* to = roads.node(segment->to);
        if (!from) return makeError(at + "/from: node " + inQuotes(segment->from) + " is not defined in this zone's nodes");
        if (!to) return makeError(at + "/to: node " + inQuotes(segment->to) + " is not defined in this zone's nodes");
        // `points` holds only what lies between the two nodes, so the sum starts at the `from`
        // node and closes at the `to` node. A segment may start and end at the same node if its
        // points lead away: one point 10 m off gives 20 m and passes, while no points give 0 and
        // fail.
        float length = 0.0f;
        glm::vec3 previous = from->position;
        for (const glm::vec3& p : segment->points) {
            length += glm::length(p - previous);
            previous = p;
        }
        length += glm::length(to->position - previous);
        if (length < kMinimumCentreLine) {
            return makeError(at + ": the centre line is shorter than 0.5 m (it needs two positions apart: from, points, to)");
        }
        // Runs after `readSegment` has filled in missing ids, so derived ids are compared with
        // written ones as well.
        if (!ids.insert(segment->id).second) return makeError(at + ": segment id " + inQuotes(segment->id) + " is used twice");
        roads.segments.push_back(std::move(*segment));
    }
    return roads;
}

// Writes every field, including those equal to their defaults and ids that were derived, in the
// key names and array shapes that `parseRoadData` expects.
engine::Json toJson(const RoadData& roads) {
    // Starting from an explicit array keeps an empty list as `[]`. A plain `Json` would stay null,
    // which `parseRoadData` refuses as not being a list; the same goes for `segments` and `points`
    // below.
    Json nodes = Json::array();
    for (const RoadNode& n : roads.nodes) {
        nodes.push_back({{"id", n.id}, {"position", {n.position.x, n.position.y, n.position.z}}});
    }
    Json segments = Json::array();
    for (const RoadSegment& s : roads.segments) {
        Json points = Json::array();
        for (const glm::vec3& p : s.points) points.push_back({p.x, p.y, p.z});
        segments.push_back({{"id", s.id},
                            {"from", s.from},
                            {"to", s.to},
                            {"lanes", {s.forwardLanes, s.backwardLanes}},
                            {"laneWidth", s.laneWidth},
                            {"speedLimit", s.speedLimit},
                            {"points", points}});
    }
    return {{"nodes", nodes}, {"segments", segments}};
}

}  // namespace traffic
