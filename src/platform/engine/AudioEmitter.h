#pragma once
// A sound in the world: what AudioSource and other sounding components (the vehicle's engine
// sound) have in common. While it plays, the engine places its voice each frame from the
// listener's point of view (Audio::update).

#include <memory>

#include <glm/glm.hpp>

#include "AudioClip.h"
#include "AudioMixer.h"
#include "Object.h"

namespace engine {

class Audio;
class Component;

/// How a sound is heard. Read every frame while it plays.
struct AudioEmitterSettings {
    float volume = 1.0f;        ///< 0…1
    float pitch = 1.0f;         ///< playback speed, 0.05…4 (2: an octave up, twice as fast)
    bool loop = false;          ///< start over at the clip's end instead of stopping
    float spatialBlend = 0.0f;  ///< 0: 2D, the same everywhere; 1: 3D, by distance and direction
    float minDistance = 1.0f;   ///< m: full volume up to this distance (3D)
    float maxDistance = 500.0f; ///< m: silent beyond it; in between the gain is minDistance / distance
};

class AudioEmitter {
public:
    /// `settings` belong to the owner of the emitter and outlive it.
    explicit AudioEmitter(const AudioEmitterSettings& settings) : settings_(&settings) {}
    ~AudioEmitter();
    AudioEmitter(const AudioEmitter&) = delete;
    AudioEmitter& operator=(const AudioEmitter&) = delete;

    /// Plays `clip` from its beginning, stopping what played before. The sound comes from
    /// `owner`'s entity, or from `position` when there is no owner. Returns false when nothing
    /// plays (no clip, or every voice of the mixer is busy: logged).
    bool start(Audio& audio, AudioClipPtr clip, Component* owner);
    /// Plays a generated sound until stopped.
    bool start(Audio& audio, std::shared_ptr<AudioGenerator> generator, Component* owner);
    void stop();
    bool isPlaying() const;
    /// Seconds into the clip; 0 when not playing.
    double time() const;
    /// What a generated sound reads next (see AudioGenerator).
    void setParams(const GeneratorParams& params) { params_ = params; }
    const GeneratorParams& params() const { return params_; }
    const AudioEmitterSettings& settings() const { return *settings_; }

    glm::vec3 position{0.0f};  ///< world position of an emitter without an owner

private:
    friend class Audio;
    bool begin(Audio& audio, VoiceDesc desc, Component* owner);

    const AudioEmitterSettings* settings_;
    Audio* audio_ = nullptr;  ///< set while registered with the engine's audio
    VoiceId voice_;
    Ref<Component> owner_;
    bool hasOwner_ = false;
    GeneratorParams params_{};
};

}  // namespace engine
