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
//
// Every allocation is zeroed: a JPEG scan may name a Huffman table the file never defined, and
// stb_image then decodes with whatever its unset table held, reading codes far outside it (found
// by fuzz_image). An empty table only ends the decode in an error.
thread_local std::size_t decodeAllocationCap = 0;
thread_local bool decodeCapRefused = false;  ///< an allocation of this decode was refused

void* refuse() {
    decodeCapRefused = true;
    return nullptr;
}
void* boundedMalloc(std::size_t bytes) { return bytes > decodeAllocationCap ? refuse() : std::calloc(1, bytes); }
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

/// Whether every Huffman table stb_image could read from this JPEG holds at most 256 codes. This
/// stb_image builds a table from its 16 counts without adding them up, and a table whose counts
/// add up to more than 256 is written past its arrays, over the decoder's own state (found by
/// fuzz_image). The walk reads the segments before the frame header as stb does (one after
/// another, skipped by their lengths); from the frame header on, where it would have to follow
/// the compressed data, it takes every FF C4 as a table, which can only refuse more.
bool jpegHuffmanTablesFit(std::span<const std::uint8_t> b) {
    const auto byte = [&](std::size_t i) -> std::size_t { return i < b.size() ? b[i] : 0; };  // stb reads 0 past the end
    const auto length = [&](std::size_t i) { return (byte(i) << 8) | byte(i + 1); };
    // The tables of a DHT segment whose length field starts at `i`, read as stb reads them.
    const auto tablesFit = [&](std::size_t i) {
        for (long left = static_cast<long>(length(i)) - 2, at = static_cast<long>(i) + 2; left > 0;) {
            std::size_t codes = 0;
            for (std::size_t k = 0; k < 16; ++k) codes += byte(static_cast<std::size_t>(at) + 1 + k);
            if (codes > 256) return false;
            at += 17 + static_cast<long>(codes);
            left -= 17 + static_cast<long>(codes);
            if (static_cast<std::size_t>(at) >= b.size()) break;
        }
        return true;
    };
    std::size_t i = 2;  // after the start-of-image marker
    while (i < b.size()) {
        if (b[i] != 0xFF) {  // stb passes over stray bytes one at a time
            ++i;
            continue;
        }
        while (i < b.size() && b[i] == 0xFF) ++i;
        if (i >= b.size()) return true;
        const std::uint8_t marker = b[i++];
        const bool app = (marker >= 0xE0 && marker <= 0xEF) || marker == 0xFE;
        if (marker == 0xC4) {
            if (!tablesFit(i)) return false;
        } else if (!app && marker != 0xDB && marker != 0xDD) {
            break;  // the frame header, or a marker stb refuses: the rest is checked below
        }
        if (length(i) < 2) break;
        i += length(i);
    }
    for (; i + 1 < b.size(); ++i) {
        if (b[i] == 0xFF && b[i + 1] == 0xC4 && !tablesFit(i + 2)) return false;
    }
    return true;
}

}  // namespace

engine::Result<engine::Image> decodeImage(std::span<const std::uint8_t> bytes, const ImageDecodeLimits& limits) {
    if (!isPng(bytes) && !isJpeg(bytes)) return engine::makeError("not a PNG or JPEG image");
    if (bytes.size() > static_cast<std::size_t>(INT_MAX)) return engine::makeError("the image file is too large");
    if (isJpeg(bytes) && !jpegHuffmanTablesFit(bytes)) {
        return engine::makeError("the image cannot be decoded (a Huffman table holds more than 256 codes)");
    }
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
