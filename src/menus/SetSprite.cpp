#include "menus/SetSprite.h"

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Entity.h"
#include "platform/ui/Atlas.h"
#include "platform/ui/Sprite.h"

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

void SetSprite::describe(engine::ComponentType<SetSprite>& type) { type.field("current", &SetSprite::current); }

void SetSprite::OnLocalize() {
    ui::Sprite* sprite = getComponent<ui::Sprite>();
    if (!sprite) return;
    const ui::Atlas* atlas = sprite->resolvedAtlas();
    if (!atlas || current < 0 || static_cast<std::size_t>(current) >= atlas->sprites().size()) return;
    sprite->setSpriteName(atlas->sprites()[static_cast<std::size_t>(current)].name);
}

void SetSprite::OnLocalize1() {
    OnLocalize();
    ++current;
}

void SetSprite::onEnable() {
    OnLocalize();
    listen(*this, listener_);
}

void SetSprite::onDisable() { stopListening(*this, listener_); }
