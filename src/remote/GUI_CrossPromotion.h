#pragma once
// A promotion slot in the main or the pause menu: shows the image of the slot's stored promotion
// while the player has not followed it, and hides the slot panel otherwise (no promotion, a
// followed one, an id without a row).

#include "platform/engine/Component.h"
#include "platform/engine/EnumNames.h"
#include "platform/engine/Object.h"
#include "remote/Config_CrossPromotion.h"

namespace ui {
class Sprite;
}

class GUI_CrossPromotion : public engine::Component {
public:
    enum class PromoLocation { PROMO_MENU = 0, PROMO_PAUSE = 1 };

    PromoLocation promoLocation = PromoLocation::PROMO_MENU;
    Config_CrossPromotion::Promo selectedPromo = Config_CrossPromotion::Promo::None;
    engine::Ref<engine::Entity> pnPromo;
    engine::Ref<ui::Sprite> spPromoImage;

    void onStart() override;
    void onDestroy() override;
    void RefreshPromo();
    /// Opens the shown promotion and hides the slot for good (until the id changes).
    void ShowPromo();
    void ShowMoreGames();

    static void describe(engine::ComponentType<GUI_CrossPromotion>& type);

private:
    int subscription_ = 0;
};

DRIVESIM_ENUM_NAMES(GUI_CrossPromotion::PromoLocation, PROMO_MENU, PROMO_PAUSE);
