#pragma once

namespace engine {
class ComponentRegistry;
}

namespace vehicle {
/// Registers the vehicle package's components (the controller, damage and audio) for scene files.
/// The camera controller registers under the name the game gives it (registerCameraController).
void registerVehicleComponents(engine::ComponentRegistry& registry);
}  // namespace vehicle
