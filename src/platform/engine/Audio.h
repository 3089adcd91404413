#pragma once
// The engine's audio: the global pause and master volume, clips named by path, the sounding
// components and one-shot sounds, placed each frame from the listener's point of view and handed
// to the mixer that the front end plays (docs/audio.md).
//
// Audio follows real time, not game time: a time scale of 0 stops the game, not the music; the
// global pause is what silences everything.

#include <memory>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "AudioClip.h"
#include "Result.h"

namespace engine {

class AudioEmitter;
class AudioListener;
class AudioMixer;
class AudioReverbFilter;
class Engine;
class Transform;

class Audio {
public:
    explicit Audio(Engine& engine);
    ~Audio();
    Audio(const Audio&) = delete;
    Audio& operator=(const Audio&) = delete;

    /// The global pause: while set, every source is silent and keeps its place.
    bool paused() const { return paused_; }
    void setPaused(bool paused) { paused_ = paused; }
    /// Master volume of the listener, 0…1.
    float volume() const { return volume_; }
    void setVolume(float volume) { volume_ = volume < 0 ? 0 : (volume > 1 ? 1 : volume); }

    /// A WAV file by its path under the content root ("audio/Crash.wav"), read on first use and
    /// shared for the rest of the run (the engine's ContentCache).
    Result<AudioClipPtr> clip(std::string_view path);

    /// Plays `clip` once at a world position, at `volume` (0…1) and attenuated by its distance to
    /// the listener (1 m … 500 m). It plays to its end even if the scene that asked unloads.
    void playClipAtPoint(const AudioClipPtr& clip, const glm::vec3& position, float volume = 1.0f);

    /// Where sounds are heard from: the first enabled AudioListener, else the main camera, else
    /// nowhere (3D sounds are then silent, 2D ones play as usual).
    const Transform* listener() const;
    /// True while an enabled reverb filter exists.
    bool reverbOn() const { return !reverbFilters_.empty(); }
    /// Emitters playing now (sources, generated sounds, one-shots).
    const std::vector<AudioEmitter*>& emitters() const { return emitters_; }

    /// The mixer; the front end keeps it (and so the clips its voices read) alive while its
    /// device runs.
    AudioMixer& mixer() { return *mixer_; }
    const std::shared_ptr<AudioMixer>& sharedMixer() const { return mixer_; }

    /// Once per frame, at its end (Engine::frame): places every playing emitter, switches the
    /// reverb, and advances the mixer by `realSeconds`.
    void update(double realSeconds);

    // ----- kept current by the components -----
    void add(AudioListener& listener);
    void remove(AudioListener& listener);
    void add(AudioReverbFilter& filter);
    void remove(AudioReverbFilter& filter);
    void add(AudioEmitter& emitter);
    void remove(AudioEmitter& emitter);

private:
    struct OneShot;

    Engine& engine_;
    std::shared_ptr<AudioMixer> mixer_;
    bool paused_ = false;
    float volume_ = 1.0f;
    std::vector<AudioEmitter*> emitters_;
    std::vector<AudioListener*> listeners_;
    std::vector<AudioReverbFilter*> reverbFilters_;
    std::vector<std::unique_ptr<OneShot>> oneShots_;
};

}  // namespace engine
