#pragma once

namespace engine {
class ComponentRegistry;
}

/// Registers the workshop components that scene files may name.
void registerWorkshopComponents(engine::ComponentRegistry& registry);
