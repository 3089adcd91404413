#pragma once
// The engine sound of a car and what the game reads of its engine: gear, rpm, idle and gear-up rpm.

#include <span>

#include "platform/engine/Component.h"
#include "platform/vehicle/model/EngineSound.h"

namespace vehicle {

class VehicleController;

class VehicleAudio : public engine::Component {
public:
    /// −1 reverse, 0 neutral, 1 … n.
    int gear() const;
    float engineRpm() const;
    float idleRpm() const;
    float gearUpRpm() const;
    /// Fills mono samples of the engine sound at `sampleRate` (the front end's mixer calls it);
    /// the phase continues between calls.
    void fillEngineSound(std::span<float> samples, int sampleRate);

    float volume = 0.6f;  ///< 0…1

    void onEnable() override;

private:
    engine::Ref<VehicleController> controller_;
    EngineSound sound_;
};

}  // namespace vehicle
