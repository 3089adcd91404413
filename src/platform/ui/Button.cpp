#include "platform/ui/Button.h"

namespace ui {

void Button::onClick() {
    if (interactable()) onClicked.invoke();
}

}  // namespace ui
