#pragma once
// The widget: a rectangle placed inside its parent widget's rectangle, the base of every visible
// thing of the toolkit. A widget is a component; the widget tree is the entity tree under a
// UI root (docs/ui.md).
//
// Placement, in UI units (pixels of the root's reference resolution):
//   the anchors pick two points of the parent's rectangle (0…1 of its width and height);
//   size      = (anchorMax − anchorMin) × parent size + `size`   (so `size` is the size itself
//               when the anchors coincide, and a margin when they stretch), then each side
//               capped at `maxSize` where that is positive (a dialog that fills a narrow
//               screen but keeps its width on a wide one)
//   the pivot = the point of the anchored span at `pivot`, moved by `position`
// The entity's transform turns (z rotation) and scales (x, y) the widget about its pivot; the
// transform's position is not used. Entities without a widget pass their parent's rectangle on.
//
// Draw order: a widget is drawn before its children, siblings by ascending `depth` (ties in child
// order), so later means on top. Only active entities with an enabled widget are drawn and hit.

#include <array>
#include <cstdint>
#include <memory>

#include <glm/glm.hpp>

#include "platform/engine/Color.h"
#include "platform/engine/Component.h"
#include "platform/engine/FieldCodec.h"
#include "platform/ui/DrawList.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/PointerHandlers.h"

namespace ui {

class UiRoot;
class UiResources;

/// Anchor and pivot presets: a point of the parent, or a stretch along its edges.
enum class Anchor : std::uint8_t {
    TopLeft, Top, TopRight, Left, Center, Right, BottomLeft, Bottom, BottomRight,
    Stretch,       ///< all four edges
    StretchTop,    ///< full width along the top edge
    StretchBottom,
    StretchLeft,   ///< full height along the left edge
    StretchRight,
};

/// The anchors and pivot of a preset (a point preset puts the pivot there too).
void presetAnchors(Anchor preset, glm::vec2& anchorMin, glm::vec2& anchorMax, glm::vec2& pivot);

/// What a widget needs to draw itself: where it is on screen and what it inherits.
struct DrawContext {
    DrawList& list;
    UiResources& resources;
    float scale = 1.0f;        ///< screen pixels per UI unit
    Affine2 toScreen;          ///< the widget's local space (origin at its pivot) to screen pixels
    Rect clip;                 ///< screen pixels, when `clipped`
    bool clipped = false;
    engine::Color tint;        ///< inherited from panels, times the widget's state tint
};

class Widget : public engine::Component {
public:
    /// The fields every widget type takes (its describe inherits them).
    static void describe(engine::ComponentType<Widget>& type);
    Widget();
    ~Widget() override;

    // ----- settings -----
    glm::vec2 anchorMin{0.5f};
    glm::vec2 anchorMax{0.5f};
    glm::vec2 pivot{0.5f};
    glm::vec2 position{0.0f};        ///< UI units, the pivot's offset from its anchored point
    glm::vec2 size{100.0f, 100.0f};  ///< UI units, added to the anchored span
    glm::vec2 maxSize{0.0f};         ///< UI units; a positive side caps the computed size, about the pivot
    std::int32_t depth = 0;          ///< order among siblings; higher draws later (on top)
    engine::Color color = engine::Color::white();  ///< tint of what the widget draws (alpha too)
    bool raycastTarget = false;      ///< takes pointer input (blocks what is under it)
    /// Placed inside the part of the parent's rectangle that the screen's safe-area insets leave
    /// free (a notch, rounded corners): for widgets whose parents are upright and unscaled, such
    /// as a screen's top panel.
    bool safeArea = false;

    /// Sets both anchors and the pivot from a preset (a point preset puts the pivot there too).
    void setAnchor(Anchor preset);
    /// Sets the anchors to one point of the parent, the pivot to that point, `position` and `size`.
    void place(Anchor preset, glm::vec2 offset, glm::vec2 widgetSize);

    /// A multiplier of the drawn colour that a control's look sets (normal, hover, pressed,
    /// disabled); white when none. Kept apart from `color` so tweens and looks do not fight.
    void setStateTint(engine::Color tint) { stateTint_ = tint; }
    engine::Color stateTint() const { return stateTint_; }

    /// The widget's callback lists; made on first use.
    WidgetEvents& events();
    /// Event kinds that have callbacks (0 when none).
    std::uint8_t eventKinds() const { return events_ ? events_->kinds() : 0; }

    // ----- results of the last layout (the root lays out in its event pass and at the end of
    // every frame; see docs/ui.md) -----
    /// Size in UI units.
    glm::vec2 computedSize() const { return size_; }
    /// The rectangle in the widget's own space: the pivot is the origin.
    Rect localRect() const { return {-pivot.x * size_.x, -pivot.y * size_.y, size_.x, size_.y}; }
    /// From the widget's own space to its root's UI space.
    const Affine2& toRoot() const { return toRoot_; }
    /// Corners in the root's UI space: bottom-left, top-left, top-right, bottom-right.
    std::array<glm::vec2, 4> worldCorners() const { return mappedCorners(toRoot_, localRect()); }
    /// The centre of the rectangle in the root's UI space (z = 0), what the UI camera maps to
    /// screen pixels.
    glm::vec3 worldCenter() const;
    /// The pivot in the root's UI space.
    glm::vec2 worldPivot() const { return toRoot_.offset; }
    /// Screen pixels: the upright bounds and the centre.
    Rect screenRect() const;
    glm::vec2 screenCenter() const;
    /// Whether a screen point lies inside the (possibly rotated) rectangle.
    bool containsScreenPoint(glm::vec2 screen) const;
    /// Drawn (and hit-testable) in its root's latest layout.
    bool isShown() const;
    /// The root this widget was laid out under, or the nearest UiRoot among its ancestors.
    UiRoot* root() const;

    /// Appends what the widget shows to the draw list. The base widget draws nothing.
    virtual void draw(DrawContext& context);
    /// Called by the layout after this widget's rectangle is known, before its children are laid
    /// out (a grid or scroll view may move them here).
    virtual void afterLayout() {}

private:
    friend class UiRoot;
    glm::vec2 size_{0.0f};
    Affine2 toRoot_;
    float scale_ = 1.0f;  ///< screen pixels per UI unit at the last layout
    std::uint64_t shownStamp_ = 0;  ///< the root's layout stamp when last drawn
    engine::Ref<UiRoot> root_;
    engine::Color stateTint_ = engine::Color::white();
    std::unique_ptr<WidgetEvents> events_;
};

/// Component-wise product of two colours.
inline engine::Color operator*(const engine::Color& a, const engine::Color& b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}
/// Linear blend from `a` (t = 0) to `b` (t = 1).
inline engine::Color lerp(const engine::Color& a, const engine::Color& b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

}  // namespace ui

DRIVESIM_ENUM_NAMES(ui::Anchor, TopLeft, Top, TopRight, Left, Center, Right, BottomLeft, Bottom, BottomRight, Stretch, StretchTop,
                    StretchBottom, StretchLeft, StretchRight);
