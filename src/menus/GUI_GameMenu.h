#pragma once
// The pause screen of the game scene: the pause panel and the settings widgets on it.

#include "platform/engine/Component.h"
#include "platform/ui/Panel.h"

class GUI_GameMenu : public engine::Component {
public:
    engine::Ref<ui::Panel> pnPause;  ///< the pause panel; hidden while a full-screen ad is up
};
