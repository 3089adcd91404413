#pragma once
// A zone's road data, as docs/roads.md describes it: junction nodes and the segments between
// them. Parsing checks the whole shape, so a value that decodes is one the lane graph can use
// without further checks.

#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/engine/FieldCodec.h"

namespace traffic {

struct RoadNode {
    std::string id;           ///< unique in the whole world; shared by two zones where they meet
    glm::vec3 position{0.0f}; ///< world metres, y on the road surface
};

struct RoadSegment {
    static constexpr float kDefaultLaneWidth = 3.5f;    ///< m
    static constexpr float kDefaultSpeedLimit = 13.9f;  ///< m/s (50 km/h)

    std::string id;    ///< unique in the world; "FROM-TO" when the data gives none
    std::string from;  ///< node id
    std::string to;    ///< node id
    int forwardLanes = 1;   ///< lanes driven from `from` to `to`, right of the centre line
    int backwardLanes = 1;  ///< lanes driven from `to` to `from`, left of it
    float laneWidth = kDefaultLaneWidth;    ///< m, > 0
    float speedLimit = kDefaultSpeedLimit;  ///< m/s, > 0
    std::vector<glm::vec3> points;          ///< centre line between the two nodes, in order
};

struct RoadData {
    std::vector<RoadNode> nodes;
    std::vector<RoadSegment> segments;

    /// The node with this id, or null.
    const RoadNode* node(const std::string& id) const;
};

/// Reads a `roads` value. An error names the place in the value as a JSON pointer
/// ("/segments/2/from: …") and says what to fix.
engine::Result<RoadData> parseRoadData(const engine::Json& json);

/// The value back as scene-file JSON (every key written, defaults included).
engine::Json toJson(const RoadData& roads);

}  // namespace traffic

template <>
struct engine::FieldCodec<traffic::RoadData> {
    static Result<void> decode(const Json& j, traffic::RoadData& out, DecodeContext&) {
        auto parsed = traffic::parseRoadData(j);
        if (!parsed) return makeError(parsed.error());
        out = std::move(*parsed);
        return {};
    }
    static Result<void> validate(const Json& j, ValidateContext&) {
        auto parsed = traffic::parseRoadData(j);
        if (!parsed) return makeError(parsed.error());
        return {};
    }
};
