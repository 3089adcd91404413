#pragma once
// Clips and mixing helpers shared by the audio tests.

#include <cmath>
#include <vector>

#include "platform/engine/AudioClip.h"
#include "platform/engine/AudioMixer.h"

namespace audiotest {

constexpr double kPi = 3.14159265358979323846;

/// A constant value: the output shows each ear's gain directly.
inline engine::AudioClipPtr level(float value, double seconds = 1.0, int rate = 48000) {
    return engine::AudioClip::generate("Level", 1, rate, static_cast<std::size_t>(seconds * rate),
                                       [value](std::size_t, int) { return value; });
}

inline engine::AudioClipPtr sine(double hz, double seconds, int rate, float amplitude = 0.8f) {
    return engine::AudioClip::generate("Sine", 1, rate, static_cast<std::size_t>(seconds * rate), [=](std::size_t f, int) {
        return amplitude * static_cast<float>(std::sin(2.0 * kPi * hz * static_cast<double>(f) / rate));
    });
}

/// Sample i holds (i + 1) / frames: every place in the clip has its own value.
inline engine::AudioClipPtr ramp(std::size_t frames, int rate = 48000) {
    return engine::AudioClip::generate("Ramp", 1, rate, frames, [frames](std::size_t f, int) {
        return static_cast<float>(f + 1) / static_cast<float>(frames);
    });
}

/// One full-scale sample, then silence.
inline engine::AudioClipPtr click(int rate = 48000) {
    return engine::AudioClip::generate("Click", 1, rate, 64, [](std::size_t f, int) { return f == 0 ? 1.0f : 0.0f; });
}

/// `frames` stereo frames of the mix, interleaved.
inline std::vector<float> mixFrames(engine::AudioMixer& mixer, int frames, int rate = 48000) {
    std::vector<float> out(static_cast<std::size_t>(frames) * 2, -9.0f);
    mixer.mix(out.data(), frames, 2, rate);
    return out;
}

/// Sum of squares of both channels over frames [from, to).
inline double energy(const std::vector<float>& stereo, std::size_t from, std::size_t to) {
    double sum = 0.0;
    for (std::size_t f = from; f < to && 2 * f + 1 < stereo.size(); ++f) {
        sum += stereo[2 * f] * stereo[2 * f] + stereo[2 * f + 1] * stereo[2 * f + 1];
    }
    return sum;
}

}  // namespace audiotest
