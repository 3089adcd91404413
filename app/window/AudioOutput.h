#pragma once
// Sound through SDL audio: a stereo float device whose callback pulls the engine's mixer
// (docs/audio.md). Without an audio device the game runs silent (one information line), never
// failing.

#include <memory>

#include <SDL.h>

#include "platform/engine/AudioMixer.h"
#include "platform/engine/Engine.h"

namespace window {

class AudioOutput {
public:
    AudioOutput();
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    bool isOpen() const { return device_ != 0; }
    /// Main thread, after each engine frame: the first call connects the device to the engine's
    /// mixer and starts it (the engine places and hands over its voices by itself).
    void update(engine::Engine& engine);
    /// The device's rate (Hz) and channels, once open.
    int sampleRate() const { return sampleRate_; }
    int channels() const { return channels_; }

private:
    static void fill(void* self, Uint8* stream, int bytes);

    SDL_AudioDeviceID device_ = 0;
    int sampleRate_ = 48000;
    int channels_ = 2;
    /// Set before the device starts and kept until it is closed: the callback reads it without a lock.
    std::shared_ptr<engine::AudioMixer> mixer_;
};

}  // namespace window
