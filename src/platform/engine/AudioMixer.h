#pragma once
// The mixer: voices — a clip or a generator each, with a gain per ear — summed into the output.
//
// Two threads use it:
//   main thread   play, stop and the voices' per-frame values, then `update` once per frame: it
//                 advances every voice's play head by the frame's real time, ends one-shots at
//                 their clip's end, and publishes the voices;
//   audio thread  `mix`, from the front end's device callback: takes the newest published
//                 voices, resamples each clip to the device rate, sums, adds the reverb, clamps.
// The hand-over is a triple buffer of snapshots: the main thread fills one of its own and swaps it
// in with one atomic exchange; the audio thread swaps the newest one out with another. Neither
// ever waits for the other. A snapshot holds the clips and generators its voices name, and only
// the main thread refills (and so releases) one, so the audio thread never frees anything and
// never allocates (but in `prepare`, when the device rate changes).
//
// The main thread's play heads decide `isPlaying` and `position`, with or without a device: a
// headless run never calls `mix` and its voices start, hold and end exactly as they would with
// one. The device lags the main thread by its latency, so an ended one-shot stays published for
// `kTailSeconds` more, for the device to play its last samples. A front end without a device
// (the headless runner) says so with `setMixed(false)`: then `update` publishes nothing, as
// nothing would read it.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "AudioClip.h"
#include "Reverb.h"

namespace engine {

/// The values a generator voice reads while it plays (the engine sound: rpm and load).
using GeneratorParams = std::array<float, 4>;

/// A sound computed while it plays, such as a car's engine.
class AudioGenerator {
public:
    virtual ~AudioGenerator() = default;
    /// Audio thread: fills `out` with mono samples (−1…1) at `sampleRate` (Hz), continuing from
    /// the previous call; `params` are the values the main thread set last.
    virtual void generate(std::span<float> out, int sampleRate, const GeneratorParams& params) = 0;
};

/// A voice of the mixer, checked on every use: reads as stopped once its voice has gone.
struct VoiceId {
    std::uint32_t slot = 0;
    std::uint32_t generation = 0;  ///< 0: no voice
    explicit operator bool() const { return generation != 0; }
    bool operator==(const VoiceId&) const = default;
};

struct VoiceDesc {
    AudioClipPtr clip;                          ///< the samples to play, or
    std::shared_ptr<AudioGenerator> generator;  ///< a computed sound, which plays until stopped
    bool loop = false;
    float pitch = 1.0f;      ///< playback speed, ≥ 0.01: 2 plays an octave up in half the time
    float gainLeft = 1.0f;   ///< linear, ≥ 0
    float gainRight = 1.0f;  ///< linear, ≥ 0
};

class AudioMixer {
public:
    static constexpr int kMaxVoices = 64;
    static constexpr double kTailSeconds = 0.25;
    /// Frames mixed at a time; gains glide from one frame's values to the next over a block.
    static constexpr int kBlockFrames = 256;

    AudioMixer();
    ~AudioMixer();
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    // ----- main thread -----
    /// Starts a voice at the beginning of its clip. Absent when every voice is busy or there is
    /// nothing to play.
    VoiceId play(VoiceDesc desc);
    void stop(VoiceId id);
    void stopAll();
    /// From play until stop; for a clip that does not loop, until its length (over the pitch) has
    /// passed in `update`s.
    bool isPlaying(VoiceId id) const;
    /// Seconds into the clip by the main thread's play head; 0 once the voice has gone.
    double position(VoiceId id) const;
    void setGains(VoiceId id, float left, float right);
    void setPitch(VoiceId id, float pitch);
    void setLoop(VoiceId id, bool loop);
    void setParams(VoiceId id, const GeneratorParams& params);
    /// The global pause: every voice holds its place and sounds nothing.
    void setPaused(bool paused) { paused_ = paused; }
    bool paused() const { return paused_; }
    /// The reverb on the whole mix; switching it off lets the wet sound fade out in 50 ms.
    void setReverb(bool on, const ReverbSettings& settings = {});
    bool reverb() const { return reverb_; }
    /// Once per frame: advances the play heads by `seconds` of real time (held while paused; a
    /// voice started since the last update starts from 0), ends one-shots, publishes the voices.
    void update(double seconds);
    /// Voices playing (one-shots in their tail not counted).
    int voiceCount() const;
    /// Whether anything mixes (calls `mix`); without, `update` keeps the play heads but publishes
    /// no snapshots. On by default; switching it on publishes the voices at once.
    void setMixed(bool mixed);
    bool isMixed() const { return mixed_; }

    // ----- audio thread (or before the device starts) -----
    /// Sizes the reverb for the device rate; `mix` calls it itself when the rate changes.
    void prepare(int sampleRate);
    /// Writes `frames` frames of `channels` interleaved floats (−1…1) at `sampleRate`: the mix
    /// on the first two channels (their average on a mono device), silence on any others.
    void mix(float* out, int frames, int channels, int sampleRate);

private:
    struct Voice {
        VoiceDesc desc;
        GeneratorParams params{};
        std::uint64_t serial = 0;  ///< unique per play: tells the audio thread to start over
        std::uint32_t generation = 0;
        bool inUse = false;
        bool fresh = true;   ///< started since the last update
        bool ended = false;  ///< a one-shot past its end, published for its tail
        double head = 0.0;   ///< seconds into the clip
        double tail = 0.0;   ///< seconds since it ended
    };
    struct Published {
        std::uint64_t serial = 0;  ///< 0: no voice
        const AudioClip* clip = nullptr;
        AudioGenerator* generator = nullptr;
        float gainLeft = 0.0f;
        float gainRight = 0.0f;
        float pitch = 1.0f;
        bool loop = false;
        GeneratorParams params{};
    };
    struct Snapshot {
        std::array<Published, kMaxVoices> voices;
        int used = 0;  ///< slots past this one are empty
        bool paused = false;
        bool reverb = false;
        ReverbSettings reverbSettings;
        std::vector<std::shared_ptr<const void>> keep;  ///< what `voices` point at
    };
    struct Playing {
        std::uint64_t serial = 0;
        double frame = 0.0;  ///< position in the clip's frames
        float gainLeft = 0.0f;
        float gainRight = 0.0f;
        bool done = false;
    };

    Voice* find(VoiceId id);
    const Voice* find(VoiceId id) const;
    void publish();
    void mixVoice(const Published& voice, Playing& state, int frames);

    // Main thread.
    std::array<Voice, kMaxVoices> voices_;
    std::uint64_t nextSerial_ = 1;
    bool paused_ = false;
    bool reverb_ = false;
    bool mixed_ = true;  ///< something calls `mix`: publish the voices
    ReverbSettings reverbSettings_;

    // The triple buffer: `back_` is the main thread's, `front_` the audio thread's, `middle_`
    // the one between them (with kFresh set when the main thread put it there).
    static constexpr int kFresh = 4;
    std::array<Snapshot, 3> snapshots_;
    int back_ = 0;
    std::atomic<int> middle_{1};
    int front_ = 2;

    // Audio thread.
    std::array<Playing, kMaxVoices> playing_{};
    Reverb reverbDsp_;
    float wet_ = 0.0f;  ///< the reverb's share now, gliding to 0 or 1
    int sampleRate_ = 0;
    std::array<float, kBlockFrames> left_{}, right_{}, wetLeft_{}, wetRight_{}, mono_{};
};

}  // namespace engine
