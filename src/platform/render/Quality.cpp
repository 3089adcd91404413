#include "platform/render/Quality.h"

#include <cctype>
#include <string>

namespace render {

QualitySettings qualitySettings(Quality quality) {
    switch (quality) {
        case Quality::Low:
            return {.msaaSamples = 0, .fxaa = false, .shadowMapSize = 0, .shadowDistance = 0.0f, .shadowTaps = 1, .blobShadows = true,
                    .drawDistance = 0.6f};
        case Quality::Medium:
            return {.msaaSamples = 0, .fxaa = true, .shadowMapSize = 1024, .shadowDistance = 35.0f, .shadowTaps = 1,
                    .blobShadows = false, .drawDistance = 0.8f};
        case Quality::High:
            return {.msaaSamples = 4, .fxaa = false, .shadowMapSize = 2048, .shadowDistance = 100.0f, .shadowTaps = 4,
                    .blobShadows = false, .drawDistance = 1.0f};
    }
    return {};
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
