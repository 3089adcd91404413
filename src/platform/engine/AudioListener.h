#pragma once
// Where sounds are heard from: its entity's position and facing. Without an enabled one, the
// main camera hears.

#include "Component.h"
#include "Entity.h"

namespace engine {

class AudioListener final : public Component {
public:
    static void describe(ComponentType<AudioListener>& type);  ///< the fields scene files may set
    void onEnable() override;
    void onDisable() override;
};

}  // namespace engine
