#pragma once
// The engine sound of a car and what the game reads of its engine: gear, rpm, idle and gear-up rpm.
//
// While enabled it plays the procedural engine sound (model/EngineSound.h) as a generated voice of
// the engine's mixer, heard the same everywhere (2D), and feeds it the engine's rpm and load every
// frame. Without a vehicle model the sound is silent.

#include "platform/engine/AudioEmitter.h"
#include "platform/engine/Component.h"

namespace vehicle {

class VehicleController;

class VehicleAudio : public engine::Component {
public:
    static void describe(engine::ComponentType<VehicleAudio>& type);  ///< the fields scene files may set
    /// −1 reverse, 0 neutral, 1 … n.
    int gear() const;
    float engineRpm() const;
    float idleRpm() const;
    float gearUpRpm() const;
    /// True while the engine sound plays.
    bool isSounding() const { return sound_.isPlaying(); }

    float volume = 0.6f;  ///< 0…1, of the engine sound

    void onEnable() override;
    void onFrame() override;
    void onDisable() override;

private:
    engine::Ref<VehicleController> controller_;
    engine::AudioEmitterSettings soundSettings_;
    engine::AudioEmitter sound_{soundSettings_};
};

}  // namespace vehicle
