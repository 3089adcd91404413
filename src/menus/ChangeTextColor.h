#pragma once
// Recolours a set of texts and images as the pointer hovers over and presses its object: the
// enter colour while the mouse is over it, the down colour while pressed, the normal colour once
// the pointer leaves or is released. All texts and images start in the normal colour.

#include <cstdint>
#include <vector>

#include "platform/engine/Color.h"
#include "platform/engine/Component.h"
#include "platform/engine/EnumNames.h"
#include "platform/engine/FieldCodec.h"
#include "platform/ui/PointerHandlers.h"

namespace ui {
class Label;
class Sprite;
}  // namespace ui

class ChangeTextColor : public engine::Component, public ui::HoverHandler, public ui::PressHandler {
public:
    enum class TextState : std::uint8_t { Normal = 0, PointEnter = 1, PointDown = 2 };

    static void describe(engine::ComponentType<ChangeTextColor>& type);  ///< the arrays and colours

    std::vector<engine::Ref<ui::Label>> textArray;
    std::vector<engine::Ref<ui::Sprite>> imageArray;
    engine::Color NormalColor = engine::Color::white();
    engine::Color PointEnterColor = engine::Color::white();
    engine::Color PointDownColor = engine::Color::white();

    TextState currentState() const { return currentState_; }
    /// Records `state` and recolours everything in its colour; the current state changes nothing.
    void ChangeState(TextState state);

    void OnPointerEnter() { ChangeState(TextState::PointEnter); }
    void OnPointerExit() { ChangeState(TextState::Normal); }
    void OnPointerDown() { ChangeState(TextState::PointDown); }
    void OnPointerUp() { ChangeState(TextState::Normal); }

    void onHover(bool over) override { over ? OnPointerEnter() : OnPointerExit(); }
    void onPress(bool pressed) override { pressed ? OnPointerDown() : OnPointerUp(); }
    void onCreate() override { paint(NormalColor); }

private:
    void paint(engine::Color color);
    TextState currentState_ = TextState::Normal;
};

DRIVESIM_ENUM_NAMES(ChangeTextColor::TextState, Normal, PointEnter, PointDown);
