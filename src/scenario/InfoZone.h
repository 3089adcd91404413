#pragma once

#include "platform/engine/Component.h"

namespace engine {
class Transform;
}

/// Zone information: where a car that must be rescued in this zone is put.
class InfoZone : public engine::Component {
public:
    engine::Ref<engine::Transform> spawnPoint;

    /// Takes the spawn point (an active object tagged "SpawnPoint" in the loaded scenes) and
    /// registers as the scenario loader's last zone information.
    void onStart() override;
};
