/*
 * Moves a factor between 0 and 1 over time and hands its eased form to apply, which each kind of
 * tween overrides to blend a colour, rotation, position or scale. play only sets the direction and
 * enables the component; onFrame does the stepping, and a Once tween disables itself at the end.
 * The begin functions reuse the entity's tween of their type or add one, fill in its values, put
 * it at the start and play it forward.
 */
#include "platform/ui/Tween.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Engine.h"
#include "platform/ui/Widget.h"

namespace ui {

// The factor is left alone, so reversing halfway runs back from the current point; only the delay
// starts over.
void Tween::play(bool forward) {
    forward_ = forward;
    waited_ = 0.0f;
    if (!enabled()) {
        setEnabled(true);
    }
}

void Tween::resetToBeginning() {
    // A tween playing backwards begins at 1. This shows the beginning but does not enable the
    // tween.
    factor_ = forward_ ? 0.0f : 1.0f;
    waited_ = 0.0f;
    apply(eased());
}

void Tween::setFactor(float factor) {
    factor_ = std::clamp(factor, 0.0f, 1.0f);
    apply(eased());
}

float Tween::eased() const {
    const float t = factor_;
    // At t = 0.25, EaseIn gives 0.0625, EaseOut 0.4375 and EaseInOut 0.125. The two halves of
    // EaseInOut meet at 0.5.
    switch (easing) {
        case Easing::Linear: return t;
        case Easing::EaseIn: return t * t;
        case Easing::EaseOut: return 1.0f - (1.0f - t) * (1.0f - t);
        case Easing::EaseInOut: return t < 0.5f ? 2.0f * t * t : 1.0f - 2.0f * (1.0f - t) * (1.0f - t);
    }
    return t;
}

void Tween::onEnable() { waited_ = 0.0f; }

void Tween::onFrame() {
    const auto& time = engine().time();
    float dt = static_cast<float>(ignoreTimeScale ? time.unscaledDelta : time.deltaTime);
    if (waited_ < delay) {
        waited_ += dt;
        if (waited_ < delay) return;
        // Time left over from the delay counts towards the movement: with a delay of 0.5, 0.48
        // waited and a frame of 0.05, the first step is 0.03.
        dt = waited_ - delay;
    }
    // Without a duration, one step covers the whole range, which also avoids dividing by zero.
    const float step = duration > 0.0f ? dt / duration : 1.0f;
    float f = factor_ + (forward_ ? step : -step);
    bool finished = false;
    switch (style) {
        case TweenStyle::Once:
            if (f >= 1.0f || f <= 0.0f) finished = true;
            f = std::clamp(f, 0.0f, 1.0f);
            break;
        case TweenStyle::Loop:
            // Wraps in both directions: 1.2 becomes 0.2 and -0.2 becomes 0.8.
            f -= std::floor(f);
            break;
        case TweenStyle::PingPong:
            // Overshoot is reflected rather than lost: 1.1 becomes 0.9, now moving backwards. The
            // clamp below catches steps longer than the range, such as 2.5, which reflects to
            // -0.5.
            if (f > 1.0f) {
                f = 2.0f - f;
                forward_ = false;
            } else if (f < 0.0f) {
                f = -f;
                forward_ = true;
            }
            f = std::clamp(f, 0.0f, 1.0f);
            break;
    }
    factor_ = f;
    apply(eased());
    if (finished) {
        // Disabling comes first so that a listener can call play to start again; the other way
        // round would switch that new run off.
        setEnabled(false);
        onFinished.invoke();
    }
}

namespace {
template <class T, class Target>
T* tweenOn(engine::Entity& entity, Target&& setup) {
    T* tween = entity.getComponent<T>();
    if (!tween) {
        // Added disabled so that it does not start before its values are set.
        tween = entity.addComponent<T>();
        tween->setEnabled(false);
    }
    setup(*tween);
    // Applies the starting value at once, before the first frame or any delay.
    tween->setFactor(0.0f);
    tween->playForward();
    return tween;
}
}  // namespace

TweenColor* TweenColor::begin(Widget& widget, float duration, engine::Color to) {
    TweenColor* tween = tweenOn<TweenColor>(widget.entity(), [&](TweenColor& t) {
        t.target = &widget;
        // Starting from the colour shown now lets a new fade take over from an unfinished one
        // without a jump.
        t.from = widget.color;
        t.to = to;
        t.duration = duration;
        // Set each time because a reused tween may have been looping.
        t.style = TweenStyle::Once;
    });
    // Shows the final colour immediately instead of on the next frame; onFinished still comes from
    // onFrame.
    if (duration <= 0.0f) tween->setFactor(1.0f);
    return tween;
}

void TweenColor::apply(float eased) {
    Widget* w = target.get();
    if (!w) w = getComponent<Widget>();
    if (w) w->color = lerp(from, to, eased);
}

TweenRotation* TweenRotation::begin(engine::Entity& entity, float duration, glm::vec3 to) {
    return tweenOn<TweenRotation>(entity, [&](TweenRotation& t) {
        t.from = entity.transform().localEulerAngles();
        t.to = to;
        t.duration = duration;
    });
}

// Blends each angle as a plain number, so 350 to 10 passes through 180 instead of taking the short
// way round.
void TweenRotation::apply(float eased) { transform().setLocalEulerAngles(glm::mix(from, to, eased)); }

TweenPosition* TweenPosition::begin(Widget& widget, float duration, glm::vec2 to) {
    return tweenOn<TweenPosition>(widget.entity(), [&](TweenPosition& t) {
        t.target = &widget;
        t.from = widget.position;
        t.to = to;
        t.duration = duration;
    });
}

void TweenPosition::apply(float eased) {
    // A tween without a target moves the widget on its own entity, and does nothing if there is
    // none.
    Widget* w = target.get();
    if (!w) w = getComponent<Widget>();
    if (w) w->position = glm::mix(from, to, eased);
}

TweenScale* TweenScale::begin(engine::Entity& entity, float duration, glm::vec3 to) {
    return tweenOn<TweenScale>(entity, [&](TweenScale& t) {
        t.from = entity.transform().localScale();
        t.to = to;
        t.duration = duration;
    });
}

void TweenScale::apply(float eased) { transform().setLocalScale(glm::mix(from, to, eased)); }

// The concrete tweens inherit these fields and add their own end values. Factor and direction are
// not among them, so scene files cannot set them.
void Tween::describe(engine::ComponentType<Tween>& type) {
    type.field("duration", &Tween::duration)
        .field("delay", &Tween::delay)
        .field("style", &Tween::style)
        .field("easing", &Tween::easing)
        .field("ignoreTimeScale", &Tween::ignoreTimeScale)
        .enabledProperty();
}

void TweenColor::describe(engine::ComponentType<TweenColor>& type) {
    type.inherit<Tween>().field("target", &TweenColor::target).field("from", &TweenColor::from).field("to", &TweenColor::to);
}

void TweenRotation::describe(engine::ComponentType<TweenRotation>& type) {
    type.inherit<Tween>().field("from", &TweenRotation::from).field("to", &TweenRotation::to);
}

void TweenPosition::describe(engine::ComponentType<TweenPosition>& type) {
    type.inherit<Tween>().field("target", &TweenPosition::target).field("from", &TweenPosition::from).field("to", &TweenPosition::to);
}

void TweenScale::describe(engine::ComponentType<TweenScale>& type) {
    type.inherit<Tween>().field("from", &TweenScale::from).field("to", &TweenScale::to);
}

}  // namespace ui
