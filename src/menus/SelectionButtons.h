#pragma once
// A radio group of SelectableButtons: selecting one tints it in its selected colour and every
// other in its unselected colour. Selecting the selected button again does nothing. The control
// type of the pause menu.

#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/FieldCodec.h"

class SelectableButton;

class SelectionButtons : public engine::Component {
public:
    static void describe(engine::ComponentType<SelectionButtons>& type);  ///< `buttons`

    std::vector<engine::Ref<SelectableButton>> buttons;
    engine::Ref<SelectableButton> currentButton;  ///< the selected one, or none

    void SelectThisButton(SelectableButton* buttonSelected);
};
