#pragma once

#include "platform/engine/Component.h"

namespace engine {
class Transform;
}

/// Zone information: where a car that must be rescued in this zone is put.
class InfoZone : public engine::Component {
public:
    engine::Ref<engine::Transform> spawnPoint;

    /// Takes the spawn point (the active object tagged "SpawnPoint" of this zone's own scene; when
    /// the scene has none, one of another loaded scene) and registers as the scenario loader's
    /// last zone information.
    void onStart() override;
};
