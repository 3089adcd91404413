#pragma once
// Audio clips: PCM samples in memory, read from content (WavFile.h) or made in code.
//
// A clip is shared through AudioClipPtr and is read-only once made: sources, one-shots and the
// mixer's audio thread all read the same samples. Clips named by path in scene files are read
// once per run and shared (Audio::clip).

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class AudioClip {
public:
    /// `samples` holds `channels` (1 or 2) interleaved values per frame, each −1…1, at
    /// `sampleRate` frames per second (> 0). Asserts on a size that is not whole frames.
    AudioClip(std::string name, int channels, int sampleRate, std::vector<float> samples);

    /// Makes a clip from code: `value(frame, channel)` gives each sample (−1…1).
    static std::shared_ptr<const AudioClip> generate(std::string name, int channels, int sampleRate, std::size_t frames,
                                                     const std::function<float(std::size_t frame, int channel)>& value);

    const std::string& name() const { return name_; }
    int channels() const { return channels_; }
    int sampleRate() const { return sampleRate_; }
    std::size_t frames() const { return frames_; }
    /// Seconds at the clip's own rate.
    double length() const { return static_cast<double>(frames_) / sampleRate_; }
    /// Interleaved samples, `frames() × channels()` of them.
    const std::vector<float>& samples() const { return samples_; }
    float sample(std::size_t frame, int channel) const { return samples_[frame * static_cast<std::size_t>(channels_) + static_cast<std::size_t>(channel)]; }

private:
    std::string name_;
    int channels_;
    int sampleRate_;
    std::size_t frames_;
    std::vector<float> samples_;
};

using AudioClipPtr = std::shared_ptr<const AudioClip>;

}  // namespace engine
