/*
 * Shows one promotion slot from the state reached through Manager_CrossPromotion and hands
 * launches back to it. RefreshPromo is the one place that decides whether the panel shows; it runs
 * at start, on the manager's id-change event and after ShowPromo marks the slot followed.
 * selectedPromo carries the id from the last refresh to the launch.
 */
#include "remote/GUI_CrossPromotion.h"

#include "platform/engine/ComponentRegistry.h"
#include "platform/ui/Sprite.h"
#include "remote/Manager_CrossPromotion.h"

void GUI_CrossPromotion::describe(engine::ComponentType<GUI_CrossPromotion>& type) {
    type.field("promoLocation", &GUI_CrossPromotion::promoLocation)
        .field("pnPromo", &GUI_CrossPromotion::pnPromo)
        .field("spPromoImage", &GUI_CrossPromotion::spPromoImage);
}

void GUI_CrossPromotion::onStart() {
    if (Manager_CrossPromotion* manager = Manager_CrossPromotion::instance()) {
        // The handler holds a Ref and not a bare pointer, since onDestroy leaves it subscribed
        // while the application quits and it may then run without this component.
        subscription_ = manager->subscribeOnPromoIDChange([self = engine::Ref<GUI_CrossPromotion>(this)] {
            if (GUI_CrossPromotion* gui = self.get()) gui->RefreshPromo();
        });
    }
    // Needed beside the subscription: an id stored before it raised no call here.
    RefreshPromo();
}

void GUI_CrossPromotion::onDestroy() {
    if (subscription_ == 0 || Manager_CrossPromotion::applicationIsQuitting()) return;
    if (Manager_CrossPromotion* manager = Manager_CrossPromotion::instance()) manager->unsubscribeOnPromoIDChange(subscription_);
    subscription_ = 0;
}

void GUI_CrossPromotion::RefreshPromo() {
    Manager_CrossPromotion* manager = Manager_CrossPromotion::instance();
    Data_CrossPromotion* data = manager ? manager->data() : nullptr;
    Config_CrossPromotion* config = manager ? manager->configuration() : nullptr;
    using Promo = Config_CrossPromotion::Promo;
    Promo id = Promo::None;
    // Starts as followed, so a missing manager or missing data hides the panel.
    bool followed = true;
    if (manager && data) {
        switch (promoLocation) {
            case PromoLocation::PROMO_MENU:
                id = manager->GetPromoMenu();
                followed = data->promoMenuLaunched();
                break;
            case PromoLocation::PROMO_PAUSE:
                id = manager->GetPromoPause();
                followed = data->promoPauseLaunched();
                break;
        }
    }
    selectedPromo = id;
    // A stored id with no row (or a row without an image) hides the slot rather than showing a
    // blank banner that opens nothing.
    const std::string sprite = config ? config->GetSpriteNameOfPromo(id) : std::string();
    const bool show = id != Promo::None && !followed && !sprite.empty();
    if (engine::Entity* panel = pnPromo.get()) {
        // Set only on a change, so a refresh with the same outcome does not touch the panel.
        if (panel->activeSelf() != show) panel->setActive(show);
    }
    if (show) {
        if (ui::Sprite* image = spPromoImage.get()) image->setSpriteName(sprite);
    }
}

void GUI_CrossPromotion::ShowPromo() {
    Manager_CrossPromotion* manager = Manager_CrossPromotion::instance();
    if (!manager) return;
    manager->LaunchPromo(selectedPromo);
    if (Data_CrossPromotion* data = manager->data()) {
        if (promoLocation == PromoLocation::PROMO_MENU) data->setPromoMenuLaunched(true);
        if (promoLocation == PromoLocation::PROMO_PAUSE) data->setPromoPauseLaunched(true);
    }
    // Marking the slot followed raises no event, so this call is what hides the panel.
    RefreshPromo();
}

void GUI_CrossPromotion::ShowMoreGames() {
    if (Manager_CrossPromotion* manager = Manager_CrossPromotion::instance()) manager->LaunchMoreGames();
}
