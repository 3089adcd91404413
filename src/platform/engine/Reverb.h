#pragma once
// The mixer's reverb: a small Schroeder/Freeverb network of our own — per channel four
// low-passed feedback combs in parallel, then two allpasses in series; the right channel's delays
// are a little longer than the left's, which makes the tail wide.
//
// Audio thread only. `prepare` sizes the delay lines for a sample rate (it allocates); `process`
// does not allocate.

#include <cstddef>
#include <vector>

namespace engine {

struct ReverbSettings {
    float roomSize = 0.7f;  ///< 0…1: longer tails as it grows (comb feedback 0.70…0.98)
    float damping = 0.4f;   ///< 0…1: how fast the tail loses its highs
    float wetLevel = 0.35f; ///< 0…1: loudness of the reverberated sound added to the dry one
    bool operator==(const ReverbSettings&) const = default;
};

class Reverb {
public:
    /// Sizes the delay lines for `sampleRate` (Hz) and clears them.
    void prepare(int sampleRate);
    int sampleRate() const { return sampleRate_; }
    /// Silences the tail.
    void clear();
    /// Adds the reverberated `left`/`right` input to `outLeft`/`outRight`, scaled by `wet`
    /// (on top of the settings' wet level), for `frames` frames.
    void process(const float* left, const float* right, float* outLeft, float* outRight, std::size_t frames,
                 const ReverbSettings& settings, float wet);

private:
    struct Comb {
        std::vector<float> line;
        std::size_t at = 0;
        float low = 0.0f;  ///< the damping low-pass's state
    };
    struct Allpass {
        std::vector<float> line;
        std::size_t at = 0;
    };
    static constexpr int kCombs = 4;
    static constexpr int kAllpasses = 2;
    Comb combs_[2][kCombs];
    Allpass allpasses_[2][kAllpasses];
    int sampleRate_ = 0;
};

}  // namespace engine
