#pragma once
// The audio source: a clip played from its entity's position.
//
//   {"type": "AudioSource", "fields": {"clip": "audio/Crash.wav", "volume": 0.8, "loop": false,
//                                      "playOnAwake": false, "spatialBlend": 1, "minDistance": 2}}

#include "AudioClip.h"
#include "AudioEmitter.h"
#include "Component.h"
#include "Entity.h"  // defines Component::getComponent, so getComponent<AudioSource>() links

namespace engine {

/// Plays a clip from its entity's position. Disabling the source (or its entity), destroying
/// it or unloading its scene stops it.
class AudioSource final : public Component, public AudioEmitterSettings {
public:
    static void describe(ComponentType<AudioSource>& type);  ///< the fields scene files may set
    bool playOnAwake = true;  ///< plays its clip each time it is enabled

    const AudioClipPtr& clip() const { return clip_; }
    /// Sets the clip to play; a playing source stops.
    void setClip(AudioClipPtr clip);
    /// Plays the clip from its beginning (again, if it was playing). Nothing happens without a
    /// clip or on a source that is not enabled and active (logged).
    void play();
    void stop();
    /// From play until stop, or until a clip that does not loop has reached its end.
    bool isPlaying() const { return emitter_.isPlaying(); }
    /// Seconds into the clip; 0 when not playing.
    double time() const { return emitter_.time(); }

    void onEnable() override;
    void onDisable() override;

private:
    AudioClipPtr clip_;
    AudioEmitter emitter_{*this};
};

}  // namespace engine
