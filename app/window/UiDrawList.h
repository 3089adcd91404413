#pragma once
// The seam between a UI and the window front end: a UI describes each frame as a list of quads
// and text runs, in painting order (later items on top), which the front end draws over the 3D
// view. Positions are pixels of the window's drawable area, origin at the bottom-left, the way
// engine::Input reports pointers.
//
// A UI hands its list over by implementing UiLayer and providing it as an engine service:
//   engine.provide<window::UiLayer>(std::make_shared<MyUiAdapter>(...));
// The front end asks it once per frame, after the engine's frame, and draws the frame overlay
// (F3) above it.

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <glm/glm.hpp>

#include "platform/engine/Color.h"

namespace window {

/// A rectangle in pixels, origin bottom-left.
struct UiRect {
    float x = 0, y = 0, width = 0, height = 0;
    bool operator==(const UiRect&) const = default;
};

struct UiQuad {
    /// Corners in pixels: bottom-left, top-left, top-right, bottom-right (a rotated quad is fine).
    glm::vec2 corners[4]{};
    /// Texture coordinates u0, v0 (at the bottom-left corner), u1, v1 (top-right), v pointing up.
    glm::vec4 uv{0.0f, 0.0f, 1.0f, 1.0f};
    engine::Color color = engine::Color::white();
    /// An image under the content root ("sprites/Atlas.png"); empty for a plain colour.
    std::string texture;

    /// An upright rectangle.
    static UiQuad rect(const UiRect& r, engine::Color color, std::string texture = {}, glm::vec4 uv = {0, 0, 1, 1}) {
        UiQuad q;
        q.corners[0] = {r.x, r.y};
        q.corners[1] = {r.x, r.y + r.height};
        q.corners[2] = {r.x + r.width, r.y + r.height};
        q.corners[3] = {r.x + r.width, r.y};
        q.uv = uv;
        q.color = color;
        q.texture = std::move(texture);
        return q;
    }
};

struct UiTextRun {
    std::string text;           ///< UTF-8, one line
    glm::vec2 position{0.0f};   ///< pixels: the left end of the baseline
    float size = 16.0f;         ///< font height in pixels, from the lowest descender to the highest ascender
    engine::Color color = engine::Color::white();
};

/// Limits the items that follow (until the matching pop) to a rectangle, intersected with any
/// limit already in force.
struct UiPushClip {
    UiRect rect;
};
struct UiPopClip {};

using UiItem = std::variant<UiQuad, UiTextRun, UiPushClip, UiPopClip>;

class UiDrawList {
public:
    void addQuad(UiQuad quad) { items_.emplace_back(std::move(quad)); }
    void addRect(const UiRect& rect, engine::Color color) { items_.emplace_back(UiQuad::rect(rect, color)); }
    void addText(UiTextRun run) { items_.emplace_back(std::move(run)); }
    void pushClip(const UiRect& rect) { items_.emplace_back(UiPushClip{rect}); }
    void popClip() { items_.emplace_back(UiPopClip{}); }
    void clear() { items_.clear(); }
    const std::vector<UiItem>& items() const { return items_; }
    bool empty() const { return items_.empty(); }

private:
    std::vector<UiItem> items_;
};

/// Text sizes of the front end's font, for laying text out before it is drawn.
class TextMetrics {
public:
    virtual ~TextMetrics() = default;
    /// Width in pixels of one line of UTF-8 text at `size` pixels.
    virtual float textWidth(std::string_view text, float size) const = 0;
    /// Pixels from the baseline up to the top of the tallest capital letters at `size`.
    virtual float ascent(float size) const = 0;
};

/// What the UI needs to know about the frame it draws.
struct UiFrame {
    glm::ivec2 screenSize{0};  ///< drawable pixels
    const TextMetrics* text = nullptr;
};

class UiLayer {
public:
    virtual ~UiLayer() = default;
    /// Appends this frame's items to `out` (which the front end has cleared).
    virtual void buildUi(UiDrawList& out, const UiFrame& frame) = 0;
};

}  // namespace window
