/*
 * Builds a directed graph of driving lanes from the road data of the loaded zones and answers
 * where a point lies on it, how to get from one place to another and what lies further along a
 * path. Adding or removing a zone just raises `version_`; the next query rebuilds everything
 * through ensureBuilt(). A rebuild lays out the road lanes, joins them at the nodes with curved
 * connector lanes, then sorts their pieces into a grid of cells for the nearest-lane searches. A
 * LaneId is an index into `lanes_`, so ids and references do not outlast a rebuild.
 */
#include "platform/traffic/LaneGraph.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <queue>
#include <unordered_set>

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"

namespace traffic {

namespace {

constexpr float kCellSize = 16.0f;          ///< m, the spatial grid's cell edge
constexpr float kJunctionMargin = 3.0f;     ///< m, added to the widest road's half width at a junction (room to turn)
// With both ends cut by this much, at least 40 % of a lane is left, however short its segment.
constexpr float kMaxTrimShare = 0.3f;       ///< at most this share of a lane is cut at each end
constexpr float kStraightTurn = 0.61f;      ///< rad (35°): a sharper turn leaves from the outer lanes only

glm::vec2 flat(const glm::vec3& v) { return {v.x, v.z}; }

/// Unit right-hand side of a driving direction, seen from above (x right, z forward, y up).
glm::vec3 rightOf(const glm::vec3& direction) {
    glm::vec3 r{direction.z, 0.0f, -direction.x};
    const float len = glm::length(r);
    // A vertical or zero direction has no right-hand side; a fixed unit vector keeps NaN out of
    // the geometry.
    return len > 1e-6f ? r / len : glm::vec3(1.0f, 0.0f, 0.0f);
}

// Distances are measured in 3D, so a slope counts with its true length. The first entry is 0 and
// the last is the whole length.
std::vector<float> cumulative(const std::vector<glm::vec3>& points) {
    std::vector<float> d(points.size(), 0.0f);
    for (std::size_t i = 1; i < points.size(); ++i) d[i] = d[i - 1] + glm::length(points[i] - points[i - 1]);
    return d;
}

/// The polyline moved `offset` metres to its right, corners mitred (a sharp corner's mitre is
/// capped so the offset stays within about three times `offset`).
std::vector<glm::vec3> offsetPolyline(const std::vector<glm::vec3>& line, float offset) {
    std::vector<glm::vec3> out(line.size());
    const std::size_t n = line.size();
    for (std::size_t k = 0; k < n; ++k) {
        const glm::vec3 before = k > 0 ? rightOf(line[k] - line[k - 1]) : rightOf(line[1] - line[0]);
        const glm::vec3 after = k + 1 < n ? rightOf(line[k + 1] - line[k]) : before;
        glm::vec3 normal = before + after;
        const float len = glm::length(normal);
        // The two sides cancel out when the line doubles straight back; the side of the piece that
        // follows is used then.
        normal = len > 1e-6f ? normal / len : after;
        // Lengthens the corner's offset so that both adjoining pieces keep theirs: at a right
        // angle the dot product is 0.707 and the corner moves 1.41 times as far. The floor of 0.35
        // caps this at 2.86 times.
        const float scale = 1.0f / std::max(0.35f, glm::dot(normal, after));
        out[k] = line[k] + normal * (offset * scale);
    }
    return out;
}

/// The part of a polyline between `from` and `to` metres along it.
std::vector<glm::vec3> cut(const std::vector<glm::vec3>& line, float from, float to) {
    const std::vector<float> d = cumulative(line);
    auto at = [&](float s) {
        const auto it = std::upper_bound(d.begin(), d.end(), s);
        // The first point beyond `s` ends the piece that holds it. The clamp keeps both `i - 1`
        // and `i` valid when `s` lies before the start or at the end.
        const std::size_t i = std::clamp<std::size_t>(static_cast<std::size_t>(it - d.begin()), 1, d.size() - 1);
        const float span = d[i] - d[i - 1];
        const float t = span > 1e-6f ? std::clamp((s - d[i - 1]) / span, 0.0f, 1.0f) : 0.0f;
        return line[i - 1] + (line[i] - line[i - 1]) * t;
    };
    std::vector<glm::vec3> out{at(from)};
    for (std::size_t i = 1; i + 1 < line.size(); ++i) {
        // Points within 1 mm of a cut are dropped, as the cut adds its own point there and the
        // piece between would have next to no length.
        if (d[i] > from + 1e-3f && d[i] < to - 1e-3f) out.push_back(line[i]);
    }
    out.push_back(at(to));
    return out;
}

// Distance from `q` to the nearest point of the piece a–b, whose share of the way from a to b goes
// into `t`. A piece without length is treated as the point `a`.
float pieceDistance(const glm::vec2& q, const glm::vec2& a, const glm::vec2& b, float& t) {
    const glm::vec2 ab = b - a;
    const float len2 = glm::dot(ab, ab);
    t = len2 > 1e-12f ? std::clamp(glm::dot(q - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
    return glm::length(q - (a + ab * t));
}

struct LaneGroup {
    std::string segment;
    bool forward = true;
    std::vector<LaneId> lanes;  ///< by lane index, rightmost first
};

void addToGroup(std::vector<LaneGroup>& groups, const Lane& lane, LaneId id) {
    for (LaneGroup& g : groups) {
        if (g.segment == lane.segment && g.forward == lane.forward) {
            g.lanes.push_back(id);
            return;
        }
    }
    groups.push_back(LaneGroup{lane.segment, lane.forward, {id}});
}

}  // namespace

// ----- Lane -----

glm::vec3 Lane::pointAt(float distance) const {
    // upper_bound gives the first point past `distance`, so that point and the one before it
    // enclose the place. Distances off either end give the lane's first or last point.
    const auto it = std::upper_bound(distances.begin(), distances.end(), distance);
    const std::size_t i = std::clamp<std::size_t>(static_cast<std::size_t>(it - distances.begin()), 1, distances.size() - 1);
    const float span = distances[i] - distances[i - 1];
    const float t = span > 1e-6f ? std::clamp((distance - distances[i - 1]) / span, 0.0f, 1.0f) : 0.0f;
    return points[i - 1] + (points[i] - points[i - 1]) * t;
}

glm::vec3 Lane::directionAt(float distance) const {
    const auto it = std::upper_bound(distances.begin(), distances.end(), distance);
    // Exactly on an inner point this picks the piece that starts there; at the lane's full length
    // it picks the last piece.
    const std::size_t i = std::clamp<std::size_t>(static_cast<std::size_t>(it - distances.begin()), 1, distances.size() - 1);
    const glm::vec3 d = points[i] - points[i - 1];
    const float len = glm::length(d);
    return len > 1e-6f ? d / len : glm::vec3(0.0f, 0.0f, 1.0f);
}

// Looks for the nearest place seen from above, so height plays no part. When no piece touches the
// window from `from` to `to`, the distance is infinite and the result is `from`, held within the
// lane.
float Lane::project(const glm::vec3& p, float from, float to, float* horizontalDistance) const {
    const glm::vec2 q = flat(p);
    float best = std::numeric_limits<float>::infinity();
    float bestS = std::clamp(from, 0.0f, length());
    for (std::size_t k = 0; k + 1 < points.size(); ++k) {
        if (distances[k + 1] < from || distances[k] > to) continue;
        float t = 0.0f;
        const float dist = pieceDistance(q, flat(points[k]), flat(points[k + 1]), t);
        if (dist < best) {
            best = dist;
            // A piece may reach out of the window, so the result is clamped back into it.
            bestS = std::clamp(distances[k] + t * (distances[k + 1] - distances[k]), from, to);
        }
    }
    if (horizontalDistance) *horizontalDistance = best;
    return bestS;
}

// ----- the graph -----

LaneGraph& LaneGraph::of(engine::Engine& engine) {
    if (LaneGraph* graph = engine.service<LaneGraph>()) return *graph;
    auto graph = std::make_shared<LaneGraph>();
    engine.provide(graph);
    return *graph;
}

LaneGraph* LaneGraph::find(const engine::Engine& engine) { return engine.service<LaneGraph>(); }

void LaneGraph::addZone(std::int64_t owner, std::string zone, RoadData roads) {
    // An owner has one zone, so adding again replaces it. The new data then goes to the end of the
    // list, which matters because rebuild() lets the earlier zone win.
    removeZone(owner);
    // Segment ids are unique in the world: a repeat from another zone is left out of the graph.
    for (const Zone& other : zones_) {
        for (const RoadSegment& mine : roads.segments) {
            for (const RoadSegment& theirs : other.roads.segments) {
                if (mine.id == theirs.id) {
                    engine::logWarning("Roads of zone \"" + zone + "\": segment \"" + mine.id +
                                       "\" is already in zone \"" + other.name + "\"; the second one is left out");
                }
            }
        }
    }
    // The zone is kept whole, repeats included. Should the zone that holds the first copy be
    // removed, the next rebuild takes up this one's segment.
    zones_.push_back(Zone{owner, std::move(zone), std::move(roads)});
    ++version_;
}

void LaneGraph::removeZone(std::int64_t owner) {
    const auto it = std::find_if(zones_.begin(), zones_.end(), [owner](const Zone& z) { return z.owner == owner; });
    // An unknown owner changes nothing, so the version stays and no rebuild follows.
    if (it == zones_.end()) return;
    zones_.erase(it);
    ++version_;
}

const std::vector<Lane>& LaneGraph::lanes() const {
    ensureBuilt();
    return lanes_;
}

const std::vector<LaneNode>& LaneGraph::nodes() const {
    ensureBuilt();
    return nodes_;
}

// Keys are built from segment ids and lane numbers, "a>0" forward, "a<0" backward and "a>0~b>0"
// for a connector, so they can find a lane again after a rebuild has changed its id.
LaneId LaneGraph::findLane(std::string_view key) const {
    ensureBuilt();
    const auto it = byKey_.find(std::string(key));
    return it == byKey_.end() ? kNoLane : it->second;
}

float LaneGraph::maxSpeedLimit() const {
    ensureBuilt();
    return maxSpeed_;
}

void LaneGraph::ensureBuilt() const {
    // Several zones added in a row cost one rebuild, at the first query after them.
    if (builtVersion_ == version_) return;
    rebuild();
    builtVersion_ = version_;
}

void LaneGraph::rebuild() const {
    lanes_.clear();
    nodes_.clear();
    byKey_.clear();
    grid_.clear();
    maxSpeed_ = 0.0f;

    // Nodes by id (the first zone to name one places it), segments once each.
    std::unordered_map<std::string, int> nodeIndex;
    // Points into `zones_`, which does not change while the rebuild runs.
    std::vector<const RoadSegment*> segments;
    std::unordered_set<std::string> segmentIds;
    for (const Zone& zone : zones_) {
        for (const RoadNode& node : zone.roads.nodes) {
            // emplace() refuses an id it already holds, which lets zones share a node where their
            // roads meet.
            if (nodeIndex.emplace(node.id, static_cast<int>(nodes_.size())).second) {
                nodes_.push_back(LaneNode{node.id, node.position, 0});
            }
        }
        for (const RoadSegment& s : zone.roads.segments) {
            if (segmentIds.insert(s.id).second) segments.push_back(&s);
        }
    }

    // How far lanes stop short of each node: past the widest crossing road at a junction, half
    // that at a bend, nothing at a dead end (its turn-back connector starts at the node).
    std::vector<float> halfWidth(nodes_.size(), 0.0f);
    for (const RoadSegment* s : segments) {
        // The centre line runs between the two directions, so the wider direction decides: 2 lanes
        // one way, 1 back, 3.5 m each, give 7 m.
        const float w = static_cast<float>(std::max(s->forwardLanes, s->backwardLanes)) * s->laneWidth;
        // Both nodes must be known by now, as at() throws otherwise. A segment that starts and
        // ends at the same node counts twice there.
        for (int n : {nodeIndex.at(s->from), nodeIndex.at(s->to)}) {
            ++nodes_[static_cast<std::size_t>(n)].segmentEnds;
            halfWidth[static_cast<std::size_t>(n)] = std::max(halfWidth[static_cast<std::size_t>(n)], w);
        }
    }
    std::vector<float> trim(nodes_.size(), 0.0f);
    for (std::size_t n = 0; n < nodes_.size(); ++n) {
        const int ends = nodes_[n].segmentEnds;
        // With 7 m of half width a junction cuts 7 + 3 = 10 m; a bend with 3.5 m cuts 1.75 + 0.5 =
        // 2.25 m.
        trim[n] = ends >= 3 ? halfWidth[n] + kJunctionMargin : ends == 2 ? 0.5f * halfWidth[n] + 0.5f : 0.0f;
    }

    auto addLane = [this](Lane lane) {
        lane.distances = cumulative(lane.points);
        maxSpeed_ = std::max(maxSpeed_, lane.speedLimit);
        const auto id = static_cast<LaneId>(lanes_.size());
        byKey_[lane.key] = id;
        // May move the whole vector, so no reference into `lanes_` can be used after a call to
        // addLane().
        lanes_.push_back(std::move(lane));
        return id;
    };

    // Road lanes.
    for (const RoadSegment* s : segments) {
        const int from = nodeIndex.at(s->from), to = nodeIndex.at(s->to);
        std::vector<glm::vec3> centre{nodes_[static_cast<std::size_t>(from)].position};
        for (const glm::vec3& p : s->points) centre.push_back(p);
        centre.push_back(nodes_[static_cast<std::size_t>(to)].position);
        // Points less than 1 cm apart would give pieces without a usable direction, which the
        // offsetting needs.
        centre.erase(std::unique(centre.begin(), centre.end(),
                                 [](const glm::vec3& a, const glm::vec3& b) { return glm::length(a - b) < 0.01f; }),
                     centre.end());
        if (centre.size() < 2) continue;  // parsing refuses these; two zones may place a node apart
        for (int direction = 0; direction < 2; ++direction) {
            const bool forward = direction == 0;
            const int count = forward ? s->forwardLanes : s->backwardLanes;
            std::vector<glm::vec3> base = centre;
            // Reversing the line makes its right-hand side the other side of the road, so the same
            // offset code serves both directions.
            if (!forward) std::reverse(base.begin(), base.end());
            const int start = forward ? from : to, end = forward ? to : from;
            for (int i = 0; i < count; ++i) {
                std::vector<glm::vec3> line = offsetPolyline(base, (static_cast<float>(i) + 0.5f) * s->laneWidth);
                const float len = cumulative(line).back();
                // Measured on the offset line, which is longer or shorter than the centre line in
                // a curve. A 20 m lane due to lose 10 m loses 6 m at this end.
                const float cutStart = std::min(trim[static_cast<std::size_t>(start)], kMaxTrimShare * len);
                const float cutEnd = std::min(trim[static_cast<std::size_t>(end)], kMaxTrimShare * len);
                Lane lane;
                lane.key = s->id + (forward ? ">" : "<") + std::to_string(i);
                lane.kind = LaneKind::Road;
                lane.segment = s->id;
                lane.laneIndex = i;
                lane.forward = forward;
                lane.fromNode = start;
                lane.toNode = end;
                lane.speedLimit = s->speedLimit;
                lane.width = s->laneWidth;
                lane.points = cut(line, cutStart, len - cutEnd);
                addLane(std::move(lane));
            }
        }
    }

    // Connectors at each node.
    const std::size_t roadLanes = lanes_.size();
    // For each node, the lanes that end there and those that start there, grouped by segment and
    // direction so that each pair of roads is joined once.
    std::vector<std::vector<LaneGroup>> arriving(nodes_.size()), leaving(nodes_.size());
    for (std::size_t i = 0; i < roadLanes; ++i) {
        const Lane& lane = lanes_[i];
        addToGroup(arriving[static_cast<std::size_t>(lane.toNode)], lane, static_cast<LaneId>(i));
        addToGroup(leaving[static_cast<std::size_t>(lane.fromNode)], lane, static_cast<LaneId>(i));
    }
    // Adds the curved lane that leads from the end of `in` to the start of `out`.
    auto connect = [&](LaneId in, LaneId out, int node, float turn) {
        const Lane& a = lanes_[static_cast<std::size_t>(in)];
        const Lane& b = lanes_[static_cast<std::size_t>(out)];
        const glm::vec3 p0 = a.points.back(), p1 = b.points.front();
        const glm::vec3 d0 = a.directionAt(a.length()), d1 = b.directionAt(0.0f);
        const float chord = std::max(glm::length(p1 - p0), 0.05f);
        // Control arms of a cubic Bézier: about a circle's for quarter turns, longer for turning back.
        const float arm = chord * (std::fabs(turn) > 2.1f ? 0.67f : 0.4f);
        const glm::vec3 c0 = p0 + d0 * arm, c1 = p1 - d1 * arm;
        // About one piece per 1.5 m, so a 14 m chord gets 9 pieces; short ones still get 4 to stay
        // round.
        const int samples = std::clamp(static_cast<int>(chord / 1.5f), 4, 16);
        Lane lane;
        lane.key = a.key + "~" + b.key;
        lane.kind = LaneKind::Connector;
        lane.fromNode = lane.toNode = node;
        // Bends and dead ends get -1: their connectors belong to no junction.
        lane.junction = nodes_[static_cast<std::size_t>(node)].segmentEnds >= 3 ? node : -1;
        lane.speedLimit = std::min(a.speedLimit, b.speedLimit);
        lane.width = a.width;
        for (int k = 0; k <= samples; ++k) {
            const float t = static_cast<float>(k) / static_cast<float>(samples);
            const float u = 1.0f - t;
            lane.points.push_back(u * u * u * p0 + 3.0f * u * u * t * c0 + 3.0f * u * t * t * c1 + t * t * t * p1);
        }
        // Lanes that meet within 5 cm would leave a connector with next to no length; moving its
        // last point along the arriving direction gives it one.
        if (glm::length(p1 - p0) < 0.05f) lane.points.back() = p0 + d0 * 0.05f;
        // `a` and `b` may dangle from here on, so the links below go through the ids.
        const LaneId id = addLane(std::move(lane));
        // Linked both ways, in to connector to out. A road lane's `next` therefore holds
        // connectors, and a route alternates between the two kinds.
        lanes_[static_cast<std::size_t>(in)].next.push_back(id);
        lanes_[static_cast<std::size_t>(id)].previous.push_back(in);
        lanes_[static_cast<std::size_t>(id)].next.push_back(out);
        lanes_[static_cast<std::size_t>(out)].previous.push_back(id);
    };
    for (std::size_t n = 0; n < nodes_.size(); ++n) {
        const bool deadEnd = nodes_[n].segmentEnds == 1;
        for (const LaneGroup& in : arriving[n]) {
            for (const LaneGroup& out : leaving[n]) {
                const bool turnsBack = in.segment == out.segment && in.forward != out.forward;
                // Turning back into the same road is allowed at a dead end alone, where there is
                // no other way on.
                if (turnsBack && !deadEnd) continue;
                const Lane& a = lanes_[static_cast<std::size_t>(in.lanes.front())];
                const Lane& b = lanes_[static_cast<std::size_t>(out.lanes.front())];
                const glm::vec3 da = a.directionAt(a.length()), db = b.directionAt(0.0f);
                // The leaving direction split into its parts to the right of and along the
                // arriving one: arriving along +z and leaving along +x gives +1.57.
                const float turn = std::atan2(glm::dot(db, rightOf(da)), glm::dot(db, da));  // > 0: right
                const std::size_t m = in.lanes.size(), k = out.lanes.size();
                if (std::fabs(turn) <= kStraightTurn) {
                    // Lanes pair up by index and surplus arriving lanes share the last one: 3 into
                    // 2 joins 0-0, 1-1, 2-1.
                    for (std::size_t i = 0; i < m; ++i) connect(in.lanes[i], out.lanes[std::min(i, k - 1)], static_cast<int>(n), turn);
                    // Surplus leaving lanes all start from the last arriving one, 1 into 3 adding
                    // 0-1 and 0-2, so no lane is left without a way in.
                    for (std::size_t j = m; j < k; ++j) connect(in.lanes[m - 1], out.lanes[j], static_cast<int>(n), turn);
                } else if (turn > 0.0f && !turnsBack) {
                    connect(in.lanes.front(), out.lanes.front(), static_cast<int>(n), turn);
                } else {
                    connect(in.lanes.back(), out.lanes.back(), static_cast<int>(n), turn);
                }
            }
        }
    }
    buildGrid();
}

std::int64_t LaneGraph::cellKey(int x, int z) const {
    // x fills the upper 32 bits and z the lower. Going through unsigned keeps a negative z from
    // spreading its sign bits into x's half.
    return (static_cast<std::int64_t>(x) << 32) ^ static_cast<std::int64_t>(static_cast<std::uint32_t>(z));
}

void LaneGraph::buildGrid() const {
    // Starts inverted, so that the first piece sets both bounds.
    cellMin_ = glm::ivec2(std::numeric_limits<int>::max());
    cellMax_ = glm::ivec2(std::numeric_limits<int>::min());
    for (std::size_t l = 0; l < lanes_.size(); ++l) {
        const Lane& lane = lanes_[l];
        for (std::size_t k = 0; k + 1 < lane.points.size(); ++k) {
            const glm::vec2 a = flat(lane.points[k]), b = flat(lane.points[k + 1]);
            const int x0 = static_cast<int>(std::floor(std::min(a.x, b.x) / kCellSize));
            const int x1 = static_cast<int>(std::floor(std::max(a.x, b.x) / kCellSize));
            const int z0 = static_cast<int>(std::floor(std::min(a.y, b.y) / kCellSize));
            const int z1 = static_cast<int>(std::floor(std::max(a.y, b.y) / kCellSize));
            cellMin_ = glm::min(cellMin_, glm::ivec2(x0, z0));
            cellMax_ = glm::max(cellMax_, glm::ivec2(x1, z1));
            // A piece goes into each cell its bounding box touches: one from (10, 10) to (20, 20)
            // is listed in four cells, so a search meets it from any of them.
            for (int x = x0; x <= x1; ++x) {
                for (int z = z0; z <= z1; ++z) grid_[cellKey(x, z)].push_back(Piece{static_cast<LaneId>(l), static_cast<std::uint32_t>(k)});
            }
        }
    }
}

std::optional<LanePoint> LaneGraph::nearest(const glm::vec3& position, const NearestOptions& options) const {
    ensureBuilt();
    if (grid_.empty()) return std::nullopt;
    const glm::vec2 q = flat(position);
    const int cx = static_cast<int>(std::floor(q.x / kCellSize)), cz = static_cast<int>(std::floor(q.y / kCellSize));
    std::optional<LanePoint> best;
    float bestCost = std::numeric_limits<float>::infinity();
    glm::vec2 heading{0.0f};
    if (options.heading) {
        heading = flat(*options.heading);
        const float len = glm::length(heading);
        // A heading without length becomes zero, which gives each piece the same penalty and so no
        // preference.
        heading = len > 1e-6f ? heading / len : glm::vec2(0.0f);
    }
    auto visit = [&](int x, int z) {
        const auto it = grid_.find(cellKey(x, z));
        if (it == grid_.end()) return;
        for (const Piece& piece : it->second) {
            const Lane& lane = lanes_[static_cast<std::size_t>(piece.lane)];
            if (lane.kind == LaneKind::Connector && !options.includeConnectors) continue;
            const glm::vec3& a = lane.points[piece.index];
            const glm::vec3& b = lane.points[piece.index + 1];
            float t = 0.0f;
            const float dist = pieceDistance(q, flat(a), flat(b), t);
            // The limit applies to the true distance, before the heading adds to the cost.
            if (dist > options.maxDistance) continue;
            float cost = dist;
            const glm::vec2 dir = flat(b - a);
            if (options.heading && glm::length(dir) > 1e-6f) {
                // Adds nothing for a lane along the heading, half the weight for one across it and
                // the full weight for one against it. A lane the right way round can so win over a
                // nearer one that runs the other way.
                cost += options.headingWeight * (1.0f - glm::dot(glm::normalize(dir), heading)) * 0.5f;
            }
            if (cost < bestCost) {
                bestCost = cost;
                const float s = lane.distances[piece.index] + t * (lane.distances[piece.index + 1] - lane.distances[piece.index]);
                best = LanePoint{piece.lane, s, lane.pointAt(s), lane.directionAt(s), dist};
            }
        }
    };
    // Rings of cells around the query until no nearer piece can lie further out. A ring beyond
    // every lane's extent ends the search too.
    int maxRing = std::max({std::abs(cx - cellMin_.x), std::abs(cx - cellMax_.x), std::abs(cz - cellMin_.y),
                            std::abs(cz - cellMax_.y)});
    // A limit of 40 m needs 40 / 16 = 2 rings plus one, since the query may lie at its cell's
    // edge. An infinite limit does not pass this test, so it is not cast to int.
    if (options.maxDistance < static_cast<float>(maxRing) * kCellSize) maxRing = static_cast<int>(options.maxDistance / kCellSize) + 1;
    for (int r = 0; r <= maxRing; ++r) {
        for (int x = cx - r; x <= cx + r; ++x) {
            visit(x, cz - r);
            if (r > 0) visit(x, cz + r);
        }
        // Leaves out the corners, which the rows above have already visited.
        for (int z = cz - r + 1; z <= cz + r - 1; ++z) {
            visit(cx - r, z);
            if (r > 0) visit(cx + r, z);
        }
        // After ring r, unvisited cells are at least r · 16 m away. With a best cost of 20 the
        // search ends after ring 2, as 32 m cannot beat it.
        if (best && static_cast<float>(r) * kCellSize >= bestCost) break;
    }
    return best;
}

// An empty path means that there is no way, or that one of the points has no lane.
LanePath LaneGraph::route(const LanePoint& from, const LanePoint& to) const {
    ensureBuilt();
    LanePath path;
    if (from.lane == kNoLane || to.lane == kNoLane) return path;
    // A goal behind the start on the same lane does not qualify; the search below then has to find
    // a way round back to this lane.
    if (from.lane == to.lane && to.distance >= from.distance) {
        path.lanes = {from.lane};
        path.startDistance = from.distance;
        path.endDistance = to.distance;
        return path;
    }
    // A* over lanes; the cost of a lane is the time to reach its start, at the speed limits.
    const float vmax = std::max(maxSpeed_, 1.0f);
    // The floor keeps a lane with a zero limit from costing infinite time.
    auto timeOf = [](const Lane& lane, float metres) { return metres / std::max(lane.speedLimit, 0.5f); };
    const std::size_t n = lanes_.size();
    std::vector<float> cost(n, std::numeric_limits<float>::infinity());
    std::vector<LaneId> cameFrom(n, kNoLane);
    using Entry = std::pair<float, LaneId>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> open;
    const glm::vec2 goal = flat(to.position);
    auto push = [&](LaneId id, float c, LaneId parent) {
        if (c >= cost[static_cast<std::size_t>(id)]) return;
        cost[static_cast<std::size_t>(id)] = c;
        cameFrom[static_cast<std::size_t>(id)] = parent;
        const Lane& lane = lanes_[static_cast<std::size_t>(id)];
        // The added estimate is the straight line to the goal at the fastest limit in the graph,
        // so it does not exceed the real driving time and the first arrival at the goal is the
        // quickest.
        open.emplace(c + glm::length(flat(lane.points.front()) - goal) / vmax, id);
    };
    const Lane& first = lanes_[static_cast<std::size_t>(from.lane)];
    const float leave = timeOf(first, first.length() - from.distance);
    // The start lane itself gets no cost, so a way round a loop can still reach it as the goal.
    for (LaneId next : first.next) push(next, leave, from.lane);
    bool found = false;
    while (!open.empty()) {
        const auto [priority, id] = open.top();
        open.pop();
        const Lane& lane = lanes_[static_cast<std::size_t>(id)];
        const float c = cost[static_cast<std::size_t>(id)];
        // push() leaves the old entry in the queue when it finds a cheaper way to a lane; that
        // entry's priority is now too high and gives it away.
        if (priority > c + glm::length(flat(lane.points.front()) - goal) / vmax + 1e-4f) continue;  // stale
        if (id == to.lane) {
            found = true;
            break;
        }
        for (LaneId next : lane.next) push(next, c + timeOf(lane, lane.length()), id);
    }
    if (!found) return path;
    // The chain of parents ends at the start lane (which, on a way round a loop, is also the goal).
    for (LaneId at = to.lane;; at = cameFrom[static_cast<std::size_t>(at)]) {
        path.lanes.push_back(at);
        // Tests the parent, not the lane itself: on a way round a loop the walk begins at the
        // start lane and would otherwise end at once.
        if (cameFrom[static_cast<std::size_t>(at)] == from.lane) {
            path.lanes.push_back(from.lane);
            break;
        }
    }
    std::reverse(path.lanes.begin(), path.lanes.end());
    path.startDistance = from.distance;
    path.endDistance = to.distance;
    return path;
}

std::vector<LaneId> LaneGraph::lanesNear(const glm::vec3& centre, float radius) const {
    ensureBuilt();
    std::vector<LaneId> out;
    const glm::vec2 q = flat(centre);
    // Covers the square around the circle; the distance test below removes what lies in its
    // corners.
    const int x0 = static_cast<int>(std::floor((q.x - radius) / kCellSize)), x1 = static_cast<int>(std::floor((q.x + radius) / kCellSize));
    const int z0 = static_cast<int>(std::floor((q.y - radius) / kCellSize)), z1 = static_cast<int>(std::floor((q.y + radius) / kCellSize));
    std::unordered_set<LaneId> seen;
    for (int x = x0; x <= x1; ++x) {
        for (int z = z0; z <= z1; ++z) {
            const auto it = grid_.find(cellKey(x, z));
            if (it == grid_.end()) continue;
            for (const Piece& piece : it->second) {
                const Lane& lane = lanes_[static_cast<std::size_t>(piece.lane)];
                if (lane.kind != LaneKind::Road || seen.count(piece.lane)) continue;
                float t = 0.0f;
                if (pieceDistance(q, flat(lane.points[piece.index]), flat(lane.points[piece.index + 1]), t) > radius) continue;
                // Marked on a hit, not on first sight, so a lane whose first piece is too far can
                // still count through a later one.
                seen.insert(piece.lane);
                out.push_back(piece.lane);
            }
        }
    }
    // Puts the ids in a fixed order that does not depend on how the cells were walked.
    std::sort(out.begin(), out.end());
    return out;
}

// The path needs at least one lane. With lanes of 30 and 50 m, 10 m ahead of 25 m on the first is
// 5 m along the second.
LanePoint LaneGraph::pointAhead(const LanePath& path, PathPosition at, float ahead) const {
    ensureBuilt();
    std::size_t index = std::min(at.index, path.lanes.size() - 1);
    float d = at.distance + ahead;
    for (;;) {
        const Lane& lane = lanes_[static_cast<std::size_t>(path.lanes[index])];
        const bool last = index + 1 == path.lanes.size();
        const float end = last ? std::min(path.endDistance, lane.length()) : lane.length();
        if (d <= end || last) {
            // Beyond the path's end the end point is returned, and a place before the current
            // lane's start becomes that start, as the walk does not go back.
            const float s = std::clamp(d, 0.0f, end);
            return LanePoint{path.lanes[index], s, lane.pointAt(s), lane.directionAt(s), 0.0f};
        }
        d -= lane.length();
        ++index;
    }
}

float LaneGraph::remaining(const LanePath& path, PathPosition at) const {
    ensureBuilt();
    if (path.lanes.empty()) return 0.0f;
    if (path.endDistance == std::numeric_limits<float>::infinity()) return path.endDistance;
    // Starts below zero by what is already driven on the current lane: at 25 m of a 30 m lane,
    // with the path ending 20 m into the next, -25 + 30 + 20 = 25 m remain.
    float total = -at.distance;
    for (std::size_t i = at.index; i < path.lanes.size(); ++i) {
        const Lane& lane = lanes_[static_cast<std::size_t>(path.lanes[i])];
        total += i + 1 == path.lanes.size() ? std::min(path.endDistance, lane.length()) : lane.length();
    }
    return std::max(total, 0.0f);
}

}  // namespace traffic
