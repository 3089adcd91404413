/*
 * Runs the button's click callbacks, but only while the inherited interactable check passes.
 */
#include "platform/ui/Button.h"
#include "platform/engine/ComponentRegistry.h"

namespace ui {

void Button::onClick() {
    if (interactable()) onClicked.invoke();
}

void Button::describe(engine::ComponentType<Button>& type) {
    type.inherit<Selectable>().enabledProperty();
}

}  // namespace ui
