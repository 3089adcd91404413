/*
 * Keeps two promotion slots in a key-value store that is looked up again on every call, so no
 * value is cached here. The public setters hand their slot's keys to setId or setLaunched, which
 * hold the rules both slots share. Where the store is not open, getters give their defaults and
 * setters do nothing.
 */
#include "remote/Data_CrossPromotion.h"

#include "core/RunStatics.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/services/Stores.h"

services::KeyValueStore* Data_CrossPromotion::store() const {
    if (auto* stores = engine().service<services::Stores>()) return &stores->protectedPrefs();
    struct Warned {
        bool done = false;
    };
    // The flag lives in the run's statics and not in the component, so the error is logged once
    // however many calls find no store.
    if (bool& done = runStatics<Warned>().done; !done) {
        done = true;
        engine::logError("The protected store is not open: the promotion slots read as their defaults and are not kept");
    }
    return nullptr;
}

int Data_CrossPromotion::promoMenuID() const {
    auto* s = store();
    return s ? s->getInt(KEY_PROMO_MENU, -1) : -1;
}
void Data_CrossPromotion::setId(const char* idKey, const char* launchedKey, const char* followedKey, int id) {
    auto* s = store();
    if (!s) return;
    // Compared before the write below, which would make the ids equal. With 7 followed, going 7,
    // -1, 7 sets the flag to false and then to true again. The -1 test is needed because an unset
    // followed key also reads -1 and would match.
    if (id != s->getInt(idKey, -1)) s->setBool(launchedKey, id != -1 && id == s->getInt(followedKey, -1));
    s->setInt(idKey, id);
}

void Data_CrossPromotion::setLaunched(const char* idKey, const char* launchedKey, const char* followedKey, bool value) {
    auto* s = store();
    if (!s) return;
    s->setBool(launchedKey, value);
    s->setInt(followedKey, value ? s->getInt(idKey, -1) : -1);
}

void Data_CrossPromotion::setPromoMenuID(int id) { setId(KEY_PROMO_MENU, KEY_PROMO_MENU_LAUNCHED, KEY_PROMO_MENU_FOLLOWED, id); }

int Data_CrossPromotion::promoPauseID() const {
    auto* s = store();
    return s ? s->getInt(KEY_PROMO_PAUSE, -1) : -1;
}
void Data_CrossPromotion::setPromoPauseID(int id) { setId(KEY_PROMO_PAUSE, KEY_PROMO_PAUSE_LAUNCHED, KEY_PROMO_PAUSE_FOLLOWED, id); }

bool Data_CrossPromotion::promoMenuLaunched() const {
    auto* s = store();
    return s ? s->getBool(KEY_PROMO_MENU_LAUNCHED, false) : false;
}
void Data_CrossPromotion::setPromoMenuLaunched(bool value) {
    setLaunched(KEY_PROMO_MENU, KEY_PROMO_MENU_LAUNCHED, KEY_PROMO_MENU_FOLLOWED, value);
}

bool Data_CrossPromotion::promoPauseLaunched() const {
    auto* s = store();
    return s ? s->getBool(KEY_PROMO_PAUSE_LAUNCHED, false) : false;
}
void Data_CrossPromotion::setPromoPauseLaunched(bool value) {
    setLaunched(KEY_PROMO_PAUSE, KEY_PROMO_PAUSE_LAUNCHED, KEY_PROMO_PAUSE_FOLLOWED, value);
}
