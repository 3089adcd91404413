/*
 * Holds a linear RGBA colour as four plain floats; a default-made one is opaque white, and
 * channels are not clamped.
 */
#pragma once

namespace engine {

/// Linear RGBA colour, each channel 0…1.
struct Color {
    float r = 1.0f, g = 1.0f, b = 1.0f, a = 1.0f;
    bool operator==(const Color&) const = default;
    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color clear() { return {0, 0, 0, 0}; }
};

}  // namespace engine
