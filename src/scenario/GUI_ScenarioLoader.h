#pragma once

#include "platform/engine/Component.h"

namespace engine {
class Entity;
}

/// The screen with the wait panel shown when the player outruns a zone load.
class GUI_ScenarioLoader : public engine::Component {
public:
    static void describe(engine::ComponentType<GUI_ScenarioLoader>& type);  ///< the fields scene files may set
    engine::Ref<engine::Entity> pnWaitZoneLoad;  ///< the wait panel

    /// Registers with the scenario loader.
    void onCreate() override;
    /// Shows the panel and stops game time, or hides it and lets time run at normal speed (unless
    /// the game is in its pause menu).
    void SetActiveWaitPanel(bool active);
};
