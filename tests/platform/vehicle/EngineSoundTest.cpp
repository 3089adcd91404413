/*
 * Renders engine sound into buffers and judges it by measurement instead of stored samples. The
 * tests get their samples through render, and pitchOf and rms reduce them to a frequency or a
 * loudness. An EngineSound carries its state from one buffer to the next, so tests that need a
 * settled tone render a first buffer and throw it away.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/vehicle/model/EngineSound.h"

namespace vehicle {
namespace {

constexpr int kRate = 48000;

std::vector<float> render(EngineSound& sound, std::size_t count, float rpm, float load) {
    std::vector<float> out(count);
    sound.fill(out, kRate, rpm, load);
    return out;
}

/// Strongest frequency (Hz) between 20 and 1000 Hz, in 2 Hz steps (Goertzel).
float pitchOf(const std::vector<float>& s) {
    float best = 0.0f;
    double bestPower = -1.0;
    for (float f = 20.0f; f <= 1000.0f; f += 2.0f) {
        const double coeff = 2.0 * std::cos(2.0 * 3.141592653589793 * f / kRate);
        double a = 0.0;
        double b = 0.0;
        for (const float v : s) {
            // Only the last two values of the recurrence are kept; the power at f follows from
            // them after the loop.
            const double c = v + coeff * a - b;
            b = a;
            a = c;
        }
        const double power = a * a + b * b - coeff * a * b;
        // Starting from -1 means the first frequency is always taken, so silence reports 20 Hz. On
        // a tie the lower frequency stays.
        if (power > bestPower) {
            bestPower = power;
            best = f;
        }
    }
    return best;
}

// Needs at least one sample: an empty buffer would divide zero by zero.
float rms(const std::vector<float>& s) {
    double sum = 0.0;
    for (const float v : s) sum += static_cast<double>(v) * v;
    return static_cast<float>(std::sqrt(sum / static_cast<double>(s.size())));
}

TEST(EngineSound, ContinuesThePhaseAcrossBuffers) {
    EngineSound whole;
    EngineSound split;
    const std::vector<float> one = render(whole, 960, 3000.0f, 0.5f);
    // An uneven split, 333 and then 627 samples, puts the seam at no round place in the 960.
    std::vector<float> parts = render(split, 333, 3000.0f, 0.5f);
    const std::vector<float> rest = render(split, 960 - 333, 3000.0f, 0.5f);
    parts.insert(parts.end(), rest.begin(), rest.end());
    ASSERT_EQ(parts.size(), one.size());
    for (std::size_t i = 0; i < one.size(); ++i) ASSERT_FLOAT_EQ(parts[i], one[i]) << "sample " << i;
}

TEST(EngineSound, GlidesToANewRpmWithoutAJump) {
    EngineSound sound;
    const std::vector<float> low = render(sound, 4800, 1000.0f, 0.2f);
    const std::vector<float> high = render(sound, 4800, 6000.0f, 1.0f);
    float largestStep = 0.0f;
    // The steepest step within the steady low tone sets the scale for what counts as a jump at the
    // seam.
    for (std::size_t i = 1; i < low.size(); ++i) largestStep = std::max(largestStep, std::abs(low[i] - low[i - 1]));
    // The first samples of the new buffer follow on from the old one like any other sample.
    EXPECT_LT(std::abs(high[0] - low.back()), largestStep * 3.0f + 0.02f);
}

TEST(EngineSound, PitchFollowsRpmAndLoudnessFollowsLoad) {
    EngineSoundSettings pure;
    // Noise is switched off so that the strongest frequency found is the engine's tone.
    pure.noise = 0.0f;
    float lastPitch = 0.0f;
    for (const float rpm : {900.0f, 2000.0f, 4000.0f, 6000.0f}) {
        EngineSound sound(pure);
        render(sound, 4800, rpm, 0.5f);  // past the glide
        const float pitch = pitchOf(render(sound, 9600, rpm, 0.5f));
        // At 900 rpm this expects 900 / 60 * 2 = 30 Hz within 1.5 Hz, at 6000 rpm 200 Hz within 10
        // Hz.
        EXPECT_NEAR(pitch, rpm / 60.0f * 2.0f, rpm / 60.0f * 2.0f * 0.05f) << rpm;  // four cylinders: 2 firings per turn
        EXPECT_GT(pitch, lastPitch);
        lastPitch = pitch;
    }
    EngineSound idle;
    EngineSound loaded;
    render(idle, 4800, 3000.0f, 0.0f);
    render(loaded, 4800, 3000.0f, 1.0f);
    EXPECT_GT(rms(render(loaded, 4800, 3000.0f, 1.0f)), rms(render(idle, 4800, 3000.0f, 0.0f)) * 1.5f);
}

TEST(EngineSound, StaysWithinFullScale) {
    EngineSoundSettings loud;
    // Turned up well past normal so that the output has to be limited to pass.
    loud.volume = 3.0f;
    EngineSound sound(loud);
    for (const float v : render(sound, 4800, 7000.0f, 1.0f)) {
        EXPECT_LE(v, 1.0f);
        EXPECT_GE(v, -1.0f);
    }
}

}  // namespace
}  // namespace vehicle
