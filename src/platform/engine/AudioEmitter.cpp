/*
 * Ties one mixer voice at a time to the settings and owner it plays for. Both starts stop the old
 * voice, then hand a description to begin, which registers the emitter with the audio only once
 * the mixer has given it a voice. audio_ is the mark of that registration: stop undoes everything
 * by it and does nothing when it is null.
 */
#include "AudioEmitter.h"

#include <string>

#include "Audio.h"
#include "Component.h"
#include "Log.h"

namespace engine {

AudioEmitter::~AudioEmitter() { stop(); }

bool AudioEmitter::start(Audio& audio, AudioClipPtr clip, Component* owner) {
    // Comes before the null test, so starting with no clip still silences the old sound.
    stop();
    if (!clip) return false;
    VoiceDesc desc;
    desc.clip = std::move(clip);
    return begin(audio, std::move(desc), owner);
}

bool AudioEmitter::start(Audio& audio, std::shared_ptr<AudioGenerator> generator, Component* owner) {
    stop();
    if (!generator) return false;
    VoiceDesc desc;
    desc.generator = std::move(generator);
    return begin(audio, std::move(desc), owner);
}

bool AudioEmitter::begin(Audio& audio, VoiceDesc desc, Component* owner) {
    // The gains follow in this frame's Audio::update, before the voice is first published.
    desc.gainLeft = desc.gainRight = 0.0f;
    desc.loop = settings_->loop;
    desc.pitch = settings_->pitch;
    const VoiceId voice = audio.mixer().play(std::move(desc));
    if (!voice) {
        logWarning("All " + std::to_string(AudioMixer::kMaxVoices) + " voices of the mixer are playing: a sound was dropped",
                   owner);
        return false;
    }
    voice_ = voice;
    audio_ = &audio;
    owner_ = owner;
    // Tells an emitter started without an owner from one that was given an owner.
    hasOwner_ = owner != nullptr;
    audio.add(*this);
    return true;
}

void AudioEmitter::stop() {
    if (!audio_) return;
    audio_->mixer().stop(voice_);
    audio_->remove(*this);
    audio_ = nullptr;
    voice_ = {};
    owner_.reset();
    hasOwner_ = false;
}

// Being registered is not enough: a one-shot ends in the mixer while audio_ is still set.
bool AudioEmitter::isPlaying() const { return audio_ && audio_->mixer().isPlaying(voice_); }

double AudioEmitter::time() const { return audio_ ? audio_->mixer().position(voice_) : 0.0; }

}  // namespace engine
