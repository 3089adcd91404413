#pragma once

namespace engine {
class ComponentRegistry;
}

/// Registers the notification and navigation components that scene files may name.
void registerNotifyComponents(engine::ComponentRegistry& registry);
