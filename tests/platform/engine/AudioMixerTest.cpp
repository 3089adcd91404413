// The mixer on its own: resampling and pitch, one-shots and loops, the global pause, gains,
// the reverb, generated voices, the voice limit, and the hand-over to an audio thread.

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "AudioTestClips.h"
#include "platform/engine/AudioMixer.h"

using namespace audiotest;
using engine::AudioMixer;
using engine::VoiceDesc;
using engine::VoiceId;

namespace {

// Builds a voice with the default gains and no generator. The clip is moved in, so when a test
// passes a temporary clip the descriptor, and then the mixer, holds the only reference to it.
VoiceDesc playing(engine::AudioClipPtr clip, float pitch = 1.0f, bool loop = false) {
    VoiceDesc desc;
    desc.clip = std::move(clip);
    desc.pitch = pitch;
    desc.loop = loop;
    return desc;
}

/// Writes params[0] as every sample and remembers how it was called.
class Constant final : public engine::AudioGenerator {
public:
    // A constant output lets a test read the value given to setParams() straight from the mixed
    // samples.
    void generate(std::span<float> out, int sampleRate, const engine::GeneratorParams& params) override {
        std::fill(out.begin(), out.end(), params[0]);
        rate = sampleRate;
    }
    int rate = 0;
};

}  // namespace

// Measures the pitch by counting the left channel's rising zero crossings over the time the clip
// should last.
TEST(AudioMixer, PlaysAClipAtTheDeviceRateAndItsPitch) {
    struct Case {
        int clipRate;
        int deviceRate;
        float pitch;
    };
    for (const Case c : {Case{22050, 48000, 1.0f}, Case{48000, 44100, 1.0f}, Case{44100, 44100, 2.0f},
                         Case{32000, 48000, 0.5f}}) {
        SCOPED_TRACE(testing::Message() << c.clipRate << " Hz clip on a " << c.deviceRate << " Hz device, pitch " << c.pitch);
        AudioMixer mixer;
        ASSERT_TRUE(mixer.play(playing(sine(440.0, 0.5, c.clipRate), c.pitch)));
        mixer.update(0.0);
        const double seconds = 0.5 / c.pitch;
        const auto frames = static_cast<std::size_t>(seconds * c.deviceRate);
        // The extra 4800 frames run past the clip's end, so the silence after it can be checked
        // too.
        const auto out = mixFrames(mixer, static_cast<int>(frames) + 4800, c.deviceRate);
        int rising = 0;
        float peak = 0.0f;
        // Samples are interleaved: frame f has its left sample at 2 * f and its right one at 2 * f
        // + 1. The loop starts at 1 because each frame is compared with the one before.
        for (std::size_t f = 1; f < frames; ++f) {
            if (out[2 * (f - 1)] <= 0.0f && out[2 * f] > 0.0f) ++rising;
            peak = std::max(peak, std::abs(out[2 * f]));
            ASSERT_EQ(out[2 * f], out[2 * f + 1]);  // a 2D voice sounds the same in both ears
        }
        // Pitch times seconds is 0.5 in each row, so 220 crossings are expected throughout; what
        // differs is the number of frames they are spread over: 24000, 22050, 11025 and 48000. The
        // tolerance covers a crossing lost or gained at either end.
        EXPECT_NEAR(rising, 440.0 * c.pitch * seconds, 1.5);  // the pitch heard is the clip's, times `pitch`
        EXPECT_NEAR(peak, 0.8f, 0.01f);
        EXPECT_EQ(energy(out, frames + 2, frames + 4800), 0.0);  // and it lasts the clip's length over the pitch
    }
}

// Nothing is mixed here: positions and endings come from the time given to update() alone, not
// from what a device has played.
TEST(AudioMixer, AOneShotEndsAfterItsLengthOverThePitchWhileALoopGoesOn) {
    AudioMixer mixer;
    const auto clip = level(0.5f, 0.5);
    const VoiceId once = mixer.play(playing(clip));
    const VoiceId fast = mixer.play(playing(clip, 2.0f));
    const VoiceId loop = mixer.play(playing(clip, 1.0f, true));
    mixer.update(0.3);  // they started after the last update: no time has passed for them yet
    EXPECT_DOUBLE_EQ(mixer.position(once), 0.0);
    mixer.update(0.2);
    EXPECT_DOUBLE_EQ(mixer.position(once), 0.2);
    // Positions are in clip time: 0.2 s at pitch 2 is 0.4 s into the clip.
    EXPECT_DOUBLE_EQ(mixer.position(fast), 0.4);
    // The fast voice would now be at 0.8 s of a 0.5 s clip, so it has ended; the normal one is at
    // 0.4 s.
    mixer.update(0.2);
    EXPECT_TRUE(mixer.isPlaying(once));
    EXPECT_FALSE(mixer.isPlaying(fast));
    EXPECT_DOUBLE_EQ(mixer.position(fast), 0.0);
    // At 0.6 s the one-shot is over, while the loop has wrapped round to 0.1 s.
    mixer.update(0.2);
    EXPECT_FALSE(mixer.isPlaying(once));
    EXPECT_TRUE(mixer.isPlaying(loop));
    EXPECT_NEAR(mixer.position(loop), 0.1, 1e-9);
    EXPECT_EQ(mixer.voiceCount(), 1);
}

TEST(AudioMixer, AOneShotTheMainThreadHasEndedStillPlaysOutButAStoppedVoiceStopsAtOnce) {
    AudioMixer mixer;
    mixer.play(playing(ramp(4800)));  // 0.1 s
    mixer.update(0.0);
    mixer.update(0.2);  // over on the main thread's clock, before the device has played any of it
    EXPECT_EQ(mixer.voiceCount(), 0);
    auto out = mixFrames(mixer, 9600);
    // Sample n of the ramp is (n + 1) / 4800, so the first and last values show that the whole
    // clip came out, none of it skipped.
    EXPECT_FLOAT_EQ(out[0], 1.0f / 4800.0f);
    EXPECT_FLOAT_EQ(out[2 * 4799], 1.0f);
    EXPECT_EQ(energy(out, 4800, 9600), 0.0);

    const VoiceId id = mixer.play(playing(level(0.5f), 1.0f, true));
    mixer.update(0.0);
    EXPECT_FLOAT_EQ(mixFrames(mixer, 256)[0], 0.5f);
    mixer.stop(id);
    mixer.update(0.0);
    // Silence from the very first frame: a stop has no fade, unlike a gain change or the reverb
    // being switched off.
    EXPECT_EQ(energy(mixFrames(mixer, 256), 0, 256), 0.0);
}

TEST(AudioMixer, ThePauseHoldsEveryVoiceInItsPlace) {
    AudioMixer mixer;
    // On a ramp each sample tells its own index, so the output shows exactly where the device is
    // in the clip.
    const VoiceId id = mixer.play(playing(ramp(48000)));
    mixer.update(0.0);
    auto out = mixFrames(mixer, 1000);
    EXPECT_FLOAT_EQ(out[2 * 999], 1000.0f / 48000.0f);

    mixer.setPaused(true);
    mixer.update(0.5);
    EXPECT_TRUE(mixer.isPlaying(id));
    // Still 0 although 1000 frames have been mixed: position() follows the update() clock, and
    // paused time does not count.
    EXPECT_DOUBLE_EQ(mixer.position(id), 0.0);
    EXPECT_EQ(energy(mixFrames(mixer, 1000), 0, 1000), 0.0);

    mixer.setPaused(false);
    mixer.update(0.01);
    EXPECT_DOUBLE_EQ(mixer.position(id), 0.01);
    // The update of 0.01 s is worth 480 samples, yet the device goes on at sample 1001: only
    // mixing moves its place in the clip.
    out = mixFrames(mixer, 10);
    EXPECT_FLOAT_EQ(out[0], 1001.0f / 48000.0f);  // the sample after the last one heard
}

TEST(AudioMixer, GainsScaleEachEarGlideOverABlockAndTheSumIsClamped) {
    AudioMixer mixer;
    VoiceDesc desc = playing(level(0.5f), 1.0f, true);
    desc.gainLeft = 0.5f;
    desc.gainRight = 0.25f;
    const VoiceId id = mixer.play(desc);
    mixer.update(0.0);
    auto out = mixFrames(mixer, 256);
    EXPECT_FLOAT_EQ(out[0], 0.25f);  // a new voice starts at its gains
    EXPECT_FLOAT_EQ(out[1], 0.125f);

    mixer.setGains(id, 1.0f, 0.0f);
    mixer.update(0.0);
    // Two blocks are mixed because the new gains are reached over the first one; the second plays
    // at the target, 0.5 * 1.0 on the left and nothing on the right.
    out = mixFrames(mixer, 2 * AudioMixer::kBlockFrames);
    EXPECT_FLOAT_EQ(out[0], 0.25f);
    EXPECT_GT(out[2 * 128], 0.3f);
    EXPECT_LT(out[2 * 128], 0.45f);
    EXPECT_FLOAT_EQ(out[2 * AudioMixer::kBlockFrames], 0.5f);
    EXPECT_FLOAT_EQ(out[2 * AudioMixer::kBlockFrames + 1], 0.0f);

    VoiceDesc loud = playing(level(0.8f), 1.0f, true);
    mixer.play(loud);
    mixer.update(0.0);
    out = mixFrames(mixer, 256);
    EXPECT_FLOAT_EQ(out[0], 1.0f);  // 0.5 + 0.8, clamped
    EXPECT_FLOAT_EQ(out[1], 0.8f);
    std::vector<float> mono(256);
    mixer.mix(mono.data(), 256, 1, 48000);
    // Each ear is clamped before the average is taken: (1.0 + 0.8) / 2 = 0.9. Averaging the raw
    // sums 1.3 and 0.8 would give 1.05 and come out as 1.0.
    EXPECT_FLOAT_EQ(mono[0], 0.9f);  // a mono device hears the average of both ears
}

TEST(AudioMixer, TheReverbAddsATailAfterAClickAndWithoutItThereIsNone) {
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on ? "reverb on" : "reverb off");
        AudioMixer mixer;
        mixer.setReverb(on);
        mixer.play(playing(click()));
        mixer.update(0.0);
        const auto out = mixFrames(mixer, 48000);
        // The click itself is at full level in the first frame with the reverb on or off; only
        // what follows it differs.
        EXPECT_FLOAT_EQ(out[0], 1.0f);
        if (!on) {
            EXPECT_EQ(energy(out, 1, 48000), 0.0);
            continue;
        }
        const double early = energy(out, 1, 12000);
        const double late = energy(out, 24000, 48000);
        EXPECT_GT(early, 1e-3);
        EXPECT_GT(late, 0.0);
        EXPECT_LT(late, early);  // it dies away
        double difference = 0.0;  // and it is wide: the ears hear different tails
        for (std::size_t f = 1; f < 24000; ++f) difference += std::abs(out[2 * f] - out[2 * f + 1]);
        EXPECT_GT(difference, 0.1);

        mixer.setReverb(false);  // the tail fades out within 50 ms, then there is silence
        mixer.update(0.0);
        const auto after = mixFrames(mixer, 4800);
        EXPECT_GT(energy(after, 0, 256), 0.0);
        // 50 ms is 2400 frames at 48000 Hz, and one more block is allowed before exact silence is
        // required.
        EXPECT_EQ(energy(after, 2400 + AudioMixer::kBlockFrames, 4800), 0.0);
    }
}

TEST(AudioMixer, AGeneratorPlaysUntilStoppedAndIsReleasedOnTheMainThread) {
    AudioMixer mixer;
    // The test keeps its own pointer, so that the reference count at the end shows whether the
    // mixer has let go.
    auto generator = std::make_shared<Constant>();
    VoiceDesc desc;
    desc.generator = generator;
    const VoiceId id = mixer.play(std::move(desc));
    mixer.setParams(id, {0.3f, 0.0f, 0.0f, 0.0f});
    mixer.update(0.0);
    EXPECT_FLOAT_EQ(mixFrames(mixer, 256)[0], 0.3f);
    EXPECT_EQ(generator->rate, 48000);

    mixer.setParams(id, {0.6f, 0.0f, 0.0f, 0.0f});
    mixer.update(100.0);  // a generated sound has no end
    EXPECT_TRUE(mixer.isPlaying(id));
    // The last sample is checked, so the test holds whether the new parameter applies at once or
    // within the block.
    EXPECT_FLOAT_EQ(mixFrames(mixer, 256).back(), 0.6f);

    mixer.stop(id);
    for (int i = 0; i < 3; ++i) {  // every snapshot has been refilled without it
        mixer.update(0.0);
        mixFrames(mixer, 16);
    }
    EXPECT_EQ(generator.use_count(), 1);
}

TEST(AudioMixer, VoicesAreLimitedAndAnOldHandleNeverReachesTheVoiceAfterIt) {
    AudioMixer mixer;
    const auto clip = level(0.1f);
    std::vector<VoiceId> ids;
    for (int i = 0; i < AudioMixer::kMaxVoices; ++i) ids.push_back(mixer.play(playing(clip)));
    EXPECT_TRUE(std::all_of(ids.begin(), ids.end(), [](VoiceId id) { return static_cast<bool>(id); }));
    // A full mixer refuses the new voice with an empty handle instead of cutting off an older one.
    EXPECT_FALSE(mixer.play(playing(clip)));
    EXPECT_FALSE(mixer.play(VoiceDesc{}));  // nothing to play

    mixer.stop(ids[10]);
    // The slot can be taken again right after stop(), with no update() between.
    const VoiceId next = mixer.play(playing(clip));
    ASSERT_TRUE(next);
    EXPECT_EQ(next.slot, ids[10].slot);
    EXPECT_FALSE(mixer.isPlaying(ids[10]));
    // The old handle names the same slot, but stopping through it must leave the new voice alone,
    // so a handle is more than its slot number.
    mixer.stop(ids[10]);
    EXPECT_TRUE(mixer.isPlaying(next));
}

TEST(AudioMixer, HandsVoicesToAnAudioThreadWhileClipsComeAndGo) {
    AudioMixer mixer;
    std::atomic<bool> running{true};
    std::atomic<int> blocks{0};
    // Not atomic: only the device thread writes it, and the test reads it after join(), which
    // orders the two.
    bool outOfRange = false;
    std::thread device([&] {
        std::vector<float> out(512 * 2);
        while (running.load()) {
            mixer.mix(out.data(), 512, 2, 48000);
            for (const float s : out) {
                // Written as a negated range so that a NaN, which fails every comparison, counts
                // as out of range too.
                if (!(s >= -1.0f && s <= 1.0f)) outOfRange = true;
            }
            blocks.fetch_add(1);
        }
    });
    std::vector<VoiceId> voices;
    for (int i = 0; i < 3000; ++i) {
        // The mixer becomes each clip's only owner: the device must never read one it has let go.
        voices.push_back(mixer.play(playing(sine(200.0 + i % 500, 0.01 + (i % 7) * 0.01, 22050, 0.3f), 1.0f, i % 3 == 0)));
        // The oldest voice has been through 20 updates of 0.005 s, 0.1 s in all, while the longest
        // clip lasts 0.07 s. Unless a pause held it, a one-shot has therefore already ended when
        // it is stopped here, and a loop is still playing.
        if (voices.size() > 20) {
            mixer.stop(voices.front());
            voices.erase(voices.begin());
        }
        mixer.setGains(voices.back(), 0.5f, 0.7f);
        mixer.setPaused(i % 100 < 5);
        mixer.setReverb(i % 200 < 100);
        mixer.update(0.005);
        if (i % 50 == 0) std::this_thread::yield();
    }
    // Waits for three more blocks, so the device has certainly mixed after the last change before
    // it is told to stop.
    const int seen = blocks.load();
    while (blocks.load() < seen + 3) std::this_thread::yield();
    running = false;
    device.join();
    EXPECT_FALSE(outOfRange);
}
