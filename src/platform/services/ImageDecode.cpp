#include "platform/services/ImageDecode.h"

#include <climits>
#include <cstring>
#include <string>

#include <stb/stb_image.h>

namespace services {

namespace {

bool isPng(std::span<const std::uint8_t> b) {
    static constexpr std::uint8_t sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return b.size() >= sizeof sig && std::memcmp(b.data(), sig, sizeof sig) == 0;
}

bool isJpeg(std::span<const std::uint8_t> b) { return b.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF; }

}  // namespace

engine::Result<engine::Image> decodeImage(std::span<const std::uint8_t> bytes, const ImageDecodeLimits& limits) {
    if (!isPng(bytes) && !isJpeg(bytes)) return engine::makeError("not a PNG or JPEG image");
    if (bytes.size() > static_cast<std::size_t>(INT_MAX)) return engine::makeError("the image file is too large");
    const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    const int length = static_cast<int>(bytes.size());
    int w = 0, h = 0, channels = 0;
    if (!stbi_info_from_memory(data, length, &w, &h, &channels)) {
        const char* reason = stbi_failure_reason();
        return engine::makeError(std::string("the image header cannot be read (") + (reason ? reason : "unknown") + ")");
    }
    if (w <= 0 || h <= 0 || w > limits.maxDimension || h > limits.maxDimension ||
        static_cast<std::int64_t>(w) * h > limits.maxPixels) {
        return engine::makeError("the image is " + std::to_string(w) + " × " + std::to_string(h) + " pixels; at most " +
                                 std::to_string(limits.maxDimension) + " a side");
    }
    int dw = 0, dh = 0;
    stbi_uc* pixels = stbi_load_from_memory(data, length, &dw, &dh, &channels, 4);
    if (!pixels) {
        const char* reason = stbi_failure_reason();
        return engine::makeError(std::string("the image cannot be decoded (") + (reason ? reason : "unknown") + ")");
    }
    engine::Image image;
    if (dw != w || dh != h) {  // the header lied about the frame it holds
        stbi_image_free(pixels);
        return engine::makeError("the image's size changed while it was decoded");
    }
    image.width = dw;
    image.height = dh;
    image.rgba.assign(pixels, pixels + static_cast<std::size_t>(dw) * dh * 4);
    stbi_image_free(pixels);
    return image;
}

}  // namespace services
