/*
 * Adds the component's roads to the engine's lane graph under its instance id, the key by which
 * disabling takes them out again if a graph exists then.
 */
#include "platform/traffic/RoadNetwork.h"

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Engine.h"
#include "platform/traffic/LaneGraph.h"

namespace traffic {

void RoadNetwork::onEnable() { LaneGraph::of(engine()).addZone(instanceId(), zone, roads); }

void RoadNetwork::onDisable() {
    if (LaneGraph* graph = LaneGraph::find(engine())) graph->removeZone(instanceId());
}

void RoadNetwork::describe(engine::ComponentType<RoadNetwork>& type) {
    type.field("zone", &RoadNetwork::zone).field("roads", &RoadNetwork::roads);
}

}  // namespace traffic
