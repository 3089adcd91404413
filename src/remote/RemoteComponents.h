#pragma once

namespace engine {
class ComponentRegistry;
}

/// Registers the remote-configuration and promotion components that scene files may name.
void registerRemoteComponents(engine::ComponentRegistry& registry);
