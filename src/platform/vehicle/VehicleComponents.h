#pragma once

namespace engine {
class ComponentRegistry;
}

namespace vehicle {
/// Registers the vehicle package's components (the controller, damage and audio) for scene files.
/// The camera controller is registered by the game, under the name its files give it
/// (registry.add<CameraController>(name)).
void registerVehicleComponents(engine::ComponentRegistry& registry);
}  // namespace vehicle
