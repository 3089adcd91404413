/*
 * Holds the base behaviour of a UI rectangle: anchor presets, and queries that turn the last
 * layout's results into root or screen coordinates. The queries combine size_, toRoot_ and scale_,
 * which the root fills in during a layout pass and nothing here writes. A changed anchor or size
 * therefore shows in their answers only after the next pass.
 */
#include "platform/ui/Widget.h"

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Entity.h"
#include "platform/ui/UiRoot.h"

namespace ui {

Widget::Widget() = default;
Widget::~Widget() = default;

// The y axis points up, so a top preset has y = 1. StretchTop spans the parent's width but has no
// anchored height: under a 1280-wide parent, a `size` of (-40, 60) gives 1240 × 60, hanging from
// the top edge by its pivot.
void presetAnchors(Anchor preset, glm::vec2& anchorMin, glm::vec2& anchorMax, glm::vec2& pivot) {
    auto point = [&](float x, float y) {
        anchorMin = anchorMax = pivot = {x, y};
    };
    auto span = [&](glm::vec2 lo, glm::vec2 hi, glm::vec2 p) {
        anchorMin = lo;
        anchorMax = hi;
        pivot = p;
    };
    switch (preset) {
        case Anchor::TopLeft: point(0, 1); break;
        case Anchor::Top: point(0.5f, 1); break;
        case Anchor::TopRight: point(1, 1); break;
        case Anchor::Left: point(0, 0.5f); break;
        case Anchor::Center: point(0.5f, 0.5f); break;
        case Anchor::Right: point(1, 0.5f); break;
        case Anchor::BottomLeft: point(0, 0); break;
        case Anchor::Bottom: point(0.5f, 0); break;
        case Anchor::BottomRight: point(1, 0); break;
        case Anchor::Stretch: span({0, 0}, {1, 1}, {0.5f, 0.5f}); break;
        case Anchor::StretchTop: span({0, 1}, {1, 1}, {0.5f, 1}); break;
        case Anchor::StretchBottom: span({0, 0}, {1, 0}, {0.5f, 0}); break;
        case Anchor::StretchLeft: span({0, 0}, {0, 1}, {0, 0.5f}); break;
        case Anchor::StretchRight: span({1, 0}, {1, 1}, {1, 0.5f}); break;
    }
}

void Widget::setAnchor(Anchor preset) { presetAnchors(preset, anchorMin, anchorMax, pivot); }

void Widget::place(Anchor preset, glm::vec2 offset, glm::vec2 widgetSize) {
    setAnchor(preset);
    position = offset;
    size = widgetSize;
}

// Callers that only need to know whether callbacks exist should use eventKinds(), which doesn't
// allocate.
WidgetEvents& Widget::events() {
    if (!events_) events_ = std::make_unique<WidgetEvents>();
    return *events_;
}

glm::vec3 Widget::worldCenter() const {
    const glm::vec2 c = toRoot_.apply(localRect().center());
    return {c.x, c.y, 0.0f};
}

Rect Widget::screenRect() const {
    // All four corners are needed because a rotated widget's bounds are larger than its own
    // rectangle.
    auto corners = worldCorners();
    for (auto& c : corners) c *= scale_;
    return boundsOf(corners);
}

glm::vec2 Widget::screenCenter() const { return toRoot_.apply(localRect().center()) * scale_; }

bool Widget::containsScreenPoint(glm::vec2 screen) const {
    // Undoing the scale and then the transform lets a rotated widget be tested as an upright
    // rectangle. With scale 2 and an unrotated pivot at (200, 100), screen point (480, 200)
    // becomes (240, 100), then local (40, 0). Points on the edges count as inside.
    const glm::vec2 local = toRoot_.inverse().apply(screen / scale_);
    const Rect r = localRect();
    return local.x >= r.x && local.y >= r.y && local.x <= r.x + r.width && local.y <= r.y + r.height;
}

bool Widget::isShown() const {
    const UiRoot* r = root_.get();
    // A widget the latest pass skipped keeps its older stamp, so it reads as hidden without being
    // reset.
    return r && shownStamp_ == r->layoutStamp();
}

UiRoot* Widget::root() const {
    if (UiRoot* r = root_.get()) return r;
    return entity().getComponentInParent<UiRoot>();
}

void Widget::draw(DrawContext&) {}

void Widget::describe(engine::ComponentType<Widget>& type) {
    // A preset overwrites both anchors and the pivot, so separate values for those survive only
    // when applied after it.
    type.property<Anchor>("anchor", [](Widget& w, const Anchor& a) { w.setAnchor(a); })
        .field("anchorMin", &Widget::anchorMin)
        .field("anchorMax", &Widget::anchorMax)
        .field("pivot", &Widget::pivot)
        .field("position", &Widget::position)
        .field("size", &Widget::size)
        .field("maxSize", &Widget::maxSize)
        .field("depth", &Widget::depth)
        .field("color", &Widget::color)
        .field("raycastTarget", &Widget::raycastTarget)
        .field("safeArea", &Widget::safeArea)
        .enabledProperty();
}

}  // namespace ui
