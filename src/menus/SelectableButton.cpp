/*
 * Passes a click up to the group and takes the resulting state back as a colour fade: onClick
 * calls SelectThisButton, which calls SetActive on the buttons in its list.
 */
#include "menus/SelectableButton.h"

#include "menus/SelectionButtons.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Entity.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/Tween.h"

void SelectableButton::describe(engine::ComponentType<SelectableButton>& type) {
    type.field("selectionButtons", &SelectableButton::selectionButtons)
        .field("sprite", &SelectableButton::sprite)
        .field("defaultColor", &SelectableButton::defaultColor)
        .field("disableColor", &SelectableButton::disableColor)
        .field("transitionDuration", &SelectableButton::transitionDuration);
}

void SelectableButton::SetActive(bool active) {
    // Looked up once and kept; without a sprite the call does nothing.
    if (!sprite) sprite = getComponent<ui::Sprite>();
    if (ui::Sprite* target = sprite.get()) ui::TweenColor::begin(*target, transitionDuration, active ? defaultColor : disableColor);
}

void SelectableButton::onClick() {
    // A group set by the scene wins over one among the parents.
    if (!selectionButtons) selectionButtons = entity().getComponentInParent<SelectionButtons>();
    if (SelectionButtons* group = selectionButtons.get()) group->SelectThisButton(this);
}
