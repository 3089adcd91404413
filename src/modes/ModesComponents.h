#pragma once

namespace engine {
class ComponentRegistry;
}

/// Registers the game modes' and world props' components that scene files may name.
void registerModesComponents(engine::ComponentRegistry& registry);
