/*
 * Turns presses and drags into a value and mirrors that value onto the fill sprite and the handle.
 * Pointer input goes through followPointer, which maps the pointer into the widget's own rectangle
 * and calls setValue. Both setters end in apply, which stores the value, updates the visuals and
 * only then notifies. The value runs 0…1 along the slider's direction, so a reversed direction is
 * flipped when the pointer is read and again when the handle is placed.
 */
#include "platform/ui/Slider.h"

#include <algorithm>

#include "platform/engine/ComponentRegistry.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/UiRoot.h"

namespace ui {

void Slider::setValue(float value) { apply(value, true); }
void Slider::setValueWithoutNotify(float value) { apply(value, false); }

void Slider::apply(float value, bool notify) {
    value = std::clamp(value, 0.0f, 1.0f);
    const bool changed = value != value_;
    value_ = value;
    // Runs even when the value is unchanged, and before the event, so a listener sees the handle
    // already moved.
    updateVisuals();
    if (changed && notify) onChanged.invoke(value_);
}

void Slider::updateVisuals() {
    const bool horizontal = direction == SliderDirection::LeftToRight || direction == SliderDirection::RightToLeft;
    const bool reversed = direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom;
    // With RightToLeft, a value of 0.25 puts the handle's anchors at 0.75; the fill still gets
    // 0.25, and its own fill origin decides which side it grows from.
    const float along = reversed ? 1.0f - value_ : value_;
    if (Sprite* f = fill.get()) f->setFillAmount(value_);
    if (Widget* h = handle.get()) {
        if (horizontal) {
            h->anchorMin.x = h->anchorMax.x = along;
        } else {
            h->anchorMin.y = h->anchorMax.y = along;
        }
    }
}

void Slider::followPointer() {
    EventSystem* events = EventSystem::current(engine());
    const PointerState* p = events ? events->currentPointer() : nullptr;
    Widget* w = getComponent<Widget>();
    if (!p || !w || !w->isShown()) return;
    const UiRoot* root = w->root();
    const glm::vec2 local = w->toRoot().inverse().apply(root ? root->camera().screenToUi(p->position) : p->position);
    const Rect r = w->localRect();
    const bool horizontal = direction == SliderDirection::LeftToRight || direction == SliderDirection::RightToLeft;
    const bool reversed = direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom;
    // For a rectangle from x = -100 with width 200, a pointer at local x = 50 gives 0.75, or a
    // value of 0.25 when reversed. An empty rectangle gives 0 rather than a division by zero.
    float t = horizontal ? (r.width > 0 ? (local.x - r.x) / r.width : 0.0f) : (r.height > 0 ? (local.y - r.y) / r.height : 0.0f);
    t = std::clamp(t, 0.0f, 1.0f);
    setValue(reversed ? 1.0f - t : t);
}

void Slider::onPress(bool pressed) {
    Selectable::onPress(pressed);
    if (pressed && interactable()) followPointer();
}

// The delta is ignored: the pointer's position is read afresh, so no error builds up over a long
// drag.
void Slider::onDrag(glm::vec2) {
    if (interactable()) followPointer();
}

void Slider::onEnable() {
    Selectable::onEnable();
    // A value set before the fill, handle or direction was assigned could not show on them, so the
    // visuals are repeated here.
    updateVisuals();
}

void Slider::describe(engine::ComponentType<Slider>& type) {
    type.inherit<Selectable>()
        .enabledProperty()
        .field("fill", &Slider::fill)
        .field("handle", &Slider::handle)
        .field("direction", &Slider::direction)
        .property<float>("value", [](Slider& s, const float& v) { s.setValueWithoutNotify(v); });
}

}  // namespace ui
