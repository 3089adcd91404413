#pragma once
// Tweens: a value moved from `from` to `to` over `duration` seconds, forwards (factor 0 → 1) or
// backwards (1 → 0). A tween plays while it is enabled and disables itself when a Once tween
// reaches its end; playForward / playReverse enable it again. Time is real (unscaled) time by
// default, so menu tweens run while the game is paused; clear `ignoreTimeScale` for game time.
//
//   TweenColor::begin(*sprite, 0.2f, selectedColor);   // from the sprite's colour now

#include <cstdint>

#include <glm/glm.hpp>

#include "platform/engine/Color.h"
#include "platform/engine/Component.h"
#include "platform/engine/FieldCodec.h"
#include "platform/ui/Callbacks.h"

namespace ui {

class Widget;

enum class TweenStyle : std::uint8_t { Once, Loop, PingPong };
enum class Easing : std::uint8_t { Linear, EaseIn, EaseOut, EaseInOut };

class Tween : public engine::Component {
public:
    /// The fields every tween type takes (its describe inherits them).
    static void describe(engine::ComponentType<Tween>& type);
    float duration = 1.0f;  ///< seconds; 0 jumps to the end
    float delay = 0.0f;     ///< seconds before the tween starts moving, each time it is played
    TweenStyle style = TweenStyle::Once;
    Easing easing = Easing::Linear;
    bool ignoreTimeScale = true;
    /// Runs when a Once tween reaches its end (either end, by direction).
    Callbacks<> onFinished;

    /// Plays towards `to` from the current factor.
    void playForward() { play(true); }
    /// Plays towards `from` from the current factor.
    void playReverse() { play(false); }
    void play(bool forward);
    /// Puts the factor at the start of the current direction and applies it.
    void resetToBeginning();
    /// 0…1, before easing.
    float factor() const { return factor_; }
    void setFactor(float factor);
    bool isForward() const { return forward_; }
    bool isPlaying() const { return isActiveAndEnabled(); }

    void onEnable() override;
    void onFrame() override;

protected:
    /// Applies the eased factor (0 = from, 1 = to) to the target.
    virtual void apply(float eased) = 0;

private:
    float eased() const;
    float factor_ = 0.0f;
    float waited_ = 0.0f;
    bool forward_ = true;
};

/// Tweens a widget's colour (the target, or the widget on this entity).
class TweenColor final : public Tween {
public:
    static void describe(engine::ComponentType<TweenColor>& type);  ///< the fields scene files may set
    engine::Ref<Widget> target;
    engine::Color from = engine::Color::white();
    engine::Color to = engine::Color::white();

    /// Tweens `widget`'s colour from what it is now to `to`, adding the tween if needed.
    static TweenColor* begin(Widget& widget, float duration, engine::Color to);

protected:
    void apply(float eased) override;
};

/// Tweens the entity's local rotation between two sets of Euler angles (degrees).
class TweenRotation final : public Tween {
public:
    static void describe(engine::ComponentType<TweenRotation>& type);  ///< the fields scene files may set
    glm::vec3 from{0.0f};
    glm::vec3 to{0.0f};
    static TweenRotation* begin(engine::Entity& entity, float duration, glm::vec3 to);

protected:
    void apply(float eased) override;
};

/// Tweens a widget's `position` (UI units).
class TweenPosition final : public Tween {
public:
    static void describe(engine::ComponentType<TweenPosition>& type);  ///< the fields scene files may set
    engine::Ref<Widget> target;
    glm::vec2 from{0.0f};
    glm::vec2 to{0.0f};
    static TweenPosition* begin(Widget& widget, float duration, glm::vec2 to);

protected:
    void apply(float eased) override;
};

/// Tweens the entity's local scale.
class TweenScale final : public Tween {
public:
    static void describe(engine::ComponentType<TweenScale>& type);  ///< the fields scene files may set
    glm::vec3 from{1.0f};
    glm::vec3 to{1.0f};
    static TweenScale* begin(engine::Entity& entity, float duration, glm::vec3 to);

protected:
    void apply(float eased) override;
};

}  // namespace ui

DRIVESIM_ENUM_NAMES(ui::TweenStyle, Once, Loop, PingPong);
DRIVESIM_ENUM_NAMES(ui::Easing, Linear, EaseIn, EaseOut, EaseInOut);
