/*
 * Writes a fixed text to the object's label on enabling, then listens for language switches until
 * disabled.
 */
#include "menus/SetLabelText.h"

#include "menus/LocalizationListener.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Entity.h"
#include "platform/ui/Label.h"

void SetLabelText::describe(engine::ComponentType<SetLabelText>& type) { type.field("content", &SetLabelText::content); }

void SetLabelText::OnLocalize() {
    if (ui::Label* label = getComponent<ui::Label>()) label->setText(content);
}

void SetLabelText::onEnable() {
    // Applied at once, since the listener only covers later switches.
    OnLocalize();
    menus::listen(*this, listener_);
}

void SetLabelText::onDisable() { menus::stopListening(*this, listener_); }
