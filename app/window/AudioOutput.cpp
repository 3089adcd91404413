#include "AudioOutput.h"

#include <algorithm>

#include "platform/engine/Log.h"

namespace window {

AudioOutput::AudioOutput() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        engine::logInfo(std::string("No audio: ") + SDL_GetError() + "; the game runs silent");
        return;
    }
    SDL_AudioSpec want{};
    want.freq = sampleRate_;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;  // about 21 ms at 48 kHz
    want.callback = &AudioOutput::fill;
    want.userdata = this;
    SDL_AudioSpec got{};
    // SDL converts float stereo to whatever the device takes when it must; it may pick the rate.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &got, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (device_ == 0) {
        engine::logInfo(std::string("No audio device: ") + SDL_GetError() + "; the game runs silent");
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    sampleRate_ = got.freq;
    channels_ = got.channels;
    // Paused until the first update has connected the mixer.
}

AudioOutput::~AudioOutput() {
    if (device_ != 0) {
        SDL_CloseAudioDevice(device_);  // waits for a running callback
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

void AudioOutput::update(engine::Engine& engine) {
    if (device_ == 0 || mixer_) return;
    mixer_ = engine.audio().sharedMixer();
    mixer_->prepare(sampleRate_);
    SDL_PauseAudioDevice(device_, 0);
}

void AudioOutput::fill(void* self, Uint8* stream, int bytes) {
    auto* out = static_cast<AudioOutput*>(self);
    auto* samples = reinterpret_cast<float*>(stream);
    const int frames = bytes / static_cast<int>(sizeof(float)) / out->channels_;
    if (!out->mixer_) {
        std::fill_n(samples, static_cast<std::size_t>(bytes) / sizeof(float), 0.0f);
        return;
    }
    out->mixer_->mix(samples, frames, out->channels_, out->sampleRate_);
}

}  // namespace window
