#include "AudioSource.h"

#include "Engine.h"
#include "Log.h"

namespace engine {

void AudioSource::setClip(AudioClipPtr clip) {
    emitter_.stop();
    clip_ = std::move(clip);
}

void AudioSource::play() {
    if (!isActiveAndEnabled()) {
        logWarning("An audio source that is disabled or on an inactive object cannot play", this);
        return;
    }
    emitter_.start(engine().audio(), clip_, this);
}

void AudioSource::stop() { emitter_.stop(); }

void AudioSource::onEnable() {
    if (playOnAwake && clip_) play();
}

void AudioSource::onDisable() { emitter_.stop(); }

}  // namespace engine
