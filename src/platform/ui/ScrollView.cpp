/*
 * Moves a content widget inside a viewport by changing the content's position field. Drag handlers
 * move it directly and build up velocity_, while onFrame() carries on after release with either a
 * spring or a glide; a spring takes precedence. Both use boundsOffset(), the correction that
 * brings the content back inside, to decide where motion must end. DragScroll passes drags from
 * another entity into the same handlers.
 */
#include "platform/ui/ScrollView.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Engine.h"
#include "platform/ui/UiRoot.h"

namespace ui {

namespace {
constexpr float kSettle = 0.5f;     ///< UI units: a spring this close has arrived
constexpr float kMinSpeed = 5.0f;   ///< UI units per second: slower glides stop
}  // namespace

Rect ScrollView::viewBounds() const {
    const Widget* view = getComponent<Widget>();
    return view ? view->localRect() : Rect{};
}

// Finds the anchor point and adds the position. With a viewport from -100 to 100, both anchors at
// 0.5 and position 10, the anchor point is 0 and the pivot lands at 10.
glm::vec2 ScrollView::contentPivotFor(glm::vec2 position) const {
    const Widget* c = content.get();
    if (!c) return position;
    // The layout's rule for a direct child of the viewport.
    const Rect pr = viewBounds();
    const glm::vec2 aMin = pr.min() + c->anchorMin * pr.size();
    const glm::vec2 aMax = pr.min() + c->anchorMax * pr.size();
    return aMin + (aMax - aMin) * c->pivot + position;
}

Rect ScrollView::contentBounds() const {
    const Widget* c = content.get();
    if (!c) return {};
    // In the content's own space (independent of where it has scrolled to), then placed.
    Rect local = c->localRect();
    // Going through the content's inverse cancels its own placement, leaving each child's
    // rectangle relative to the content.
    const Affine2 toContent = c->toRoot().inverse();
    for (engine::Transform* child : c->transform().children()) {
        // Inactive or hidden children do not extend the scrollable area.
        if (!child->entity().activeSelf()) continue;
        const Widget* w = child->entity().getComponent<Widget>();
        if (!w || !w->isShown()) continue;
        local = local.unite(boundsOf(mappedCorners(toContent * w->toRoot(), w->localRect())));
    }
    // The position field is read afresh, so a caller that has just moved the content gets bounds
    // for the new place.
    const glm::vec2 pivot = contentPivotFor(c->position);
    return {local.x + pivot.x, local.y + pivot.y, local.width, local.height};
}

// Y grows upwards here. With a viewport from 0 to 100 and content 300 high, content at y -250 has
// its top at 50 and gets +50; content at y 20 leaves a gap below and gets -20. An axis the view
// does not move in stays zero.
glm::vec2 ScrollView::boundsOffset() const {
    if (!content) return {0.0f, 0.0f};
    const Rect c = contentBounds();
    const Rect v = viewBounds();
    glm::vec2 offset(0.0f);
    if (canMoveHorizontally()) {
        if (c.width <= v.width) {
            offset.x = v.x - c.x;
        } else if (c.x > v.x) {
            offset.x = v.x - c.x;
        } else if (c.x + c.width < v.x + v.width) {
            offset.x = v.x + v.width - (c.x + c.width);
        }
    }
    if (canMoveVertically()) {
        const float cTop = c.y + c.height, vTop = v.y + v.height;
        if (c.height <= v.height) {
            offset.y = vTop - cTop;
        } else if (cTop < vTop) {
            offset.y = vTop - cTop;
        } else if (c.y > v.y) {
            offset.y = v.y - c.y;
        }
    }
    return offset;
}

void ScrollView::moveContent(glm::vec2 delta) {
    if (Widget* c = content.get()) c->position += delta * axes();
}

bool ScrollView::restrictWithinBounds(bool instant) {
    Widget* c = content.get();
    if (!c) return false;
    const glm::vec2 offset = boundsOffset();
    // The small tolerance keeps rounding leftovers from starting a spring or cancelling a glide.
    if (std::abs(offset.x) < 1e-3f && std::abs(offset.y) < 1e-3f) return false;
    if (instant) {
        c->position += offset;
        springing_ = false;
    } else {
        springTo(c->position + offset, springStrength);
    }
    velocity_ = {0.0f, 0.0f};
    return true;
}

// A strength of zero or less falls back to springStrength. The glide speed is cleared because
// onFrame() would otherwise resume it once the spring arrives.
void ScrollView::springTo(glm::vec2 position, float strength) {
    springTarget_ = position;
    springRate_ = strength > 0.0f ? strength : springStrength;
    springing_ = true;
    velocity_ = {0.0f, 0.0f};
}

void ScrollView::stop() {
    springing_ = false;
    velocity_ = {0.0f, 0.0f};
}

void ScrollView::onPress(bool pressed) {
    if (pressed) stop();
}

void ScrollView::onDragStart() {
    dragging_ = true;
    stop();
}

void ScrollView::onDrag(glm::vec2 delta) {
    Widget* c = content.get();
    const UiRoot* root = c ? c->root() : nullptr;
    if (!c || !root || !dragging_) return;
    // Screen pixels become UI units: 30 pixels at a camera scale of 1.5 move the content 20 units.
    glm::vec2 move = delta / root->camera().scale() * axes();
    if (keepInBounds) {
        if (dragEffect == DragEffect::MomentumAndSpring) {
            // Past an end the content follows at half speed.
            const glm::vec2 out = boundsOffset();
            // The offset points back inside, so a move of opposite sign pulls further out and is
            // halved. With out.x at 40, a move of -10 becomes -5, while +10 keeps its full speed.
            if ((out.x != 0.0f && (out.x > 0.0f) != (move.x > 0.0f))) move.x *= 0.5f;
            if ((out.y != 0.0f && (out.y > 0.0f) != (move.y > 0.0f))) move.y *= 0.5f;
            c->position += move;
        } else {
            c->position += move;
            c->position += boundsOffset();  // hard stop at the ends
        }
    } else {
        c->position += move;
    }
    const float dt = static_cast<float>(engine().time().unscaledDelta);
    // Blending smooths uneven pointer steps: from rest, 10 units in 0.02 s is 500 per second and
    // gives 300, and the same step again gives 420. A zero frame time is skipped to avoid dividing
    // by it.
    if (dt > 0.0f) velocity_ = glm::mix(velocity_, move / dt, 0.6f);
    movedThisFrame_ = true;
}

void ScrollView::onDragEnd() {
    dragging_ = false;
    if (dragEffect == DragEffect::None) velocity_ = {0.0f, 0.0f};
    // Momentum needs no correction here, since onDrag() already stops at the ends and onFrame()
    // does the same for the glide.
    if (keepInBounds && dragEffect != DragEffect::Momentum) restrictWithinBounds(dragEffect == DragEffect::None);
    onDragFinished.invoke();
}

void ScrollView::onFrame() {
    Widget* c = content.get();
    if (!c) return;
    const float dt = static_cast<float>(engine().time().unscaledDelta);
    if (dragging_) {
        // A finger that holds still has no speed to hand over when it lets go.
        if (!movedThisFrame_) velocity_ *= std::exp(-12.0f * dt);
        movedThisFrame_ = false;
        return;
    }
    if (springing_) {
        const glm::vec2 gap = springTarget_ - c->position;
        if (glm::length(gap) <= kSettle) {
            c->position = springTarget_;
            // Cleared before the callbacks run, so a listener may start another spring.
            springing_ = false;
            onSpringFinished.invoke();
        } else {
            // The exponential step makes the motion independent of frame rate: at a rate of 8,
            // about 45% of the gap remains after 0.1 s. It only approaches the target, which is
            // why kSettle ends it.
            c->position += gap * (1.0f - std::exp(-springRate_ * dt));
        }
        return;
    }
    if (velocity_ == glm::vec2(0.0f)) return;
    c->position += velocity_ * dt * axes();
    // Raising to dt makes the loss per second the same at any frame rate: with 0.135 kept, 1000
    // units per second become 135 after one second, until kMinSpeed ends the glide.
    velocity_ *= std::pow(std::clamp(momentumRetention, 0.0f, 1.0f), dt);
    if (glm::length(velocity_) < kMinSpeed) velocity_ = {0.0f, 0.0f};
    if (!keepInBounds) return;
    const glm::vec2 offset = boundsOffset();
    if (offset == glm::vec2(0.0f)) return;
    if (dragEffect == DragEffect::MomentumAndSpring) {
        springTo(c->position + offset, springStrength);
    } else {
        c->position += offset;
        // Only the axis that hit an end loses its speed; the other keeps gliding.
        if (offset.x != 0.0f) velocity_.x = 0.0f;
        if (offset.y != 0.0f) velocity_.y = 0.0f;
    }
}

// An explicitly set view wins over one found in the parents.
ScrollView* DragScroll::view() {
    if (ScrollView* v = scrollView.get()) return v;
    return entity().getComponentInParent<ScrollView>();
}
void DragScroll::onDragStart() {
    if (ScrollView* v = view()) v->onDragStart();
}
void DragScroll::onDrag(glm::vec2 delta) {
    if (ScrollView* v = view()) v->onDrag(delta);
}
void DragScroll::onDragEnd() {
    if (ScrollView* v = view()) v->onDragEnd();
}

void ScrollView::describe(engine::ComponentType<ScrollView>& type) {
    type.enabledProperty()
        .field("content", &ScrollView::content)
        .field("movement", &ScrollView::movement)
        .field("dragEffect", &ScrollView::dragEffect)
        .field("keepInBounds", &ScrollView::keepInBounds)
        .field("momentumRetention", &ScrollView::momentumRetention)
        .field("springStrength", &ScrollView::springStrength);
}

void DragScroll::describe(engine::ComponentType<DragScroll>& type) {
    type.enabledProperty().field("scrollView", &DragScroll::scrollView);
}

}  // namespace ui
