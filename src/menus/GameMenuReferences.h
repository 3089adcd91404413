#pragma once
// Hands three objects of the game scene to the rest of the game: the traffic manager object, the
// traffic spawner template and the tunnel reverb.

#include "platform/engine/AudioReverbFilter.h"
#include "platform/engine/Component.h"
#include "platform/engine/FieldCodec.h"

namespace engine {
class Entity;
}

class GameMenuReferences : public engine::Component {
public:
    static void describe(engine::ComponentType<GameMenuReferences>& type);  ///< the fields scene files may set
    engine::Ref<engine::Entity> itsManager;               ///< the traffic manager object; destroyed in modes without traffic
    engine::TemplateRef trafficSpawner;                   ///< instantiated under the player car in modes with traffic
    engine::Ref<engine::AudioReverbFilter> reverbFilter;  ///< enabled while the player is in a tunnel

    /// Registers with the pause-menu manager.
    void onCreate() override;
};
