#pragma once
// Registers the publisher layer's component types with the registry scene files use.

namespace engine {
class ComponentRegistry;
}

void registerPublisherComponents(engine::ComponentRegistry& registry);
