#pragma once

namespace engine {
class ComponentRegistry;
}

/// Registers the game-mode and world-prop components that scene files may name.
void registerModesComponents(engine::ComponentRegistry& registry);
