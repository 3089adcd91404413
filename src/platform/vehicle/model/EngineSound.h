#pragma once
// A procedural engine sound: firing pulses at the engine's firing frequency with a few
// harmonics and some combustion noise, pitch from rpm, loudness and roughness from rpm and load.
// `fill` writes mono float samples (-1 … 1) and continues the waveform from the previous call,
// gliding to new rpm and load values, so consecutive buffers join without clicks.

#include <cstdint>
#include <span>

namespace vehicle {

struct EngineSoundSettings {
    int cylinders = 4;               ///< four-stroke: cylinders / 2 firings per revolution
    float volume = 0.5f;             ///< amplitude at full load and the reference rpm
    float idleVolume = 0.3f;         ///< share of `volume` at idle without load
    float referenceRpm = 6500.0f;    ///< rpm at which the rpm part of the loudness is full
    float noise = 0.12f;             ///< combustion noise, share of the amplitude (0 = pure tone)
    float glideTime = 0.03f;         ///< s for rpm and load changes to take effect
};

class EngineSound {
public:
    explicit EngineSound(EngineSoundSettings settings = {}) : settings_(settings) {}

    /// Fills `out` at `sampleRate` (Hz) for an engine at `rpm` with `load` 0 … 1.
    void fill(std::span<float> out, int sampleRate, float rpm, float load);

    /// Firing frequency (Hz) the sound has reached.
    float frequency() const;
    /// Position in the current cycle of four firings, 0 … 1.
    double phase() const { return phase_; }
    const EngineSoundSettings& settings() const { return settings_; }

private:
    EngineSoundSettings settings_;
    double phase_ = 0.0;
    float rpm_ = -1.0f;  // < 0 until the first fill: starts at the asked rpm
    float load_ = 0.0f;
    std::uint32_t noiseState_ = 0x9e3779b9u;
    float noiseLow_ = 0.0f;
};

}  // namespace vehicle
