#pragma once
// Quality levels: what the window spends on shadows, anti-aliasing and draw distance. The level
// comes from `--quality` or the stored setting (app/QualitySetting.h); the window hands its
// settings to the draw-list builder (draw distance, the shadow casters) and to the GL renderer
// (shadow map, multisampling). docs/rendering.md has the figures each level was chosen by.

#include <cstdint>
#include <optional>
#include <string_view>

#include <glm/glm.hpp>

#include "platform/engine/EnumNames.h"

namespace render {

enum class Quality : std::uint8_t { Low, Medium, High };

struct QualitySettings {
    /// Samples per pixel of the 3D view (0: no multisampling).
    int msaaSamples = 0;
    /// Without multisampling: smooth the 3D view's edges in one pass over the finished picture
    /// (FXAA), far cheaper than multisampling on a software rasteriser; the same pass scales a
    /// smaller view up (`renderScale`). Without it a smaller view is scaled up by a plain,
    /// filtered copy (one lookup a pixel against FXAA's six).
    bool fxaa = false;
    /// Side of the sun's shadow map in texels; 0 draws no shadow map (see `blobShadows`).
    int shadowMapSize = 0;
    /// Metres in front of the camera that the shadow map covers; shadows fade out towards it.
    float shadowDistance = 0.0f;
    /// Lookups per shaded pixel, each blending 2 × 2 comparisons: 1, or 4 for softer edges.
    int shadowTaps = 1;
    /// Without a shadow map: a soft dark disc under each moving thing that casts shadows.
    bool blobShadows = false;
    /// Fraction of the scene's fog distances (and cameras' far planes) that is drawn: the fog
    /// closes in with it, so the horizon still meets the fog.
    float drawDistance = 1.0f;
    /// Without multisampling: the 3D view is drawn at this fraction of the window's pixels along
    /// each side, and scaled up to the window (the UI is drawn at full size). On a software
    /// rasteriser every shaded pixel is CPU time, so this is the cheapest lever.
    float renderScale = 1.0f;
    /// Without multisampling: at most this many pixels are drawn in the 3D view (the scale
    /// shrinks further on large windows, never below `kMinRenderScale`); 0 for no limit.
    int maxScenePixels = 0;
};

/// The smallest scale the 3D view is drawn at: below it the picture reads as blurred.
inline constexpr float kMinRenderScale = 0.5f;

QualitySettings qualitySettings(Quality quality);

/// The size the 3D view is drawn at in a framebuffer of `framebuffer` pixels: the framebuffer's
/// own when multisampled, else scaled by `renderScale` and shrunk to fit `maxScenePixels`, at
/// least one pixel each way.
glm::ivec2 sceneSize(const QualitySettings& quality, glm::ivec2 framebuffer);

/// "low", "medium" or "high" (any case); nullopt for anything else.
std::optional<Quality> parseQuality(std::string_view text);

/// Whether a GL_RENDERER text names a rasteriser that runs on the CPU (Mesa's llvmpipe and
/// softpipe, its old swrast, SwiftShader, Windows' GDI fallback). On those every shaded pixel is
/// CPU time, and the frame-rate goal with a shadow map and edge smoothing is out of reach.
bool isSoftwareRenderer(std::string_view glRenderer);

}  // namespace render

DRIVESIM_ENUM_NAMES(render::Quality, Low, Medium, High);
