#include "platform/traffic/TrafficComponents.h"

#include "platform/engine/ComponentRegistry.h"
#include "platform/traffic/RoadNetwork.h"
#include "platform/traffic/TrafficManager.h"
#include "platform/traffic/TrafficSpawner.h"

namespace traffic {

void registerTrafficComponents(engine::ComponentRegistry& registry) {
    registry.add<RoadNetwork>("RoadNetwork").field("zone", &RoadNetwork::zone).field("roads", &RoadNetwork::roads);
    registry.add<TrafficManager>("TrafficManager")
        .field("carCount", &TrafficManager::carCount)
        .field("spawnDistanceMin", &TrafficManager::spawnDistanceMin)
        .field("spawnDistanceMax", &TrafficManager::spawnDistanceMax)
        .field("despawnDistance", &TrafficManager::despawnDistance)
        .field("viewHalfAngle", &TrafficManager::viewHalfAngle)
        .field("speedFactor", &TrafficManager::speedFactor)
        .field("carTemplate", &TrafficManager::carTemplate);
    registry.add<TrafficSpawner>("TrafficSpawner").field("carTemplate", &TrafficSpawner::carTemplate).field("seed", &TrafficSpawner::seed);
}

}  // namespace traffic
