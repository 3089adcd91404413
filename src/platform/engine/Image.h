#pragma once
// A decoded picture in memory: 8-bit RGBA, rows from the top. What the image fetch hands the UI
// and what the front end uploads as a texture.

#include <cstdint>
#include <vector>

namespace engine {

struct Image {
    int width = 0;   ///< pixels
    int height = 0;  ///< pixels
    std::vector<std::uint8_t> rgba;  ///< width × height × 4 bytes, the top row first

    bool empty() const { return width <= 0 || height <= 0; }
};

}  // namespace engine
