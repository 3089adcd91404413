#pragma once
// The stored quality level ("Quality" in the protected store, as its value name: Low, Medium or
// High), which the window draws with: `drivesim --quality LEVEL` sets it, as the pause menu's
// setting will, and a start without the option uses what is stored. docs/rendering.md has what
// each level draws and the frame rates the default was chosen by.

#include <optional>

#include "platform/render/Quality.h"

namespace engine {
class Engine;
}
namespace services {
class KeyValueStore;
}

inline constexpr const char* kQualityKey = "Quality";
/// The level that keeps the frame-rate goal with shadows and anti-aliasing on.
inline constexpr render::Quality kDefaultQuality = render::Quality::Medium;

/// The stored level; the default when none is stored or the stored text is no level's name (a
/// hand edit), with one warning then.
render::Quality storedQuality(const services::KeyValueStore& store);
void storeQuality(services::KeyValueStore& store, render::Quality quality);

/// The level a run draws with: `option` when given (and stored), else the stored level. Without
/// the engine's stores (a test engine) the option or the default.
render::Quality resolveQuality(engine::Engine& engine, std::optional<render::Quality> option);
