#pragma once

namespace engine {
class ComponentRegistry;
}

namespace services {
/// Registers the services' components that scene files may name: AnalyticsClient.
void registerServiceComponents(engine::ComponentRegistry& registry);
}  // namespace services
