#include "AudioOutput.h"

#include <span>

#include "platform/engine/Log.h"
#include "platform/vehicle/VehicleAudio.h"
#include "platform/vehicle/VehicleController.h"
#include "platform/vehicle/model/VehicleModel.h"

namespace window {

AudioOutput::AudioOutput() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        engine::logInfo(std::string("No audio: ") + SDL_GetError() + "; the game runs silent");
        return;
    }
    SDL_AudioSpec want{};
    want.freq = sampleRate_;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = 1024;
    want.callback = &AudioOutput::fill;
    want.userdata = this;
    SDL_AudioSpec got{};
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &got, 0);
    if (device_ == 0) {
        engine::logInfo(std::string("No audio device: ") + SDL_GetError() + "; the game runs silent");
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    sampleRate_ = got.freq;
    SDL_PauseAudioDevice(device_, 0);
}

AudioOutput::~AudioOutput() {
    if (device_ != 0) {
        SDL_CloseAudioDevice(device_);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

void AudioOutput::update(engine::Engine& engine) {
    if (device_ == 0) return;
    float rpm = 0.0f, load = 0.0f, volume = 0.0f;
    if (engine::Entity* car = engine.find("PlayerCar")) {
        const auto* audio = car->getComponent<vehicle::VehicleAudio>();
        const auto* controller = car->getComponent<vehicle::VehicleController>();
        if (audio && controller && controller->model()) {
            rpm = controller->model()->engineRpm();
            load = controller->model()->engineLoad();
            volume = audio->volume;
        }
    }
    if (engine.audio().paused()) volume = 0.0f;
    rpm_.store(rpm);
    load_.store(load);
    volume_.store(volume * engine.audio().volume());
}

void AudioOutput::fill(void* self, Uint8* stream, int bytes) {
    auto* out = static_cast<AudioOutput*>(self);
    std::span<float> samples(reinterpret_cast<float*>(stream), static_cast<std::size_t>(bytes) / sizeof(float));
    const float volume = out->volume_.load();
    if (volume <= 0.0f) {
        std::fill(samples.begin(), samples.end(), 0.0f);
        return;
    }
    out->sound_.fill(samples, out->sampleRate_, out->rpm_.load(), out->load_.load());
    for (float& s : samples) s *= volume;
}

}  // namespace window
