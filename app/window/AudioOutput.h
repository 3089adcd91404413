#pragma once
// Sound through SDL audio: the player car's engine sound, following its rpm and load, silent
// while the game's global audio pause is on. Without an audio device the game runs silent (one
// information line), never failing.

#include <atomic>

#include <SDL.h>

#include "platform/engine/Engine.h"
#include "platform/vehicle/model/EngineSound.h"

namespace window {

class AudioOutput {
public:
    AudioOutput();
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    bool isOpen() const { return device_ != 0; }
    /// Main thread, once per frame: takes the engine sound's parameters from the player car.
    void update(engine::Engine& engine);

private:
    static void fill(void* self, Uint8* stream, int bytes);

    SDL_AudioDeviceID device_ = 0;
    int sampleRate_ = 44100;
    // Written by the main thread, read by SDL's audio thread.
    std::atomic<float> rpm_{0.0f};
    std::atomic<float> load_{0.0f};
    std::atomic<float> volume_{0.0f};
    vehicle::EngineSound sound_;  ///< audio thread only
};

}  // namespace window
