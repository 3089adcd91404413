#pragma once
// A button: a control with a click list. A click is a press and a release on the same button
// (docs/ui.md); the click list runs in the order the callbacks were added, before components of
// the entity that implement ClickHandler hear the click.

#include "platform/ui/Callbacks.h"
#include "platform/ui/Selectable.h"

namespace ui {

class Button : public Selectable, public ClickHandler {
public:
    static void describe(engine::ComponentType<Button>& type);  ///< the fields scene files may set
    /// The click list: parameterless callbacks run on every click while interactable.
    Callbacks<> onClicked;

    void onClick() override;
};

}  // namespace ui
