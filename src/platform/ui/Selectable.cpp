/*
 * Shows a control's interaction state through its target widget's tint and, when that widget is a
 * sprite, its picture. The pointer handlers only update pressCount_, hovered_ and outside_ before
 * calling refresh(). wantedState() reduces these to one state, setState() applies it, and
 * onFrame() advances any tint fade on unscaled time.
 */
#include "platform/ui/Selectable.h"

#include <algorithm>

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Engine.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Sprite.h"

namespace ui {

Widget* Selectable::targetWidget() const {
    if (Widget* w = target.get()) return w;
    return getComponent<Widget>();
}

void Selectable::setInteractable(bool value) {
    if (interactable_ == value) return;
    interactable_ = value;
    // onPress() ignores releases while the control is not interactable, so presses still held must
    // be forgotten here or the count would stay raised.
    if (!value) {
        pressCount_ = 0;
        outside_ = false;
    }
    refresh();
}

// The order is the priority: disabled beats pressed, and pressed beats hover. A press dragged off
// the object shows as hover or normal until it returns.
SelectionState Selectable::wantedState() const {
    if (!interactable_) return SelectionState::Disabled;
    if (pressCount_ > 0 && !outside_) return SelectionState::Pressed;
    if (hovered_) return SelectionState::Hover;
    return SelectionState::Normal;
}

void Selectable::setState(SelectionState state, bool instant) {
    Widget* w = targetWidget();
    const bool changed = state != shown_;
    shown_ = state;
    if (!w) return;
    // Both arrays are indexed by the state's numeric value, so their order must match the enum's.
    const engine::Color colors[] = {normalColor, hoverColor, pressedColor, disabledColor};
    const std::string* sprites[] = {&normalSprite, &hoverSprite, &pressedSprite, &disabledSprite};
    const auto i = static_cast<std::size_t>(state);
    if (auto* sprite = dynamic_cast<Sprite*>(w)) {
        // A state without its own picture uses the normal one; if that is empty too, the sprite is
        // left alone.
        const std::string& name = sprites[i]->empty() ? normalSprite : *sprites[i];
        if (!name.empty()) sprite->setSpriteName(name);
    }
    if (instant || fadeDuration <= 0.0f || !isActiveAndEnabled()) {
        fading_ = false;
        // A repeated request for the same state lets a running fade continue instead of restarting
        // it. A new fade begins at the tint now shown, so interrupting one causes no jump.
        w->setStateTint(colors[i]);
    } else if (changed || !fading_) {
        if (w->stateTint() == colors[i]) return;
        fadeFrom_ = w->stateTint();
        fadeTo_ = colors[i];
        fadeTime_ = 0.0f;
        fading_ = true;
    }
}

void Selectable::resetToNormal() {
    pressCount_ = 0;
    hovered_ = false;
    outside_ = false;
    setState(interactable_ ? SelectionState::Normal : SelectionState::Disabled, true);
}

void Selectable::onPress(bool pressed) {
    if (!interactable_) return;
    if (pressed) {
        ++pressCount_;
        outside_ = false;
    } else {
        // With two pointers down, one release leaves the count at 1 and the control pressed. The
        // floor at zero covers releases whose press was already cleared.
        pressCount_ = std::max(0, pressCount_ - 1);
        if (pressCount_ == 0) outside_ = false;
    }
    refresh();
}

void Selectable::onHover(bool over) {
    hovered_ = over;
    refresh();
}

void Selectable::onDragOver() {
    EventSystem* events = EventSystem::current(engine());
    const PointerState* p = events ? events->currentPointer() : nullptr;
    // Only the pointer whose press began on this entity may change outside_; other held pointers
    // passing over are ignored.
    if (p && p->pressed == &entity()) {
        outside_ = false;
        refresh();
    }
}

void Selectable::onDragOut() {
    EventSystem* events = EventSystem::current(engine());
    const PointerState* p = events ? events->currentPointer() : nullptr;
    if (p && p->pressed == &entity()) {
        outside_ = true;
        refresh();
    }
}

void Selectable::onEnable() { setState(wantedState(), true); }

void Selectable::onStart() {
    // Taken from the widget before the first state is applied here, so leaving another state's
    // picture has one to return to.
    if (normalSprite.empty()) {
        if (auto* sprite = dynamic_cast<Sprite*>(targetWidget())) normalSprite = sprite->spriteName();
    }
    setState(wantedState(), true);
}

void Selectable::onFrame() {
    if (!fading_) return;
    Widget* w = targetWidget();
    if (!w) {
        fading_ = false;
        return;
    }
    fadeTime_ += static_cast<float>(engine().time().unscaledDelta);
    // With a fadeDuration of 0.2, 0.05 s gives t = 0.25; the cap makes a long frame end exactly on
    // the target tint.
    const float t = std::min(1.0f, fadeTime_ / fadeDuration);
    w->setStateTint(lerp(fadeFrom_, fadeTo_, t));
    if (t >= 1.0f) fading_ = false;
}

void Selectable::describe(engine::ComponentType<Selectable>& type) {
    type.field("target", &Selectable::target)
        .field("normalColor", &Selectable::normalColor)
        .field("hoverColor", &Selectable::hoverColor)
        .field("pressedColor", &Selectable::pressedColor)
        .field("disabledColor", &Selectable::disabledColor)
        .field("normalSprite", &Selectable::normalSprite)
        .field("hoverSprite", &Selectable::hoverSprite)
        .field("pressedSprite", &Selectable::pressedSprite)
        .field("disabledSprite", &Selectable::disabledSprite)
        .field("fadeDuration", &Selectable::fadeDuration)
        .property<bool>("interactable", [](Selectable& s, const bool& on) { s.setInteractable(on); });
}

}  // namespace ui
