/*
 * Routes a click to the component that carries out the action set in the scene. The target is
 * looked up through the button's parents on each click, so the button holds no references, and a
 * click without a matching component does nothing.
 */
#include "remote/CrossPromotionButton.h"

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Entity.h"
#include "remote/CrossPromoActivator.h"
#include "remote/CrossPromoContents.h"
#include "remote/GUI_CrossPromotion.h"

void CrossPromotionButton::describe(engine::ComponentType<CrossPromotionButton>& type) {
    type.field("action", &CrossPromotionButton::action);
}

void CrossPromotionButton::onClick() {
    // There is no default case, so a new Action value does nothing until it gets its own case.
    switch (action) {
        case Action::SHOW_PROMO:
            if (auto* slot = entity().getComponentInParent<GUI_CrossPromotion>()) slot->ShowPromo();
            break;
        case Action::SHOW_MORE_GAMES:
            if (auto* slot = entity().getComponentInParent<GUI_CrossPromotion>()) slot->ShowMoreGames();
            break;
        case Action::OPEN_POPUP_LINK:
            if (auto* contents = entity().getComponentInParent<CrossPromoContents>()) contents->ClickButton();
            break;
        case Action::CLOSE_POPUP:
            if (auto* activator = entity().getComponentInParent<CrossPromoActivator>()) activator->CloseCrossPromo();
            break;
    }
}
