/*
 * Synthesises the waveform sample by sample from a fixed set of sine harmonics plus filtered
 * noise, both driven by one phase counter. Each sample first glides the stored rpm and load
 * towards the asked values, then advances the phase, so pitch, loudness and roughness change
 * smoothly. Phase, glide and noise state persist between calls, so one object serves one
 * continuous stream.
 */
#include "platform/vehicle/model/EngineSound.h"

#include <algorithm>
#include <cmath>

namespace vehicle {

namespace {
constexpr double kTwoPi = 6.283185307179586;
// Harmonics of a cycle of four firings (two revolutions of a four-cylinder); the firing frequency
// is the 4th, the lower ones give the uneven, throbbing part.
constexpr float kCycleHarmonics[] = {0.10f, 0.18f, 0.10f, 1.00f, 0.12f, 0.20f, 0.05f, 0.45f, 0.04f, 0.12f};
}  // namespace

float EngineSound::frequency() const {
    return std::max(rpm_, 0.0f) / 60.0f * static_cast<float>(settings_.cylinders) / 2.0f;
}

void EngineSound::fill(std::span<float> out, int sampleRate, float rpm, float load) {
    if (out.empty() || sampleRate <= 0) return;
    rpm = std::max(rpm, 0.0f);
    load = std::clamp(load, 0.0f, 1.0f);
    if (rpm_ < 0.0f) {
        rpm_ = rpm;
        load_ = load;
    }
    const double dt = 1.0 / static_cast<double>(sampleRate);
    const float glide = settings_.glideTime > 0.0f
                            ? 1.0f - std::exp(-static_cast<float>(dt) / settings_.glideTime)
                            : 1.0f;
    float norm = 0.0f;
    for (const float a : kCycleHarmonics) norm += a;

    for (float& sample : out) {
        rpm_ += (rpm - rpm_) * glide;
        load_ += (load - load_) * glide;
        // At 3000 rpm four cylinders fire 50 * 4 / 2 = 100 times a second, which makes 25 cycles
        // of four firings.
        const double cycleHz = (rpm_ / 60.0) * std::max(settings_.cylinders, 1) / 2.0 / 4.0;
        phase_ += cycleHz * dt;
        // Each harmonic is a whole multiple of the cycle, so dropping whole turns leaves no jump
        // in the wave.
        phase_ -= std::floor(phase_);

        double tone = 0.0;
        const int count = static_cast<int>(std::size(kCycleHarmonics));
        for (int k = 0; k < count; ++k) {
            tone += kCycleHarmonics[k] * std::sin(kTwoPi * (k + 1) * phase_);
        }
        // The weights sum to 2.36; dividing by that bounds the tone to -1 … 1.
        tone /= norm;

        // Combustion noise: low-passed white noise, loudest at each firing.
        noiseState_ = noiseState_ * 1664525u + 1013904223u;
        const float white = static_cast<float>(noiseState_ >> 8) / 8388608.0f - 1.0f;
        noiseLow_ += (white - noiseLow_) * 0.35f;
        const double firingPhase = phase_ * 4.0 - std::floor(phase_ * 4.0);
        // Decays from 1 at a firing to about 0.0025 just before the next.
        const float pulse = static_cast<float>(std::exp(-6.0 * firingPhase));
        const float rough = settings_.noise * (0.4f + 0.6f * load_);

        const float rpmShare = std::clamp(rpm_ / std::max(settings_.referenceRpm, 1.0f), 0.0f, 1.0f);
        const float loudness = settings_.volume *
                               (settings_.idleVolume + (1.0f - settings_.idleVolume) * (0.55f * load_ + 0.45f * rpmShare));
        const float value = static_cast<float>(tone) * (1.0f - rough) + noiseLow_ * pulse * rough;
        sample = std::clamp(value * loudness, -1.0f, 1.0f);
    }
}

}  // namespace vehicle
