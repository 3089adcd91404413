#pragma once
// The stored quality level ("Quality" in the protected store, as its value name: Low, Medium or
// High), which the window draws with: `drivesim --quality LEVEL` sets it, as the pause menu's
// setting will, and a start without the option uses what is stored. docs/rendering.md has what
// each level draws and the frame rates the default was chosen by.

#include <optional>
#include <vector>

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

/// Whether the player chose the level: given for this run, or stored by an earlier one. A level
/// the player chose is drawn with as it is; otherwise the window may measure (below).
bool qualityChosen(engine::Engine& engine, std::optional<render::Quality> option);

/// Whether the player car is in the world: the frames the quality rule below measures are those
/// of driving, the heaviest the game draws (the start-up and the menu draw far less).
bool playerCarInWorld(engine::Engine& engine);

/// The level from what the device manages in its first seconds, for a run whose level nobody
/// chose (the browser build, where the renderer's name says nothing: "WebKit WebGL"): the run
/// starts at its default; once the frames of the first `kSeconds` of driving are in (the window
/// feeds it those: playerCarInWorld), a median under
/// `kLowerBelowFps` frames a second draws one level lower for the rest of the run. The median
/// leaves out the few long frames of a scene load or a shader compile; the level only goes down
/// (a fast device gains little from the step up, a slow one loses its frame rate), once, and is
/// not stored: the next start measures again.
class QualityFromFrameRate {
public:
    static constexpr double kSeconds = 3.0;
    static constexpr double kLowerBelowFps = 30.0;

    explicit QualityFromFrameRate(render::Quality start) : level_(start) {}

    /// Adds a frame's time, seconds. Returns the level to draw at from now on, once, when the
    /// measurement ends and calls for a change.
    std::optional<render::Quality> addFrame(double seconds);
    bool measuring() const { return !done_; }
    /// The median frame rate of the measured frames (0 before any).
    double medianFps() const;
    render::Quality level() const { return level_; }

private:
    render::Quality level_;
    std::vector<double> frames_;
    double total_ = 0.0;
    bool done_ = false;
};
