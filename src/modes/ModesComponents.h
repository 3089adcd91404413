#pragma once

namespace engine {
class ComponentRegistry;
}

/// Registers the game-mode and world components that scene files may name.
void registerModesComponents(engine::ComponentRegistry& registry);
