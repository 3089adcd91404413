#pragma once

namespace engine {
class ComponentRegistry;
}

/// Registers the ads facade's components that scene files may name.
void registerAdsComponents(engine::ComponentRegistry& registry);
