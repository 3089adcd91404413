#pragma once
// The reverb switch: while an enabled filter exists, the whole mix goes through the mixer's
// reverb, with the settings of the most recently enabled filter. The game enables it in tunnels.
//
//   {"type": "AudioReverbFilter", "fields": {"enabled": false, "roomSize": 0.8}}

#include "Component.h"
#include "Entity.h"
#include "Reverb.h"

namespace engine {

class AudioReverbFilter final : public Component, public ReverbSettings {
public:
    static void describe(ComponentType<AudioReverbFilter>& type);  ///< the fields scene files may set
    void onEnable() override;
    void onDisable() override;
};

}  // namespace engine
