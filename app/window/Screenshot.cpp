/*
 * Reads the framebuffer back from GL as an RGBA picture with its top row first, and writes such a
 * picture to a PNG file, reporting an empty picture or a failed write as an error.
 */
#include "Screenshot.h"

#include <cstring>

#include <stb/stb_image_write.h>

#include "GlApi.h"

namespace window {

Image readFramebuffer(glm::ivec2 size) {
    Image image;
    image.width = size.x;
    image.height = size.y;
    const std::size_t row = static_cast<std::size_t>(size.x) * 4;
    std::vector<std::uint8_t> bottomUp(row * static_cast<std::size_t>(size.y));
    gl::PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl::ReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    image.pixels.resize(bottomUp.size());
    for (int y = 0; y < size.y; ++y) {
        // GL returns the bottom row first, so the rows swap ends: with a height of 3, row 0 is
        // copied from row 2.
        std::memcpy(image.pixels.data() + static_cast<std::size_t>(y) * row,
                    bottomUp.data() + static_cast<std::size_t>(size.y - 1 - y) * row, row);
    }
    // Blending leaves arbitrary alpha in the framebuffer, which would make parts of the PNG
    // see-through.
    for (std::size_t i = 3; i < image.pixels.size(); i += 4) image.pixels[i] = 255;
    return image;
}

engine::Result<void> writePng(const Image& image, const std::filesystem::path& file) {
    if (image.width <= 0 || image.height <= 0) return engine::makeError("there is no picture to write");
    if (!stbi_write_png(file.string().c_str(), image.width, image.height, 4, image.pixels.data(), image.width * 4)) {
        return engine::makeError("cannot write the screenshot " + file.string());
    }
    return {};
}

}  // namespace window
