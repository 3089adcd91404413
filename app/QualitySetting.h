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
/// The default on a software rasteriser (render::isSoftwareRenderer): medium too, since it draws
/// its 3D view at a reduced size that the smoothing pass scales up, which keeps the shadow map
/// and the smoothing within the frame budget there (docs/window.md has the figures).
inline constexpr render::Quality kSoftwareRendererQuality = render::Quality::Medium;

/// The default level for the renderer the window got.
render::Quality defaultQuality(bool softwareRenderer);

/// The stored level; `fallback` when none is stored or the stored text is no level's name (a
/// hand edit), with one warning then.
render::Quality storedQuality(const services::KeyValueStore& store, render::Quality fallback = kDefaultQuality);
void storeQuality(services::KeyValueStore& store, render::Quality quality);

/// The level a run draws with: `option` when given (and stored), else the stored level, else
/// `fallback` (the renderer's default, which is not stored: the same data directory on a machine
/// with a GPU gets that machine's default). Without the engine's stores (a test engine) the option
/// or the fallback.
render::Quality resolveQuality(engine::Engine& engine, std::optional<render::Quality> option,
                               render::Quality fallback = kDefaultQuality);
