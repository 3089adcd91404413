#pragma once
// The engine sound of a car and what the game reads of its engine: gear, rpm, idle and gear-up rpm.
//
// While enabled (and voiced) it plays the procedural engine sound (model/EngineSound.h) as a
// generated voice of the engine's mixer and feeds it the engine's rpm and load every frame. The
// player's car is heard the same everywhere (2D, `spatialBlend` 0); a traffic car's sound comes
// from the car (`spatialBlend` 1). Without a vehicle model the sound is silent.
//
// A voice of the mixer is a scarce thing (AudioMixer::kMaxVoices): whoever keeps many cars (the
// traffic spawner) voices only the few nearest the listener and unvoices the rest, which then
// hold no voice at all until voiced again.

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

    float volume = 0.6f;        ///< 0…1, of the engine sound
    float spatialBlend = 0.0f;  ///< 0: heard the same everywhere; 1: from the car, by distance
    float minDistance = 6.0f;   ///< m: full volume up to this distance (when spatial)
    float maxDistance = 150.0f; ///< m: silent beyond it (when spatial)

    /// Whether the car may hold a mixer voice for its engine sound (true unless someone with a
    /// voice budget says otherwise). Unvoiced, the sound stops and its voice is free at once.
    void setVoiced(bool voiced);
    bool isVoiced() const { return voiced_; }

    void onEnable() override;
    void onFrame() override;
    void onDisable() override;

private:
    void startSound();

    engine::Ref<VehicleController> controller_;
    bool voiced_ = true;
    engine::AudioEmitterSettings soundSettings_;
    engine::AudioEmitter sound_{soundSettings_};
};

}  // namespace vehicle
