#pragma once
// The promotion slots' stored state, in the protected store: each property reads or writes its
// key at once. Writing a slot's id with a value other than the stored one first clears the slot's
// followed flag, so a new promotion is shown even where the player followed the old one — unless
// the new id is the very promotion the player followed (kept in "promo_menu_followed" /
// "promo_pause_followed"). Every request of the remote file passes through the fallback id -1
// before the file's id arrives; without that memory each refresh would show a followed promotion
// again.

#include "platform/engine/Component.h"

namespace services {
class KeyValueStore;
}

class Data_CrossPromotion : public engine::Component {
public:
    static constexpr const char* KEY_PROMO_MENU = "promoMenu";
    static constexpr const char* KEY_PROMO_PAUSE = "promoPause";
    static constexpr const char* KEY_PROMO_MENU_LAUNCHED = "promo_menu_launched";
    static constexpr const char* KEY_PROMO_PAUSE_LAUNCHED = "promo_pause_launched";
    static constexpr const char* KEY_PROMO_MENU_FOLLOWED = "promo_menu_followed";
    static constexpr const char* KEY_PROMO_PAUSE_FOLLOWED = "promo_pause_followed";

    int promoMenuID() const;  ///< default -1
    void setPromoMenuID(int id);
    int promoPauseID() const;  ///< default -1
    void setPromoPauseID(int id);
    bool promoMenuLaunched() const;  ///< default false
    /// Setting it remembers the slot's current id as the one followed; clearing it forgets it.
    void setPromoMenuLaunched(bool value);
    bool promoPauseLaunched() const;  ///< default false
    void setPromoPauseLaunched(bool value);

private:
    services::KeyValueStore* store() const;
    void setId(const char* idKey, const char* launchedKey, const char* followedKey, int id);
    void setLaunched(const char* idKey, const char* launchedKey, const char* followedKey, bool value);
};
