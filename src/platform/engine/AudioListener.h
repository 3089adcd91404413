#pragma once
// Where sounds are heard from: its entity's position and facing. Without an enabled one, the
// main camera hears.

#include "Component.h"
#include "Entity.h"

namespace engine {

class AudioListener final : public Component {
public:
    void onEnable() override;
    void onDisable() override;
};

}  // namespace engine
