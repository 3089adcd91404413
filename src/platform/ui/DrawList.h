#pragma once
// What the UI shows in one frame: quads and text runs in painting order (later items on top),
// in screen pixels with the origin at the bottom-left (the way engine::Input reports pointers).
// A UI root builds its list once per frame from its widget tree (docs/ui.md); the window front
// end renders it. Nothing here touches a graphics API.
//
// Text and texture names are views into data that lives as long as the toolkit's resources (the
// atlases and fonts of the engine) and the list itself: read them before the next rebuild.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "platform/engine/Color.h"
#include "platform/engine/Object.h"
#include "platform/ui/Geometry.h"

namespace ui {

enum class HAlign : std::uint8_t { Left, Center, Right };
enum class VAlign : std::uint8_t { Top, Middle, Bottom };

struct DrawQuad {
    /// Pixels: bottom-left, top-left, top-right, bottom-right of the (possibly rotated) quad.
    /// Fills are already applied: a partly filled sprite gives smaller or fan-shaped quads.
    glm::vec2 corners[4]{};
    /// Texture coordinates at each corner, (u, v) with v pointing up (v = 0 is the image's bottom).
    glm::vec2 uvs[4]{};
    /// True for the pieces of a radial fill: the corners are a centre and three outline points
    /// (two triangles, 0-1-2 and 0-2-3), and `uvs` are not a rectangle's. Otherwise the quad is
    /// a (possibly rotated) rectangle whose uvs are uvs[0] at the bottom-left and uvs[2] at the
    /// top-right.
    bool fan = false;
    engine::Color color = engine::Color::white();  ///< tint, alpha included, inheritance applied
    /// Image path under the content root ("ui/Hud.png"); empty for a plain colour.
    std::string_view texture;
    Rect clip;             ///< pixels; meaningful when `clipped`
    bool clipped = false;  ///< draw only inside `clip`
    std::int32_t depth = 0;              ///< the widget's depth among its siblings
    engine::InstanceId widget = 0;       ///< the widget component that made it

    /// An upright rectangle in one plain colour, unclipped.
    static DrawQuad rect(const Rect& r, engine::Color color) {
        DrawQuad q;
        q.corners[0] = {r.x, r.y};
        q.corners[1] = {r.x, r.y + r.height};
        q.corners[2] = {r.x + r.width, r.y + r.height};
        q.corners[3] = {r.x + r.width, r.y};
        q.uvs[1] = {0, 1};
        q.uvs[2] = {1, 1};
        q.uvs[3] = {1, 0};
        q.color = color;
        return q;
    }
};

struct DrawText {
    std::string_view text;  ///< UTF-8, one line
    /// The file of the font that measured the line (Font::path()); the front end draws with that
    /// very font (UiResources::fontFile), so measurement and drawing agree.
    std::string_view font;
    float size = 16.0f;     ///< pixels from the lowest descender to the highest ascender
    engine::Color color = engine::Color::white();
    glm::vec2 position{0.0f};  ///< pixels: the left end of the baseline, alignment applied
    float width = 0.0f;        ///< the line's measured width, pixels
    HAlign align = HAlign::Left;  ///< how the line was aligned in its label
    Rect clip;
    bool clipped = false;
    std::int32_t depth = 0;
    engine::InstanceId widget = 0;
};

struct DrawItem {
    enum class Kind : std::uint8_t { Quad, Text } kind = Kind::Quad;
    std::uint32_t index = 0;  ///< into quads() or texts()
};

class DrawList {
public:
    /// Forgets the items, keeps the memory.
    void clear() {
        items_.clear();
        quads_.clear();
        texts_.clear();
        textStore_.clear();
    }
    void addQuad(const DrawQuad& quad) {
        items_.push_back({DrawItem::Kind::Quad, static_cast<std::uint32_t>(quads_.size())});
        quads_.push_back(quad);
    }
    /// Copies the text into the list's own store, so the run outlives the label's string.
    void addText(DrawText run, std::string_view text) {
        run.text = {};
        items_.push_back({DrawItem::Kind::Text, static_cast<std::uint32_t>(texts_.size())});
        textRanges_.resize(texts_.size() + 1);
        textRanges_[texts_.size()] = {static_cast<std::uint32_t>(textStore_.size()), static_cast<std::uint32_t>(text.size())};
        textStore_.append(text);
        texts_.push_back(run);
        dirtyViews_ = true;
    }

    const std::vector<DrawItem>& items() const { return items_; }
    const std::vector<DrawQuad>& quads() const { return quads_; }
    /// Text runs with their `text` views filled in.
    const std::vector<DrawText>& texts() const {
        if (dirtyViews_) {
            for (std::size_t i = 0; i < texts_.size(); ++i) {
                texts_[i].text = std::string_view(textStore_).substr(textRanges_[i].first, textRanges_[i].second);
            }
            dirtyViews_ = false;
        }
        return texts_;
    }
    const DrawQuad& quad(const DrawItem& item) const { return quads_[item.index]; }
    const DrawText& text(const DrawItem& item) const { return texts()[item.index]; }
    bool empty() const { return items_.empty(); }

private:
    std::vector<DrawItem> items_;
    std::vector<DrawQuad> quads_;
    mutable std::vector<DrawText> texts_;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> textRanges_;
    std::string textStore_;
    mutable bool dirtyViews_ = false;
};

}  // namespace ui
