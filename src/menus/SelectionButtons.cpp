/*
 * Keeps one button of a list selected and tells each listed button its new state.
 */
#include "menus/SelectionButtons.h"

#include "menus/SelectableButton.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Entity.h"

void SelectionButtons::describe(engine::ComponentType<SelectionButtons>& type) {
    type.field("buttons", &SelectionButtons::buttons);
}

void SelectionButtons::SelectThisButton(SelectableButton* buttonSelected) {
    if (buttonSelected == currentButton.get()) return;
    // Stored before the loop, so a repeated click stops at the check above without restarting
    // fades.
    currentButton = buttonSelected;
    for (const auto& ref : buttons) {
        if (SelectableButton* button = ref.get()) button->SetActive(button == buttonSelected);
    }
}
