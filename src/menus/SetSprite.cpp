/*
 * Picks a sprite by index from the atlas on enabling, then listens for language switches until
 * disabled.
 */
#include "menus/SetSprite.h"

#include "menus/LocalizationListener.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Entity.h"
#include "platform/ui/Atlas.h"
#include "platform/ui/Sprite.h"

void SetSprite::describe(engine::ComponentType<SetSprite>& type) { type.field("current", &SetSprite::current); }

void SetSprite::OnLocalize() {
    ui::Sprite* sprite = getComponent<ui::Sprite>();
    if (!sprite) return;
    const ui::Atlas* atlas = sprite->resolvedAtlas();
    // Valid indices run from 0 to size - 1: with three sprites, 3 and -1 both leave the sprite
    // alone.
    if (!atlas || current < 0 || static_cast<std::size_t>(current) >= atlas->sprites().size()) return;
    sprite->setSpriteName(atlas->sprites()[static_cast<std::size_t>(current)].name);
}

void SetSprite::OnLocalize1() {
    OnLocalize();
    // With current at 2, sprite 2 is shown and 3 is left for the next call.
    ++current;
}

void SetSprite::onEnable() {
    OnLocalize();
    menus::listen(*this, listener_);
}

void SetSprite::onDisable() { menus::stopListening(*this, listener_); }
