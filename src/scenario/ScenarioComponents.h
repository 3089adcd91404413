#pragma once

namespace engine {
class ComponentRegistry;
}

/// Registers the scenario components that scene files may name.
void registerScenarioComponents(engine::ComponentRegistry& registry);
