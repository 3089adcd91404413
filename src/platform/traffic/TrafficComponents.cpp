#include "platform/traffic/TrafficComponents.h"

#include "platform/engine/ComponentRegistry.h"
#include "platform/traffic/TrafficSpawner.h"

namespace traffic {

void registerTrafficComponents(engine::ComponentRegistry& registry) { registry.add<TrafficSpawner>("TrafficSpawner"); }

}  // namespace traffic
