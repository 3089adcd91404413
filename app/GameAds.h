#pragma once
// The ad networks the game runs with: the simulated ones, set from content/ads/networks.json
// (optional; a damaged file is logged and the defaults are kept) and `--ads fill|nofill|fail`,
// which sets both outcomes over the file's.

#include <optional>

#include "platform/engine/Engine.h"
#include "platform/services/ads/AdNetworks.h"

/// Makes the simulated ad networks and provides them to the engine (before the start-up scene
/// loads: the adapters find them when created).
void installAdNetworks(engine::Engine& engine, std::optional<services::AdFill> fill);
