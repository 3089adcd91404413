#pragma once
// A button of the promotion slot or pop-up: its click runs the action chosen in the scene on the
// slot, the activator or the pop-up's contents found on its parents.

#include "platform/engine/Component.h"
#include "platform/engine/EnumNames.h"
#include "platform/ui/PointerHandlers.h"

class CrossPromotionButton : public engine::Component, public ui::ClickHandler {
public:
    enum class Action { SHOW_PROMO = 0, SHOW_MORE_GAMES = 1, OPEN_POPUP_LINK = 2, CLOSE_POPUP = 3 };
    Action action = Action::SHOW_PROMO;

    void onClick() override;
    static void describe(engine::ComponentType<CrossPromotionButton>& type);
};

DRIVESIM_ENUM_NAMES(CrossPromotionButton::Action, SHOW_PROMO, SHOW_MORE_GAMES, OPEN_POPUP_LINK, CLOSE_POPUP);
