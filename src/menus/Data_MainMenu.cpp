/*
 * Reads and writes one boolean in the protected preferences; without the stores service a read
 * gives false and a write is dropped.
 */
#include "menus/Data_MainMenu.h"

#include "platform/engine/Engine.h"
#include "platform/services/Stores.h"

bool Data_MainMenu::policyViewed() const {
    auto* stores = engine().service<services::Stores>();
    return stores ? stores->protectedPrefs().getBool(kPolicyViewed, false) : false;
}

void Data_MainMenu::setPolicyViewed(bool value) {
    if (auto* stores = engine().service<services::Stores>()) stores->protectedPrefs().setBool(kPolicyViewed, value);
}
