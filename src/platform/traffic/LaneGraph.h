#pragma once
// The lane graph of an engine: the drivable lanes of every loaded zone's roads and how they
// connect, with the queries traffic and autopilots need.
//
// Lanes come from road segments (right-hand traffic: lane i of a direction lies (i + 0.5) lane
// widths right of the centre line, seen along that direction; lane 0 is the rightmost) and from
// connectors, short curves that lead from a lane ending at a node to a lane starting there. Every
// lane runs one way and has a speed limit (m/s). Connectors never turn back onto the segment they
// came from, except at a dead end (a node with one segment end). At junctions (nodes with three
// or more segment ends) lanes stop short of the node, so the connectors fill the junction box;
// `Lane::junction` names the node whose box a connector crosses.
//
// Zones join by node id: a node listed by two zones is one node. Adding or removing a zone
// changes `version()`; lane ids are indices valid for one version only, while lane keys
// ("SEG>0" forward lane 0 of segment SEG, "SEG<1" backward lane 1, "IN~OUT" the connector from
// lane IN to lane OUT) stay the same across versions for the same roads.
//
// The graph lives on the main thread; queries rebuild it first when zones changed since.

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "platform/traffic/RoadData.h"

namespace engine {
class Engine;
}

namespace traffic {

using LaneId = std::int32_t;
inline constexpr LaneId kNoLane = -1;

enum class LaneKind : std::uint8_t { Road, Connector };

struct Lane {
    std::string key;
    LaneKind kind = LaneKind::Road;
    std::string segment;      ///< road lanes: the segment id; connectors: empty
    int laneIndex = 0;        ///< road lanes: 0 is the rightmost lane of its direction
    bool forward = true;      ///< road lanes: driven from the segment's `from` node to its `to` node
    int fromNode = -1;        ///< node index where the lane starts (connectors: their node)
    int toNode = -1;          ///< node index where the lane ends (connectors: their node)
    int junction = -1;        ///< connectors crossing a junction box: the node index; else −1
    float speedLimit = RoadSegment::kDefaultSpeedLimit;  ///< m/s
    float width = RoadSegment::kDefaultLaneWidth;        ///< m
    std::vector<glm::vec3> points;   ///< centre of the lane, in driving order, at least two
    std::vector<float> distances;    ///< metres along the lane at each point; starts at 0
    std::vector<LaneId> next;        ///< lanes that may follow this one
    std::vector<LaneId> previous;    ///< lanes this one may follow

    float length() const { return distances.back(); }
    /// The point `distance` metres along the lane (clamped to the lane).
    glm::vec3 pointAt(float distance) const;
    /// Unit driving direction at `distance` metres along the lane.
    glm::vec3 directionAt(float distance) const;
    /// The distance along the lane, within [from, to] metres, of the lane point nearest to `p`
    /// seen from above (x and z); `horizontalDistance` receives how far `p` is from it.
    float project(const glm::vec3& p, float from, float to, float* horizontalDistance = nullptr) const;
};

struct LaneNode {
    std::string id;
    glm::vec3 position{0.0f};
    int segmentEnds = 0;  ///< segment ends at this node: 1 a dead end, 2 a bend, 3 or more a junction
};

/// A place on a lane.
struct LanePoint {
    LaneId lane = kNoLane;
    float distance = 0.0f;        ///< metres along the lane
    glm::vec3 position{0.0f};     ///< world position of the lane point
    glm::vec3 direction{0.0f, 0.0f, 1.0f};  ///< unit driving direction there
    float offset = 0.0f;          ///< metres from the queried position (seen from above)
};

/// A way through the graph: lanes in driving order, from `startDistance` on the first lane to
/// `endDistance` on the last (infinity: to the last lane's end).
struct LanePath {
    std::vector<LaneId> lanes;
    float startDistance = 0.0f;
    float endDistance = std::numeric_limits<float>::infinity();

    bool empty() const { return lanes.empty(); }
};

/// A position along a LanePath: the lane's index in the path and metres along that lane.
struct PathPosition {
    std::size_t index = 0;
    float distance = 0.0f;
};

class LaneGraph {
public:
    /// The lane graph of an engine, made on first use (an engine service).
    static LaneGraph& of(engine::Engine& engine);
    /// The engine's lane graph, or null when nothing has made one.
    static LaneGraph* find(const engine::Engine& engine);

    /// Adds (or replaces) the roads of one zone. `owner` tells contributions apart (the
    /// RoadNetwork component's instance id); `zone` names it in messages.
    void addZone(std::int64_t owner, std::string zone, RoadData roads);
    void removeZone(std::int64_t owner);
    /// Changes whenever a zone joins or leaves.
    std::uint64_t version() const { return version_; }
    std::size_t zoneCount() const { return zones_.size(); }

    const std::vector<Lane>& lanes() const;
    const Lane& lane(LaneId id) const { return lanes()[static_cast<std::size_t>(id)]; }
    const std::vector<LaneNode>& nodes() const;
    /// The lane with this key, or kNoLane.
    LaneId findLane(std::string_view key) const;
    /// Fastest lane speed limit (m/s); 0 for an empty graph.
    float maxSpeedLimit() const;

    struct NearestOptions {
        float maxDistance = std::numeric_limits<float>::infinity();  ///< metres, seen from above
        /// Prefer lanes driven this way: a lane's cost is its distance plus `headingWeight` ×
        /// (1 − cos angle) / 2 metres. Null: distance alone.
        const glm::vec3* heading = nullptr;
        float headingWeight = 12.0f;
        bool includeConnectors = false;
    };
    /// The lane point nearest to a position (seen from above), if any lane is within reach.
    std::optional<LanePoint> nearest(const glm::vec3& position, const NearestOptions& options) const;
    std::optional<LanePoint> nearest(const glm::vec3& position) const { return nearest(position, NearestOptions{}); }

    /// The quickest way (at the lanes' speed limits) from one lane point to another, by A*.
    /// Empty when the second cannot be reached from the first.
    LanePath route(const LanePoint& from, const LanePoint& to) const;

    /// Road lanes with a piece within `radius` metres of `centre` (seen from above), each once.
    std::vector<LaneId> lanesNear(const glm::vec3& centre, float radius) const;

    // ----- paths -----
    /// The point `ahead` metres past `at` along a path, stopping at the path's end.
    LanePoint pointAhead(const LanePath& path, PathPosition at, float ahead) const;
    /// Metres from `at` to the end of the path (infinity for an open end).
    float remaining(const LanePath& path, PathPosition at) const;
    /// Total length in metres (infinity for an open end).
    float length(const LanePath& path) const { return remaining(path, {0, path.startDistance}); }

private:
    struct Zone {
        std::int64_t owner = 0;
        std::string name;
        RoadData roads;
    };
    struct Piece {
        LaneId lane;
        std::uint32_t index;  ///< points[index] … points[index + 1]
    };

    void ensureBuilt() const;
    void rebuild() const;
    void buildGrid() const;
    std::int64_t cellKey(int x, int z) const;

    std::vector<Zone> zones_;
    std::uint64_t version_ = 0;
    mutable std::uint64_t builtVersion_ = ~std::uint64_t{0};
    mutable std::vector<Lane> lanes_;
    mutable std::vector<LaneNode> nodes_;
    mutable std::unordered_map<std::string, LaneId> byKey_;
    mutable std::unordered_map<std::int64_t, std::vector<Piece>> grid_;
    mutable float maxSpeed_ = 0.0f;
    mutable glm::ivec2 cellMin_{0}, cellMax_{0};  ///< the grid's extent in cells
};

}  // namespace traffic
