#pragma once
// Writing what the window shows to a PNG file.

#include <cstdint>
#include <filesystem>
#include <vector>

#include <glm/glm.hpp>

#include "platform/engine/Result.h"

namespace window {

/// RGBA pixels, top row first, as PNG files store them.
struct Image {
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;
};

/// Reads the current framebuffer (call before the buffers are swapped).
Image readFramebuffer(glm::ivec2 size);
engine::Result<void> writePng(const Image& image, const std::filesystem::path& file);

}  // namespace window
