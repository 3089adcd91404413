#include "Reverb.h"

#include <algorithm>

namespace engine {

namespace {
// Delays in samples at 44.1 kHz (Freeverb's tuning, every other comb); the right channel adds a
// spread of 23 samples.
constexpr int kCombDelays[] = {1116, 1277, 1422, 1557};
constexpr int kAllpassDelays[] = {556, 341};
constexpr int kStereoSpread = 23;
constexpr float kAllpassFeedback = 0.5f;
// The combs' input gain: the sum of four combs at full feedback stays well inside −1…1.
constexpr float kInputGain = 0.03f;
// Wet level 1 is as loud as Freeverb's wet 1.
constexpr float kWetScale = 3.0f;
}  // namespace

void Reverb::prepare(int sampleRate) {
    sampleRate_ = sampleRate;
    const double scale = sampleRate / 44100.0;
    for (int ch = 0; ch < 2; ++ch) {
        const int spread = ch == 0 ? 0 : kStereoSpread;
        for (int i = 0; i < kCombs; ++i) {
            combs_[ch][i].line.assign(static_cast<std::size_t>(std::max(1.0, (kCombDelays[i] + spread) * scale)), 0.0f);
        }
        for (int i = 0; i < kAllpasses; ++i) {
            allpasses_[ch][i].line.assign(static_cast<std::size_t>(std::max(1.0, (kAllpassDelays[i] + spread) * scale)), 0.0f);
        }
    }
    clear();
}

void Reverb::clear() {
    for (auto& channel : combs_) {
        for (Comb& c : channel) {
            std::fill(c.line.begin(), c.line.end(), 0.0f);
            c.at = 0;
            c.low = 0.0f;
        }
    }
    for (auto& channel : allpasses_) {
        for (Allpass& a : channel) {
            std::fill(a.line.begin(), a.line.end(), 0.0f);
            a.at = 0;
        }
    }
}

void Reverb::process(const float* left, const float* right, float* outLeft, float* outRight, std::size_t frames,
                     const ReverbSettings& settings, float wet) {
    if (sampleRate_ <= 0) return;
    const float feedback = 0.7f + 0.28f * std::clamp(settings.roomSize, 0.0f, 1.0f);
    const float damp = 0.4f * std::clamp(settings.damping, 0.0f, 1.0f);
    const float gain = wet * kWetScale * std::clamp(settings.wetLevel, 0.0f, 1.0f);
    float* out[2] = {outLeft, outRight};
    constexpr std::size_t kChunk = 256;
    float input[kChunk];
    float sum[kChunk];
    for (std::size_t from = 0; from < frames; from += kChunk) {
        const std::size_t count = std::min(kChunk, frames - from);
        // Both channels feed the same mono input to the network, as Freeverb does.
        for (std::size_t n = 0; n < count; ++n) input[n] = (left[from + n] + right[from + n]) * kInputGain;
        for (int ch = 0; ch < 2; ++ch) {
            std::fill_n(sum, count, 0.0f);
            // One filter at a time over the chunk keeps each one's state in registers.
            for (Comb& c : combs_[ch]) {
                float* line = c.line.data();
                const std::size_t size = c.line.size();
                std::size_t at = c.at;
                float low = c.low;
                for (std::size_t n = 0; n < count; ++n) {
                    const float delayed = line[at];
                    low = delayed * (1.0f - damp) + low * damp;
                    line[at] = input[n] + low * feedback;
                    if (++at == size) at = 0;
                    sum[n] += delayed;
                }
                c.at = at;
                c.low = low;
            }
            for (Allpass& a : allpasses_[ch]) {
                float* line = a.line.data();
                const std::size_t size = a.line.size();
                std::size_t at = a.at;
                for (std::size_t n = 0; n < count; ++n) {
                    const float delayed = line[at];
                    line[at] = sum[n] + delayed * kAllpassFeedback;
                    if (++at == size) at = 0;
                    sum[n] = delayed - sum[n];
                }
                a.at = at;
            }
            for (std::size_t n = 0; n < count; ++n) out[ch][from + n] += sum[n] * gain;
        }
    }
}

}  // namespace engine
