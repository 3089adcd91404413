#pragma once
// Rectangles and 2D affine placements of the UI. UI space: x right, y up, in UI units (pixels of
// the reference resolution); screen space: pixels with the origin at the bottom-left.

#include <algorithm>
#include <array>
#include <cmath>

#include <glm/glm.hpp>

namespace ui {

/// An upright rectangle: its bottom-left corner and its size (non-negative).
struct Rect {
    float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;

    static Rect fromMinMax(glm::vec2 min, glm::vec2 max) { return {min.x, min.y, max.x - min.x, max.y - min.y}; }
    glm::vec2 min() const { return {x, y}; }
    glm::vec2 max() const { return {x + width, y + height}; }
    glm::vec2 size() const { return {width, height}; }
    glm::vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    bool empty() const { return width <= 0.0f || height <= 0.0f; }
    /// Edges included on the bottom-left, excluded on the top-right.
    bool contains(glm::vec2 p) const { return p.x >= x && p.y >= y && p.x < x + width && p.y < y + height; }
    /// The overlap of two rectangles (empty, at the first one's corner, when they do not overlap).
    Rect intersect(const Rect& o) const {
        const glm::vec2 lo = glm::max(min(), o.min());
        const glm::vec2 hi = glm::min(max(), o.max());
        if (hi.x <= lo.x || hi.y <= lo.y) return {lo.x, lo.y, 0.0f, 0.0f};
        return fromMinMax(lo, hi);
    }
    /// The smallest rectangle holding both.
    Rect unite(const Rect& o) const { return fromMinMax(glm::min(min(), o.min()), glm::max(max(), o.max())); }
    bool operator==(const Rect&) const = default;
};

/// p' = linear · p + offset. Composes like matrices: (a * b).apply(p) == a.apply(b.apply(p)).
struct Affine2 {
    glm::mat2 linear{1.0f};
    glm::vec2 offset{0.0f};

    static Affine2 translation(glm::vec2 t) { return {glm::mat2(1.0f), t}; }
    /// Translation, then rotation by `degrees` counter-clockwise, then scale, applied to a point
    /// right to left (scale first).
    static Affine2 place(glm::vec2 t, float degrees, glm::vec2 scale) {
        const float r = glm::radians(degrees);
        const float c = std::cos(r), s = std::sin(r);
        // Columns: the images of the x and y axes.
        return {glm::mat2(c * scale.x, s * scale.x, -s * scale.y, c * scale.y), t};
    }
    glm::vec2 apply(glm::vec2 p) const { return linear * p + offset; }
    glm::vec2 applyVector(glm::vec2 v) const { return linear * v; }
    Affine2 operator*(const Affine2& o) const { return {linear * o.linear, linear * o.offset + offset}; }
    /// The inverse; a degenerate placement (a zero scale) inverts to a zero map.
    Affine2 inverse() const {
        const float det = glm::determinant(linear);
        if (std::abs(det) < 1e-12f) return {glm::mat2(0.0f), glm::vec2(0.0f)};
        const glm::mat2 inv = glm::inverse(linear);
        return {inv, -(inv * offset)};
    }
    /// Rotation of the x axis, degrees counter-clockwise.
    float angleDegrees() const { return glm::degrees(std::atan2(linear[0][1], linear[0][0])); }
};

/// The corners of `r` mapped by `a`: bottom-left, top-left, top-right, bottom-right.
inline std::array<glm::vec2, 4> mappedCorners(const Affine2& a, const Rect& r) {
    return {a.apply({r.x, r.y}), a.apply({r.x, r.y + r.height}), a.apply({r.x + r.width, r.y + r.height}),
            a.apply({r.x + r.width, r.y})};
}

/// The upright bounds of four points.
inline Rect boundsOf(const std::array<glm::vec2, 4>& p) {
    glm::vec2 lo = p[0], hi = p[0];
    for (const auto& q : p) {
        lo = glm::min(lo, q);
        hi = glm::max(hi, q);
    }
    return Rect::fromMinMax(lo, hi);
}

/// Where a `size` rectangle goes inside `area` without touching any of `obstacles` (keeping
/// `gap` from each): the first free spot scanning from the top-left corner down, trying the left
/// edge, the middle and the right edge of each row. The top-left corner when nothing is free.
inline Rect placeClear(glm::vec2 size, const Rect& area, const auto& obstacles, float gap = 8.0f) {
    const auto clear = [&](const Rect& r) {
        for (const Rect& o : obstacles) {
            const Rect grown{o.x - gap, o.y - gap, o.width + 2 * gap, o.height + 2 * gap};
            if (!r.intersect(grown).empty()) return false;
        }
        return true;
    };
    const float xs[3] = {area.x, area.x + (area.width - size.x) * 0.5f, area.x + area.width - size.x};
    for (float top = area.y + area.height; top - size.y >= area.y; top -= 4.0f) {
        for (float x : xs) {
            const Rect r{x, top - size.y, size.x, size.y};
            if (x >= area.x && clear(r)) return r;
        }
    }
    return {area.x, area.y + area.height - size.y, size.x, size.y};
}

}  // namespace ui
