/*
 * Makes clips from interleaved samples, either handed over or computed by a callback; generate()
 * ends in the same constructor, so both ways meet the same asserts.
 */
#include "AudioClip.h"

#include <cassert>

namespace engine {

AudioClip::AudioClip(std::string name, int channels, int sampleRate, std::vector<float> samples)
    : name_(std::move(name)), channels_(channels), sampleRate_(sampleRate), samples_(std::move(samples)) {
    assert((channels_ == 1 || channels_ == 2) && "a clip has one or two channels");
    assert(sampleRate_ > 0);
    // Six samples in two channels make 3 frames; five would fail here. The checks read the members
    // because the samples parameter has been moved from.
    assert(samples_.size() % static_cast<std::size_t>(channels_) == 0 && "samples must be whole frames");
    frames_ = samples_.size() / static_cast<std::size_t>(channels_);
}

std::shared_ptr<const AudioClip> AudioClip::generate(std::string name, int channels, int sampleRate, std::size_t frames,
                                                     const std::function<float(std::size_t, int)>& value) {
    std::vector<float> samples(frames * static_cast<std::size_t>(channels));
    for (std::size_t f = 0; f < frames; ++f) {
        // Frame 3, channel 1 of a stereo clip lands at 3 × 2 + 1 = 7. The callback runs in that
        // storage order, so one that keeps state between calls works.
        for (int c = 0; c < channels; ++c) samples[f * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] = value(f, c);
    }
    return std::make_shared<const AudioClip>(std::move(name), channels, sampleRate, std::move(samples));
}

}  // namespace engine
