#include "menus/SetLabelText.h"

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Entity.h"
#include "platform/ui/Label.h"

namespace {

template <class C>
void listen(C& component, ui::Localization::ListenerId& id) {
    ui::Localization* loc = component.engine().template service<ui::Localization>();
    if (loc && id == 0) id = loc->addListener([&component](std::string_view) { component.OnLocalize(); });
}

template <class C>
void stopListening(C& component, ui::Localization::ListenerId& id) {
    if (id == 0) return;
    if (ui::Localization* loc = component.engine().template service<ui::Localization>()) loc->removeListener(id);
    id = 0;
}

}  // namespace

void SetLabelText::describe(engine::ComponentType<SetLabelText>& type) { type.field("content", &SetLabelText::content); }

void SetLabelText::OnLocalize() {
    if (ui::Label* label = getComponent<ui::Label>()) label->setText(content);
}

void SetLabelText::onEnable() {
    OnLocalize();
    listen(*this, listener_);
}

void SetLabelText::onDisable() { stopListening(*this, listener_); }
