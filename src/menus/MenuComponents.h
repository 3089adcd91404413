#pragma once

namespace engine {
class ComponentRegistry;
}

/// Registers the menu components that scene files may name.
void registerMenuComponents(engine::ComponentRegistry& registry);
