#pragma once

namespace engine {
class ComponentRegistry;
}

/// Registers the core components that scene files may name.
void registerCoreComponents(engine::ComponentRegistry& registry);
