#include "platform/traffic/RoadNetwork.h"

#include "platform/engine/Engine.h"
#include "platform/traffic/LaneGraph.h"

namespace traffic {

void RoadNetwork::onEnable() { LaneGraph::of(engine()).addZone(instanceId(), zone, roads); }

void RoadNetwork::onDisable() {
    if (LaneGraph* graph = LaneGraph::find(engine())) graph->removeZone(instanceId());
}

}  // namespace traffic
