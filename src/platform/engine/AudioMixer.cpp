/*
 * Keeps a fixed set of voice slots on the main thread and renders snapshots of them on the audio
 * thread. Calls such as play, stop and setGains change only the main thread's voices; the device
 * hears of them once publish has copied the slots and swapped the copy in. mix takes the newest
 * copy, matches each slot to its own playing state by serial, and sums the voices block by block.
 * The two sides count separately, head in seconds and frame in clip frames, and neither corrects
 * the other.
 */
#include "AudioMixer.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
constexpr double kReverbFadeSeconds = 0.05;
// Keeps the step through a clip above zero, as mixVoice divides by it.
constexpr float kMinPitch = 0.01f;
}  // namespace

AudioMixer::AudioMixer() {
    // One entry per voice is enough, since play leaves a voice either a clip or a generator;
    // publish then never has to grow the list.
    for (Snapshot& s : snapshots_) s.keep.reserve(kMaxVoices);
}

AudioMixer::~AudioMixer() = default;

// ----- main thread -----

AudioMixer::Voice* AudioMixer::find(VoiceId id) {
    if (!id || id.slot >= static_cast<std::uint32_t>(kMaxVoices)) return nullptr;
    Voice& v = voices_[id.slot];
    // A slot is reused, so the generation must match too: an old id finds nothing once another
    // sound has the slot.
    return (v.inUse && v.generation == id.generation) ? &v : nullptr;
}

const AudioMixer::Voice* AudioMixer::find(VoiceId id) const { return const_cast<AudioMixer*>(this)->find(id); }

VoiceId AudioMixer::play(VoiceDesc desc) {
    if (!desc.clip && !desc.generator) return {};
    for (std::uint32_t slot = 0; slot < static_cast<std::uint32_t>(kMaxVoices); ++slot) {
        Voice& v = voices_[slot];
        if (v.inUse) continue;
        // Zero means no voice, so the count wraps from 4294967295 to 1. It is read before the
        // reset below, which would lose it.
        const std::uint32_t generation = v.generation + 1 == 0 ? 1 : v.generation + 1;
        v = Voice{};
        v.desc = std::move(desc);
        // With both given the generator wins.
        if (v.desc.generator) v.desc.clip.reset();
        v.desc.pitch = std::max(v.desc.pitch, kMinPitch);
        v.serial = nextSerial_++;
        v.generation = generation;
        v.inUse = true;
        return VoiceId{slot, generation};
    }
    return {};
}

void AudioMixer::stop(VoiceId id) {
    if (Voice* v = find(id)) {
        // The generation stays in the slot, so the next play there can count on from it and
        // outdate this id.
        v->inUse = false;
        v->desc = VoiceDesc{};  // the snapshots keep what the device may still read
    }
}

void AudioMixer::stopAll() {
    for (Voice& v : voices_) {
        v.inUse = false;
        v.desc = VoiceDesc{};
    }
}

bool AudioMixer::isPlaying(VoiceId id) const {
    const Voice* v = find(id);
    // An ended one-shot still holds its slot during its tail, yet reads as stopped here.
    return v && !v->ended;
}

double AudioMixer::position(VoiceId id) const {
    const Voice* v = find(id);
    return v && !v->ended ? v->head : 0.0;
}

void AudioMixer::setGains(VoiceId id, float left, float right) {
    if (Voice* v = find(id)) {
        v->desc.gainLeft = std::max(left, 0.0f);
        v->desc.gainRight = std::max(right, 0.0f);
    }
}

void AudioMixer::setPitch(VoiceId id, float pitch) {
    if (Voice* v = find(id)) v->desc.pitch = std::max(pitch, kMinPitch);
}

void AudioMixer::setLoop(VoiceId id, bool loop) {
    if (Voice* v = find(id)) v->desc.loop = loop;
}

void AudioMixer::setParams(VoiceId id, const GeneratorParams& params) {
    if (Voice* v = find(id)) v->params = params;
}

void AudioMixer::setReverb(bool on, const ReverbSettings& settings) {
    reverb_ = on;
    reverbSettings_ = settings;
}

int AudioMixer::voiceCount() const {
    return static_cast<int>(std::count_if(voices_.begin(), voices_.end(), [](const Voice& v) { return v.inUse && !v.ended; }));
}

void AudioMixer::update(double seconds) {
    seconds = std::max(seconds, 0.0);
    for (Voice& v : voices_) {
        if (!v.inUse) continue;
        // The time passed in belongs to the frame before the voice began, so its first update
        // leaves the head at 0.
        if (v.fresh) {
            v.fresh = false;
            continue;
        }
        if (paused_) continue;
        // The slot stays taken until the tail is over, about 15 updates at 60 per second, and play
        // cannot use it before then. A pause holds the tail as well.
        if (v.ended) {
            v.tail += seconds;
            if (v.tail >= kTailSeconds) stop(VoiceId{static_cast<std::uint32_t>(&v - voices_.data()), v.generation});
            continue;
        }
        if (!v.desc.clip) continue;  // generators have no end
        const double length = v.desc.clip->length();
        // The head counts clip seconds: at pitch 2, a frame of 1/60 s moves it by 1/30 s.
        v.head += seconds * v.desc.pitch;
        // A nanosecond's grace keeps sums of frame times (30 × 1/60) from missing the end by a rounding.
        if (v.head + 1e-9 < length) continue;
        // fmod keeps the overshoot, so a 2 s loop at 2.01 goes on from 0.01. An empty clip ends
        // even when looping, as fmod by 0 gives no number.
        if (v.desc.loop && length > 0.0) {
            v.head = std::fmod(v.head, length);
        } else {
            v.ended = true;
            v.head = length;
        }
    }
    // Comes last, so the snapshot carries this frame's ends and released slots.
    if (mixed_) publish();
}

void AudioMixer::setMixed(bool mixed) {
    if (mixed && !mixed_) {
        mixed_ = true;
        publish();
    }
    mixed_ = mixed;
}

// Fills the back snapshot and trades it for the middle one. From back 0 and middle 1, the exchange
// stores 4 (index 0 with kFresh) and returns 1, the next back. If the device has not taken that
// snapshot by the next publish, it comes back unheard and is refilled, so only the newest counts.
void AudioMixer::publish() {
    Snapshot& s = snapshots_[static_cast<std::size_t>(back_)];
    s.keep.clear();  // releases, on this thread, what the device no longer reads
    s.used = 0;
    for (int i = 0; i < kMaxVoices; ++i) {
        const Voice& v = voices_[static_cast<std::size_t>(i)];
        Published& p = s.voices[static_cast<std::size_t>(i)];
        if (!v.inUse) {
            // Serial 0 makes mix forget what the slot was playing.
            p = Published{};
            continue;
        }
        p.serial = v.serial;
        // Plain pointers, valid as long as `keep` below holds their owners.
        p.clip = v.desc.clip.get();
        p.generator = v.desc.generator.get();
        p.gainLeft = v.desc.gainLeft;
        p.gainRight = v.desc.gainRight;
        p.pitch = v.desc.pitch;
        p.loop = v.desc.loop;
        p.params = v.params;
        if (v.desc.clip) s.keep.push_back(v.desc.clip);
        if (v.desc.generator) s.keep.push_back(v.desc.generator);
        // Ends as the highest taken slot plus one: slots 0 and 5 give 6, with empty ones possible
        // in between.
        s.used = i + 1;
    }
    s.paused = paused_;
    s.reverb = reverb_;
    s.reverbSettings = reverbSettings_;
    // The release half makes the filled snapshot visible to the audio thread; the acquire half
    // ensures that thread has finished with the one received before it is refilled.
    back_ = middle_.exchange(back_ | kFresh, std::memory_order_acq_rel) & ~kFresh;
}

// ----- audio thread -----

void AudioMixer::prepare(int sampleRate) {
    if (sampleRate <= 0 || sampleRate == sampleRate_) return;
    sampleRate_ = sampleRate;
    reverbDsp_.prepare(sampleRate);
    wet_ = 0.0f;
}

// Adds one voice to left_ and right_ for a block. The gains run in a straight line from where the
// last block left them to the published values, so a change from 0 to 1 over 256 frames rises by
// 1/256 a frame and makes no click.
void AudioMixer::mixVoice(const Published& voice, Playing& state, int frames) {
    const float startLeft = state.gainLeft;
    const float startRight = state.gainRight;
    const float stepLeft = (voice.gainLeft - startLeft) / static_cast<float>(frames);
    const float stepRight = (voice.gainRight - startRight) / static_cast<float>(frames);
    state.gainLeft = voice.gainLeft;
    state.gainRight = voice.gainRight;

    if (voice.generator) {
        std::span<float> mono(mono_.data(), static_cast<std::size_t>(frames));
        // Called even at zero gain, so the generator's own state keeps moving.
        voice.generator->generate(mono, sampleRate_, voice.params);
        for (int n = 0; n < frames; ++n) {
            left_[static_cast<std::size_t>(n)] += mono[static_cast<std::size_t>(n)] * (startLeft + stepLeft * static_cast<float>(n));
            right_[static_cast<std::size_t>(n)] += mono[static_cast<std::size_t>(n)] * (startRight + stepRight * static_cast<float>(n));
        }
        return;
    }

    const AudioClip& clip = *voice.clip;
    const auto length = static_cast<double>(clip.frames());
    // Clip frames per output frame: a 44100 Hz clip at pitch 2 on a 48000 Hz device moves 1.8375.
    const double step = static_cast<double>(clip.sampleRate()) / sampleRate_ * voice.pitch;
    double at = state.frame;
    // Both ends of the glide must be silent; a voice fading to 0 still has to be heard in this
    // block.
    if (startLeft <= 0.0f && startRight <= 0.0f && voice.gainLeft <= 0.0f && voice.gainRight <= 0.0f) {
        // Silent (far away, or turned down): only the place moves on.
        at += step * frames;
        if (at >= length) {
            if (voice.loop && length > 0.0) {
                at = std::fmod(at, length);
            } else {
                state.done = true;
            }
        }
        state.frame = at;
        return;
    }
    const float* samples = clip.samples().data();
    const std::size_t count = clip.frames();
    const bool stereo = clip.channels() == 2;
    float* left = left_.data();
    float* right = right_.data();
    for (int n = 0; n < frames;) {
        if (at >= length) {
            if (!voice.loop || length <= 0.0) {
                // The rest of the block keeps what the other voices have added.
                state.done = true;
                break;
            }
            at = std::fmod(at, length);
        }
        // The frames that fit before the clip's end, so the loop below needs no end test.
        const double fit = std::ceil((length - at) / step);
        // With 3 clip frames left and a step of 2, ceil(1.5) allows 2 output frames. The
        // comparison is made in double, so a count too large for int is never converted.
        const int run = fit >= frames - n ? frames - n : std::max(1, static_cast<int>(fit));
        // Within the run the position goes in 32.32 fixed point: whole frames and a fraction.
        constexpr double kOne = 4294967296.0;
        auto position = static_cast<std::uint64_t>(at * kOne);
        const auto increment = static_cast<std::uint64_t>(step * kOne);
        const std::size_t last = count - 1;
        for (const int stop = n + run; n < stop; ++n, position += increment) {
            // Guards the read if rounding carries the last position to the clip's end.
            const std::size_t i = std::min(static_cast<std::size_t>(position >> 32), last);
            const float frac = static_cast<float>(position & 0xFFFFFFFFu) * (1.0f / 4294967296.0f);
            // The sample after the last is the first when looping, the last itself otherwise.
            const std::size_t j = i + 1 < count ? i + 1 : (voice.loop ? 0 : i);
            // Uses n, the place in the block and not in the run, so a loop's wrap does not restart
            // the glide.
            const float gl = startLeft + stepLeft * static_cast<float>(n);
            const float gr = startRight + stepRight * static_cast<float>(n);
            if (stereo) {
                left[n] += (samples[2 * i] + (samples[2 * j] - samples[2 * i]) * frac) * gl;
                right[n] += (samples[2 * i + 1] + (samples[2 * j + 1] - samples[2 * i + 1]) * frac) * gr;
            } else {
                const float m = samples[i] + (samples[j] - samples[i]) * frac;
                left[n] += m * gl;
                right[n] += m * gr;
            }
        }
        at = static_cast<double>(position) / kOne;
    }
    state.frame = at;
}

void AudioMixer::mix(float* out, int frames, int channels, int sampleRate) {
    if (frames <= 0 || channels <= 0) return;
    if (sampleRate <= 0) {
        std::fill_n(out, static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels), 0.0f);
        return;
    }
    // The flag prevents swapping an older snapshot back in. A relaxed look is enough: only this
    // thread clears the flag, and the exchange does the ordering.
    if (middle_.load(std::memory_order_relaxed) & kFresh) {
        front_ = middle_.exchange(front_, std::memory_order_acq_rel) & ~kFresh;
    }
    const Snapshot& s = snapshots_[static_cast<std::size_t>(front_)];
    prepare(sampleRate);

    // Covers every slot, not just the used ones, so emptied slots are reset too. A new serial
    // starts at frame 0 with its gains already at their published values.
    for (int i = 0; i < kMaxVoices; ++i) {
        const Published& p = s.voices[static_cast<std::size_t>(i)];
        Playing& state = playing_[static_cast<std::size_t>(i)];
        if (state.serial != p.serial) state = Playing{p.serial, 0.0, p.gainLeft, p.gainRight, false};
    }

    // The change per block: at 48000 Hz, 256 / 2400 is about 0.107, so a full fade takes ten
    // blocks.
    const float wetStep = static_cast<float>(kBlockFrames / (kReverbFadeSeconds * sampleRate_));
    for (int done = 0; done < frames;) {
        // The work buffers hold one block, so 600 frames are mixed as 256, 256 and 88.
        const int n = std::min(kBlockFrames, frames - done);
        const auto count = static_cast<std::size_t>(n);
        std::fill_n(left_.begin(), count, 0.0f);
        std::fill_n(right_.begin(), count, 0.0f);
        // While paused the voices keep their places, but the reverb below still runs, on silence.
        if (!s.paused) {
            for (int i = 0; i < s.used; ++i) {
                const Published& p = s.voices[static_cast<std::size_t>(i)];
                Playing& state = playing_[static_cast<std::size_t>(i)];
                if (p.serial == 0 || state.done) continue;
                mixVoice(p, state, n);
            }
        }
        const float wetTarget = s.reverb ? 1.0f : 0.0f;
        if (wet_ > 0.0f || wetTarget > 0.0f) {
            wet_ = wetTarget > wet_ ? std::min(wet_ + wetStep, 1.0f) : std::max(wet_ - wetStep, 0.0f);
            std::fill_n(wetLeft_.begin(), count, 0.0f);
            std::fill_n(wetRight_.begin(), count, 0.0f);
            reverbDsp_.process(left_.data(), right_.data(), wetLeft_.data(), wetRight_.data(), count, s.reverbSettings, wet_);
            for (std::size_t k = 0; k < count; ++k) {
                left_[k] += wetLeft_[k];
                right_[k] += wetRight_[k];
            }
            if (wet_ <= 0.0f) reverbDsp_.clear();  // faded out: the next switch-on starts from silence
        }
        float* block = out + static_cast<std::ptrdiff_t>(done) * channels;
        for (std::size_t k = 0; k < count; ++k) {
            // Clamped before the mono average, which therefore stays within −1…1 too.
            const float l = std::clamp(left_[k], -1.0f, 1.0f);
            const float r = std::clamp(right_[k], -1.0f, 1.0f);
            float* frame = block + static_cast<std::ptrdiff_t>(k) * channels;
            if (channels == 1) {
                frame[0] = 0.5f * (l + r);
            } else {
                frame[0] = l;
                frame[1] = r;
                for (int c = 2; c < channels; ++c) frame[c] = 0.0f;
            }
        }
        done += n;
    }
}

}  // namespace engine
