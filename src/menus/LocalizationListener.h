#pragma once
// Re-applies a component's localised content at every language switch: `listen` subscribes the
// component's OnLocalize to the engine's localisation (once), `stopListening` takes it off.

#include "platform/engine/Engine.h"
#include "platform/ui/Localization.h"

namespace menus {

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

}  // namespace menus
