// Audio costs: mixing one device block on the audio thread, and the main thread's per-frame
// placing of playing sources.

#include <cmath>

#include <benchmark/benchmark.h>

#include "platform/engine/AudioListener.h"
#include "platform/engine/AudioMixer.h"
#include "platform/engine/AudioSource.h"
#include "platform/engine/Engine.h"

namespace {

constexpr int kBlock = 512;
constexpr int kDeviceRate = 48000;

engine::AudioClipPtr tone(int index, int channels) {
    const double hz = 110.0 * (1.0 + index % 12 / 12.0);
    return engine::AudioClip::generate("Tone", channels, 22050, 22050, [hz](std::size_t f, int) {
        return 0.1f * static_cast<float>(std::sin(6.283185307179586 * hz * static_cast<double>(f) / 22050.0));
    });
}

/// One 512-frame stereo block of 32 looping voices (22.05 kHz clips resampled to 48 kHz, half of
/// them stereo), with the reverb off (0) or on (1).
void BM_Mix32Voices512Frames(benchmark::State& state) {
    engine::AudioMixer mixer;
    for (int i = 0; i < 32; ++i) {
        engine::VoiceDesc desc;
        desc.clip = tone(i, i % 2 == 0 ? 1 : 2);
        desc.loop = true;
        desc.pitch = 1.0f + static_cast<float>(i) * 0.01f;
        desc.gainLeft = 0.5f;
        desc.gainRight = 0.4f;
        mixer.play(desc);
    }
    mixer.setReverb(state.range(0) != 0);
    mixer.update(0.0);
    std::vector<float> out(kBlock * 2);
    mixer.mix(out.data(), kBlock, 2, kDeviceRate);
    for (auto _ : state) {
        mixer.mix(out.data(), kBlock, 2, kDeviceRate);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["block_ms_of_audio"] = 1000.0 * kBlock / kDeviceRate;
}
BENCHMARK(BM_Mix32Voices512Frames)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

/// The main thread's share of a frame: 32 playing 3D sources placed from a listener and handed
/// to the mixer (Audio::update), with no other work in the frame.
void BM_Place32Sources(benchmark::State& state) {
    engine::Engine e;
    auto clip = tone(0, 1);
    e.createEntity("Ears")->addComponent<engine::AudioListener>();
    for (int i = 0; i < 32; ++i) {
        engine::Entity* speaker = e.createEntity("Speaker");
        speaker->transform().setPosition({static_cast<float>(i), 0.0f, 10.0f});
        auto* source = speaker->addComponent<engine::AudioSource>();
        source->spatialBlend = 1.0f;
        source->loop = true;
        source->setClip(clip);
        source->play();
    }
    e.frame(1.0 / 60.0);
    for (auto _ : state) e.audio().update(1.0 / 60.0);
}
BENCHMARK(BM_Place32Sources)->Unit(benchmark::kMicrosecond);

}  // namespace
