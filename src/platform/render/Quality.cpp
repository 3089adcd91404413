#include "platform/render/Quality.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

namespace render {

QualitySettings qualitySettings(Quality quality) {
    switch (quality) {
        case Quality::Low:
            // Two thirds of the window's side, scaled up by a plain filtered copy: the smoothing
            // pass's six lookups a window pixel cost low more than its edges gain (docs/window.md).
            return {.msaaSamples = 0, .fxaa = false, .shadowMapSize = 0, .shadowDistance = 0.0f, .shadowTaps = 1, .blobShadows = true,
                    .drawDistance = 0.45f, .renderScale = 0.6f, .maxScenePixels = 960 * 540};
        case Quality::Medium:
            // The 3D view at three quarters of the window's side, and at most the pixels of 960 × 540:
            // on a software rasteriser that keeps the shadow map and the smoothing pass within
            // the frame budget (docs/window.md has the figures).
            return {.msaaSamples = 0, .fxaa = true, .shadowMapSize = 1024, .shadowDistance = 35.0f, .shadowTaps = 1,
                    .blobShadows = false, .drawDistance = 0.8f, .renderScale = 0.75f, .maxScenePixels = 960 * 540};
        case Quality::High:
            return {.msaaSamples = 4, .fxaa = false, .shadowMapSize = 2048, .shadowDistance = 100.0f, .shadowTaps = 4,
                    .blobShadows = false, .drawDistance = 1.0f};
    }
    return {};
}

glm::ivec2 sceneSize(const QualitySettings& quality, glm::ivec2 framebuffer) {
    if (quality.msaaSamples > 1 || framebuffer.x <= 0 || framebuffer.y <= 0) return framebuffer;
    float scale = std::clamp(quality.renderScale, kMinRenderScale, 1.0f);
    const double pixels = static_cast<double>(framebuffer.x) * static_cast<double>(framebuffer.y);
    if (quality.maxScenePixels > 0 && pixels * scale * scale > quality.maxScenePixels) {
        scale = std::max(kMinRenderScale, static_cast<float>(std::sqrt(quality.maxScenePixels / pixels)));
    }
    if (scale >= 1.0f) return framebuffer;
    return glm::max(glm::ivec2(glm::round(glm::vec2(framebuffer) * scale)), glm::ivec2(1));
}

std::optional<Quality> parseQuality(std::string_view text) {
    std::string lower(text.size(), ' ');
    for (std::size_t i = 0; i < text.size(); ++i) lower[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
    if (lower == "low") return Quality::Low;
    if (lower == "medium") return Quality::Medium;
    if (lower == "high") return Quality::High;
    return std::nullopt;
}

bool isSoftwareRenderer(std::string_view glRenderer) {
    std::string lower(glRenderer.size(), ' ');
    for (std::size_t i = 0; i < glRenderer.size(); ++i) lower[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(glRenderer[i])));
    for (const char* name : {"llvmpipe", "softpipe", "swrast", "software rasterizer", "swiftshader", "gdi generic"}) {
        if (lower.find(name) != std::string::npos) return true;
    }
    return false;
}

}  // namespace render
