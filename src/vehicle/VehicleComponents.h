#pragma once

namespace engine {
class ComponentRegistry;
}

/// Registers the player-vehicle components that scene files may name.
void registerVehicleComponents(engine::ComponentRegistry& registry);
