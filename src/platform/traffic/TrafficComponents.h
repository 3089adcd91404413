#pragma once

namespace engine {
class ComponentRegistry;
}

namespace traffic {
/// Registers the traffic components that scene files may name: RoadNetwork (zone, roads),
/// TrafficManager (the shared settings) and TrafficSpawner (carTemplate, seed).
void registerTrafficComponents(engine::ComponentRegistry& registry);
}  // namespace traffic
