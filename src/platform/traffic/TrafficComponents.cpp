/*
 * Ties the type names used in scene data to the traffic component classes; RouteDriver is not
 * among them, so this registration gives scene data no name for it.
 */
#include "platform/traffic/TrafficComponents.h"

#include "platform/engine/ComponentRegistry.h"
#include "platform/traffic/RoadNetwork.h"
#include "platform/traffic/TrafficLight.h"
#include "platform/traffic/TrafficManager.h"
#include "platform/traffic/TrafficSpawner.h"

namespace traffic {

void registerTrafficComponents(engine::ComponentRegistry& registry) {
    registry.add<RoadNetwork>("RoadNetwork");
    registry.add<TrafficLight>("TrafficLight");
    registry.add<TrafficManager>("TrafficManager");
    registry.add<TrafficSpawner>("TrafficSpawner");
}

}  // namespace traffic
