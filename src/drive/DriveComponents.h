#pragma once

namespace engine {
class ComponentRegistry;
}

/// Registers the driving-control components that scene files may name.
void registerDriveComponents(engine::ComponentRegistry& registry);
