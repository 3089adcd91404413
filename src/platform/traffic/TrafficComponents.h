#pragma once

namespace engine {
class ComponentRegistry;
}

namespace traffic {
/// Registers the traffic components that scene files may name.
void registerTrafficComponents(engine::ComponentRegistry& registry);
}  // namespace traffic
