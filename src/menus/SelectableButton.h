#pragma once
// One button of a SelectionButtons group: a click selects it. Its sprite fades to `defaultColor`
// when selected and to `disableColor` when not, over `transitionDuration` seconds of real time.

#include "platform/engine/Color.h"
#include "platform/engine/Component.h"
#include "platform/engine/FieldCodec.h"
#include "platform/ui/PointerHandlers.h"

namespace ui {
class Sprite;
}

class SelectionButtons;

class SelectableButton : public engine::Component, public ui::ClickHandler {
public:
    static void describe(engine::ComponentType<SelectableButton>& type);  ///< the fields below

    engine::Ref<SelectionButtons> selectionButtons;  ///< the group; found among the parents on first click if not set
    engine::Ref<ui::Sprite> sprite;                  ///< tinted; found on the own object on first use if not set
    engine::Color defaultColor = engine::Color::white();  ///< tint while selected
    engine::Color disableColor = engine::Color::white();  ///< tint while not selected
    float transitionDuration = 0.2f;                 ///< seconds

    /// Fades the sprite to the selected (true) or unselected (false) colour.
    void SetActive(bool active);

    void onClick() override;
};
