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
void Data_CrossPromotion::setPromoMenuID(int id) {
    auto* s = store();
    if (!s) return;
    if (id != s->getInt(KEY_PROMO_MENU, -1)) s->setBool(KEY_PROMO_MENU_LAUNCHED, false);
    s->setInt(KEY_PROMO_MENU, id);
}

int Data_CrossPromotion::promoPauseID() const {
    auto* s = store();
    return s ? s->getInt(KEY_PROMO_PAUSE, -1) : -1;
}
void Data_CrossPromotion::setPromoPauseID(int id) {
    auto* s = store();
    if (!s) return;
    if (id != s->getInt(KEY_PROMO_PAUSE, -1)) s->setBool(KEY_PROMO_PAUSE_LAUNCHED, false);
    s->setInt(KEY_PROMO_PAUSE, id);
}

bool Data_CrossPromotion::promoMenuLaunched() const {
    auto* s = store();
    return s ? s->getBool(KEY_PROMO_MENU_LAUNCHED, false) : false;
}
void Data_CrossPromotion::setPromoMenuLaunched(bool value) {
    if (auto* s = store()) s->setBool(KEY_PROMO_MENU_LAUNCHED, value);
}

bool Data_CrossPromotion::promoPauseLaunched() const {
    auto* s = store();
    return s ? s->getBool(KEY_PROMO_PAUSE_LAUNCHED, false) : false;
}
void Data_CrossPromotion::setPromoPauseLaunched(bool value) {
    if (auto* s = store()) s->setBool(KEY_PROMO_PAUSE_LAUNCHED, value);
}
