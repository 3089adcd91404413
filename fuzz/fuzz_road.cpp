// Road data (the "roads" value of a zone's road network): parsed, written back and parsed again,
// then joined into the lane graph the traffic drives on, which is built and asked for a route.

#include "FuzzSupport.h"
#include "platform/engine/JsonFile.h"
#include "platform/traffic/LaneGraph.h"
#include "platform/traffic/RoadData.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    engine::Engine& e = fuzz::gameEngine();
    auto doc = engine::parseJsonText(fuzz::text(data, size), "fuzz.road.json");
    if (!doc) return 0;
    auto road = traffic::parseRoadData(*doc);
    if (!road) return 0;
    fuzz::check(traffic::parseRoadData(traffic::toJson(*road)).has_value(), "parsed roads written back parse again");
    traffic::LaneGraph& graph = traffic::LaneGraph::of(e);
    graph.addZone(1, "Fuzz", std::move(*road));
    const auto& lanes = graph.lanes();
    if (!lanes.empty()) {
        const auto from = graph.nearest(glm::vec3(0.0f));
        const auto to = graph.nearest(glm::vec3(100.0f, 0.0f, 100.0f));
        if (from && to) {
            const auto path = graph.route(*from, *to);
            (void)graph.length(path);
        }
        (void)graph.lanesNear(glm::vec3(0.0f), 50.0f);
    }
    graph.removeZone(1);
    return 0;
}
