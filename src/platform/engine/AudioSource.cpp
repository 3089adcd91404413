/*
 * Turns enabling, disabling and direct calls into starts and stops of one emitter. The source is
 * itself the settings object that emitter reads, so the fields set here act on the sound without
 * being copied over. Stopping gives up the place in the clip, and the next play begins at its
 * start.
 */
#include "AudioSource.h"

#include "AudioComponents.h"
#include "Engine.h"
#include "Log.h"

namespace engine {

void AudioSource::setClip(AudioClipPtr clip) {
    // The voice holds the old clip itself and would play on if only clip_ changed.
    emitter_.stop();
    clip_ = std::move(clip);
}

void AudioSource::play() {
    if (!isActiveAndEnabled()) {
        logWarning("An audio source that is disabled or on an inactive object cannot play", this);
        return;
    }
    // A null clip is left to the emitter, which then starts nothing.
    emitter_.start(engine().audio(), clip_, this);
}

void AudioSource::stop() { emitter_.stop(); }

void AudioSource::onEnable() {
    if (playOnAwake && clip_) play();
}

void AudioSource::onDisable() { emitter_.stop(); }

void AudioSource::describe(ComponentType<AudioSource>& type) {
    // Goes through setClip so that a playing source stops; the other fields are written directly.
    type.property<AudioClipPtr>("clip", [](AudioSource& s, const AudioClipPtr& clip) { s.setClip(clip); })
        .field("volume", &AudioEmitterSettings::volume)
        .field("pitch", &AudioEmitterSettings::pitch)
        .field("loop", &AudioEmitterSettings::loop)
        .field("playOnAwake", &AudioSource::playOnAwake)
        .field("spatialBlend", &AudioEmitterSettings::spatialBlend)
        .field("minDistance", &AudioEmitterSettings::minDistance)
        .field("maxDistance", &AudioEmitterSettings::maxDistance)
        .enabledProperty()
        .check([](const Json& fields, ValidateContext&) -> Result<void> {
            // The first failing range in this order is the one reported.
            for (auto r : {checkFieldRange(fields, "volume", 0.0f, 1.0f), checkFieldRange(fields, "pitch", 0.05f, 4.0f),
                           checkFieldRange(fields, "spatialBlend", 0.0f, 1.0f),
                           checkFieldRange(fields, "minDistance", 0.01f, 1e6f),
                           checkFieldRange(fields, "maxDistance", 0.01f, 1e6f)}) {
                if (!r) return r;
            }
            return {};
        });
}

}  // namespace engine
