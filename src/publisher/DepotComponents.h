#pragma once

namespace engine {
class ComponentRegistry;
}

/// Registers the holders of the build's encrypted scene values: DepotInfo, CarMixer, TruckInfo.
void registerDepotComponents(engine::ComponentRegistry& registry);
