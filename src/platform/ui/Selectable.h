#pragma once
// The base of the interactive controls: a target widget whose look follows the pointer.
//
// States: Normal, Hover (the mouse is over it), Pressed (a pointer holds it and is over it) and
// Disabled (not interactable). Each state has a colour (a multiplier of the target's colour,
// faded over `fadeDuration` seconds of real time) and, optionally, a sprite name the target
// sprite switches to. A press that slides off the control shows Normal until the pointer comes
// back (drag-out / drag-over).

#include <cstdint>
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/FieldCodec.h"
#include "platform/ui/PointerHandlers.h"
#include "platform/ui/Widget.h"

namespace ui {

enum class SelectionState : std::uint8_t { Normal, Hover, Pressed, Disabled };

class Selectable : public engine::Component,
                   public Control,
                   public PressHandler,
                   public HoverHandler,
                   public DragOverHandler {
public:
    /// The fields every selectable type takes (its describe inherits them; "enabled" is the
    /// type's own choice).
    static void describe(engine::ComponentType<Selectable>& type);
    engine::Ref<Widget> target;  ///< the widget whose look changes; the entity's own widget when absent
    engine::Color normalColor = engine::Color::white();
    engine::Color hoverColor{0.9f, 0.9f, 0.9f, 1.0f};
    engine::Color pressedColor{0.72f, 0.72f, 0.72f, 1.0f};
    engine::Color disabledColor{0.6f, 0.6f, 0.6f, 0.5f};
    /// Sprite names per state (the target must be a sprite); an empty name keeps the sprite. An
    /// empty `normalSprite` is taken from the target when the control starts.
    std::string normalSprite, hoverSprite, pressedSprite, disabledSprite;
    float fadeDuration = 0.1f;  ///< seconds of real time for colour changes; 0 switches at once

    bool interactable() const { return interactable_; }
    /// A control that is not interactable shows Disabled and ignores the pointer (it still blocks
    /// what is under it).
    void setInteractable(bool value);
    /// The state the control shows.
    SelectionState state() const { return shown_; }
    /// Shows a state's look now (`instant` skips the fade); the pointer's next event on the
    /// control decides its look again.
    void setState(SelectionState state, bool instant = false);
    /// Forgets every press and hover and shows Normal at once (for example after an advert took
    /// the screen while a finger was down).
    void resetToNormal();
    /// A pointer holds the control.
    bool isPressed() const { return pressCount_ > 0; }
    /// The widget whose look changes (the target, or the entity's own widget).
    Widget* targetWidget() const;

    void onPress(bool pressed) override;
    void onHover(bool over) override;
    void onDragOver() override;
    void onDragOut() override;

    void onEnable() override;
    void onStart() override;
    void onFrame() override;

protected:
    /// The state the pointer's situation calls for.
    SelectionState wantedState() const;
    void refresh() { setState(wantedState()); }

private:
    bool interactable_ = true;
    int pressCount_ = 0;
    bool hovered_ = false;
    bool outside_ = false;  ///< the pressing pointer slid off
    SelectionState shown_ = SelectionState::Normal;
    engine::Color fadeFrom_ = engine::Color::white();
    engine::Color fadeTo_ = engine::Color::white();
    float fadeTime_ = 0.0f;
    bool fading_ = false;
};

}  // namespace ui

DRIVESIM_ENUM_NAMES(ui::SelectionState, Normal, Hover, Pressed, Disabled);
