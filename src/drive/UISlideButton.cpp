/*
 * Moves a held press from one object to the one now under the pointer. The old object gets its
 * release before the new one gets its press, so one finger does not hold both.
 */
#include "drive/UISlideButton.h"

#include "platform/engine/ComponentRegistry.h"
#include "platform/ui/EventSystem.h"

void UISlideButton::onDragOver() {
    ui::EventSystem* events = ui::EventSystem::current(engine());
    ui::PointerState* pointer = events ? events->currentPointer() : nullptr;
    if (!pointer) return;
    engine::Entity* under = pointer->under.get();
    engine::Entity* pressed = pointer->pressed.get();
    if (!under || under == pressed) return;
    if (ui::Button* button = pressed ? pressed->getComponent<ui::Button>() : nullptr) {
        button->setState(ui::SelectionState::Normal);
    }
    ui::EventSystem::sendPress(pressed, false);
    // The next slide will release this object, and repeated calls over it stop at the check above.
    pointer->pressed = under;
    if (ui::Button* button = under->getComponent<ui::Button>()) button->setState(ui::SelectionState::Pressed);
    ui::EventSystem::sendPress(under, true);
}

void UISlideButton::describe(engine::ComponentType<UISlideButton>& type) {
    // The button's fields but "enabled", which a slide button has never taken from its file.
    type.inherit<ui::Selectable>();
}
