#include "drive/UISlideButton.h"

#include "platform/engine/ComponentRegistry.h"
#include "platform/ui/EventSystem.h"

void UISlideButton::onDragOver() {
    ui::EventSystem* events = ui::EventSystem::current();
    ui::PointerState* pointer = events ? events->currentPointer() : nullptr;
    if (!pointer) return;
    engine::Entity* under = pointer->under.get();
    engine::Entity* pressed = pointer->pressed.get();
    if (!under || under == pressed) return;
    if (ui::Button* button = pressed ? pressed->getComponent<ui::Button>() : nullptr) {
        button->setState(ui::SelectionState::Normal);
    }
    ui::EventSystem::sendPress(pressed, false);
    pointer->pressed = under;
    if (ui::Button* button = under->getComponent<ui::Button>()) button->setState(ui::SelectionState::Pressed);
    ui::EventSystem::sendPress(under, true);
}

void UISlideButton::describe(engine::ComponentType<UISlideButton>& type) {
    // The button's fields, listed here because a slide button has never taken "enabled".
    type.field("target", &UISlideButton::target)
        .field("normalColor", &UISlideButton::normalColor)
        .field("hoverColor", &UISlideButton::hoverColor)
        .field("pressedColor", &UISlideButton::pressedColor)
        .field("disabledColor", &UISlideButton::disabledColor)
        .field("normalSprite", &UISlideButton::normalSprite)
        .field("hoverSprite", &UISlideButton::hoverSprite)
        .field("pressedSprite", &UISlideButton::pressedSprite)
        .field("disabledSprite", &UISlideButton::disabledSprite)
        .field("fadeDuration", &UISlideButton::fadeDuration)
        .property<bool>("interactable", [](UISlideButton& b, const bool& on) { b.setInteractable(on); });
}
