#pragma once
// Games in tests that tap the menus or the pause panel: the player has agreed to the privacy
// policy before, so the consent screen of a first start does not stand in front of them.

#include "Game.h"
#include "platform/services/Stores.h"
#include "publisher/JPrivacyPolicy.h"

/// Stores the consent in the game's stores; call it before the game starts.
inline void storePrivacyConsent(Game& game) {
    game.engine().service<services::Stores>()->prefs().setText(JPrivacyPolicy::kConsentKey, JPrivacyPolicy::kConsentValue);
}
