#pragma once
// An invisible volume that asks the scenario loader to load or unload a zone or sub-zone when the
// player car enters (or, for a sub-zone unload, leaves) it. Lives on the "ZoneTrigger" layer,
// which only the player car touches.

#include "platform/engine/Component.h"
#include "platform/engine/FieldCodec.h"

class ZoneTrigger : public engine::Component {
public:
    static void describe(engine::ComponentType<ZoneTrigger>& type);  ///< the fields scene files may set
    enum class ZoneTriggerMode { None = 0, Load = 1, Unload = 2, LoadingWait = 3 };

    std::string scene;          ///< the scene's name, for people reading the file; not read at run time
    int sceneIndex = -1;        ///< build index of the zone or sub-zone this trigger acts on
    bool isSubzone = false;     ///< a sub-zone: untracked load, unloaded on leaving
    ZoneTriggerMode triggerMode = ZoneTriggerMode::None;

    void onCreate() override;
    void onTriggerEnter(engine::Component& other) override;
    void onTriggerExit(engine::Component& other) override;
};

DRIVESIM_ENUM_NAMES(ZoneTrigger::ZoneTriggerMode, None, Load, Unload, LoadingWait);
