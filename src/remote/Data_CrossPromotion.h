#pragma once
// The promotion slots' stored state, in the protected store: each property reads or writes its
// key at once. Writing a slot's id with a value other than the stored one first clears the slot's
// followed flag, so a new promotion is shown even where the player followed the old one.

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

    int promoMenuID() const;  ///< default -1
    void setPromoMenuID(int id);
    int promoPauseID() const;  ///< default -1
    void setPromoPauseID(int id);
    bool promoMenuLaunched() const;  ///< default false
    void setPromoMenuLaunched(bool value);
    bool promoPauseLaunched() const;  ///< default false
    void setPromoPauseLaunched(bool value);

private:
    services::KeyValueStore* store() const;
};
