#include "platform/services/ImageDecode.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The most bytes one decode may ask for in one allocation, set around each decode. stb_image
// sizes some buffers from lengths in the file: a 221-byte PNG whose second data chunk claimed 1.3
// GB made it ask for a 2 GB buffer before it found the data missing (a device or the browser
// build may not have that much to hand out). No real picture within the limits needs more than
// its pixels at 16 bits per channel, twice over for the buffers' doubling, or twice its file.
thread_local std::size_t decodeAllocationCap = 0;
thread_local bool decodeCapRefused = false;  ///< an allocation of this decode was refused

void* refuse() {
    decodeCapRefused = true;
    return nullptr;
}
void* boundedMalloc(std::size_t bytes) { return bytes > decodeAllocationCap ? refuse() : std::malloc(bytes); }
void* boundedRealloc(void* block, std::size_t bytes) {
    return bytes > decodeAllocationCap ? refuse() : std::realloc(block, bytes);
}

}  // namespace

// This file's own copy of stb_image (Debian's header), PNG and JPEG only, so that its allocations
// go through the cap above.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STBI_MALLOC(bytes) boundedMalloc(bytes)
#define STBI_REALLOC(block, bytes) boundedRealloc(block, bytes)
#define STBI_FREE(block) std::free(block)
// The header's own code casts the allocator's results C-style, reported here where the macros are.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wold-style-cast"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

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
    struct Cap {
        explicit Cap(std::size_t bytes) {
            decodeAllocationCap = bytes;
            decodeCapRefused = false;
        }
        ~Cap() { decodeAllocationCap = 0; }
    } cap(std::max(static_cast<std::size_t>(limits.maxPixels) * 16, bytes.size() * 2) + (std::size_t{1} << 20));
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
        if (decodeCapRefused) return engine::makeError("the image cannot be decoded (its data asks for more memory than its size needs)");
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
