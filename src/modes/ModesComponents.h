#pragma once

namespace engine {
class ComponentRegistry;
}

/// Registers the game modes', world props' and world behaviours' components that scene files may name.
void registerModesComponents(engine::ComponentRegistry& registry);
