#pragma once
// What the front end draws over the 3D view: quads and text runs in painting order (later items
// on top), in pixels of the window's drawable area, origin at the bottom-left, the way
// engine::Input reports pointers.
//
// Each frame the front end fills one list: the UI toolkit's active roots (ui::UiRoot, by sort
// order, through UiToolkit.h), then any other UI that provides a window::UiLayer as an engine
// service, then the frame overlay (F3).

#include <string>
#include <variant>
#include <vector>

#include <glm/glm.hpp>

#include "platform/engine/Color.h"

namespace ui {
class Font;
}

namespace window {

/// A rectangle in pixels, origin bottom-left.
struct UiRect {
    float x = 0, y = 0, width = 0, height = 0;
    bool operator==(const UiRect&) const = default;
};

/// Two triangles, corners 0-1-2 and 0-2-3: an upright or rotated rectangle (bottom-left, top-left,
/// top-right, bottom-right), or any convex four-cornered piece (a radial fill's fan).
struct UiQuad {
    glm::vec2 corners[4]{};  ///< pixels
    glm::vec2 uvs[4]{{0, 0}, {0, 1}, {1, 1}, {1, 0}};  ///< per corner, v pointing up (v = 0 is the image's bottom)
    engine::Color color = engine::Color::white();
    /// An image under the content root ("ui/Hud.png"); empty for a plain colour.
    std::string texture;

    /// An upright rectangle showing the texture rectangle u0, v0 (bottom-left) … u1, v1.
    static UiQuad rect(const UiRect& r, engine::Color color, std::string texture = {}, glm::vec4 uv = {0, 0, 1, 1}) {
        UiQuad q;
        q.corners[0] = {r.x, r.y};
        q.corners[1] = {r.x, r.y + r.height};
        q.corners[2] = {r.x + r.width, r.y + r.height};
        q.corners[3] = {r.x + r.width, r.y};
        q.uvs[0] = {uv.x, uv.y};
        q.uvs[1] = {uv.x, uv.w};
        q.uvs[2] = {uv.z, uv.w};
        q.uvs[3] = {uv.z, uv.y};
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
    std::string font;           ///< a TrueType file (ui::Font::path()); empty for the UI toolkit's Default font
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

/// What the UI needs to know about the frame it draws.
struct UiFrame {
    glm::ivec2 screenSize{0};  ///< drawable pixels
    /// The Default font, which draws runs that name no font: measure them with it.
    const ui::Font* text = nullptr;
};

class UiLayer {
public:
    virtual ~UiLayer() = default;
    /// Appends this frame's items to `out` (which the front end has cleared).
    virtual void buildUi(UiDrawList& out, const UiFrame& frame) = 0;
};

}  // namespace window
