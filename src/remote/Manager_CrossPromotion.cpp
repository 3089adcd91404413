/*
 * Joins the stored slot ids, the promotion table and the engine's URL opening. A setter writes the
 * new id and then tells subscribers, who can read it back through the getters; an equal id stops
 * early and causes no refresh. Without the companion they need, setters and launches do nothing
 * and getters give -1.
 */
#include "remote/Manager_CrossPromotion.h"

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"

void Manager_CrossPromotion::open(const std::string& url) {
    if (url.empty()) return;
    (void)engine().application().openUrl(url);  // a refused link is logged by the URL service
}

void Manager_CrossPromotion::LaunchPromo(Promo promo) {
    if (Config_CrossPromotion* config = configuration()) open(config->GetURLOfPromo(promo));
}

Manager_CrossPromotion::Promo Manager_CrossPromotion::GetPromoMenu() {
    Data_CrossPromotion* d = data();
    return static_cast<Promo>(d ? d->promoMenuID() : -1);
}

Manager_CrossPromotion::Promo Manager_CrossPromotion::GetPromoPause() {
    Data_CrossPromotion* d = data();
    return static_cast<Promo>(d ? d->promoPauseID() : -1);
}

void Manager_CrossPromotion::LaunchMoreGames() {
    if (Config_CrossPromotion* config = configuration()) open(config->GOOGLE_PLAY_DEVELOPER_URL);
}

void Manager_CrossPromotion::SetPromoMenuID(int id) {
    Data_CrossPromotion* d = data();
    if (!d || d->promoMenuID() == id) return;
    d->setPromoMenuID(id);
    // Comes after the write, since GUI_CrossPromotion reads the stored id from its handler.
    OnPromoIDChange.raise();
}

void Manager_CrossPromotion::SetPromoPauseID(int id) {
    Data_CrossPromotion* d = data();
    if (!d || d->promoPauseID() == id) return;
    d->setPromoPauseID(id);
    OnPromoIDChange.raise();
}
