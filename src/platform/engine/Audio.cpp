/*
 * Turns the place and settings of each playing emitter into left and right gains once a frame,
 * advances the mixer, then drops the voices that have ended. Emitters, listeners and reverb
 * filters are held as raw pointers through add() and remove(), so they must be removed before they
 * are destroyed. One-shots are the exception: they are owned here until their sound ends.
 */
#include "Audio.h"

#include <algorithm>

#include <glm/gtc/quaternion.hpp>

#include "AudioEmitter.h"
#include "AudioListener.h"
#include "AudioMixer.h"
#include "AudioReverbFilter.h"
#include "Camera.h"
#include "ContentCache.h"
#include "Engine.h"
#include "Transform.h"

namespace engine {

namespace {

/// How much quieter the far ear hears a 3D sound from straight beside the listener.
constexpr float kPanDepth = 0.7f;

// Inverse-distance falloff: with a minimum of 1 and a maximum of 500, a sound 4 away gets 0.25,
// and at 500 it is cut to 0. The floor of 0.01 keeps the division away from zero, and a maximum
// below the minimum counts as equal to it.
float distanceGain(float distance, float minDistance, float maxDistance) {
    const float nearest = std::max(minDistance, 0.01f);
    if (distance <= nearest) return 1.0f;
    if (distance >= std::max(maxDistance, nearest)) return 0.0f;
    return nearest / distance;
}

// Adding twice has no effect and keeps the first position. Order matters: listener() takes the
// first enabled entry, and the reverb takes its settings from the last filter.
template <class T>
void addOnce(std::vector<T*>& list, T& item) {
    if (std::find(list.begin(), list.end(), &item) == list.end()) list.push_back(&item);
}

}  // namespace

// Members are built in declaration order, so settings must stay above the emitter that is
// constructed from it.
struct Audio::OneShot {
    AudioEmitterSettings settings;
    AudioEmitter emitter{settings};
};

Audio::Audio(Engine& engine) : engine_(engine), mixer_(std::make_shared<AudioMixer>()) {}

Audio::~Audio() {
    oneShots_.clear();
    // Emitters can outlive this object, so each is unhooked before the list is emptied.
    for (AudioEmitter* e : emitters_) {
        e->audio_ = nullptr;
        e->voice_ = {};
    }
    emitters_.clear();
    // A device that still runs (it holds the mixer) goes silent.
    mixer_->stopAll();
    mixer_->update(0.0);
}

Result<AudioClipPtr> Audio::clip(std::string_view path) { return engine_.content().clip(path); }

void Audio::playClipAtPoint(const AudioClipPtr& clip, const glm::vec3& position, float volume) {
    if (!clip) return;
    auto shot = std::make_unique<OneShot>();
    shot->settings.volume = volume;
    shot->settings.spatialBlend = 1.0f;
    shot->emitter.position = position;
    // The null owner marks a sound without a component, placed by emitter.position. If start()
    // fails, the shot is destroyed on return.
    if (shot->emitter.start(*this, clip, nullptr)) oneShots_.push_back(std::move(shot));
}

const Transform* Audio::listener() const {
    for (AudioListener* l : listeners_) {
        if (l->isActiveAndEnabled()) return &l->transform();
    }
    if (Camera* camera = Camera::main(engine_)) return &camera->transform();
    return nullptr;
}

void Audio::update(double realSeconds) {
    AudioMixer& mixer = *mixer_;
    const Transform* ear = listener();
    const glm::vec3 earPosition = ear ? ear->position() : glm::vec3(0.0f);
    // Turns world offsets into the listener's own axes, where x tells right from left. glm's
    // constructor takes w first, so the fallback is the identity rotation.
    const glm::quat toEar = ear ? glm::inverse(ear->rotation()) : glm::quat(1.0f, 0.0f, 0.0f, 0.0f);

    for (AudioEmitter* e : emitters_) {
        Component* owner = e->owner_.get();
        // hasOwner_ tells an emitter whose component has gone from a one-shot, which never had one
        // and must keep playing.
        if (e->hasOwner_ && !owner) {
            mixer.stop(e->voice_);  // its component went without stopping it
            continue;
        }
        const AudioEmitterSettings& s = e->settings();
        const float base = std::clamp(s.volume, 0.0f, 1.0f) * volume_;
        const float blend = std::clamp(s.spatialBlend, 0.0f, 1.0f);
        float left = base;
        float right = base;
        if (blend > 0.0f) {
            float near = 0.0f, leftEar = 1.0f, rightEar = 1.0f;
            if (ear) {
                const glm::vec3 where = owner ? owner->transform().position() : e->position;
                const glm::vec3 local = toEar * (where - earPosition);
                const float distance = glm::length(local);
                near = distanceGain(distance, s.minDistance, s.maxDistance);
                // Almost on top of the listener there is no usable direction, so both ears stay at
                // 1 and nothing is divided by zero.
                if (distance > 1e-3f) {
                    const float pan = std::clamp(local.x / distance, -1.0f, 1.0f);
                    leftEar = 1.0f - kPanDepth * std::max(pan, 0.0f);
                    rightEar = 1.0f - kPanDepth * std::max(-pan, 0.0f);
                }
            }
            // Blends the flat and the placed sound. With base 1, blend 1 and a source 2 away
            // directly to the right (minimum 1), near is 0.5 and leftEar 0.3, giving left 0.15 and
            // right 0.5. At blend 0.5 these become 0.575 and 0.75.
            left = base * ((1.0f - blend) + blend * near * leftEar);
            right = base * ((1.0f - blend) + blend * near * rightEar);
        }
        mixer.setGains(e->voice_, left, right);
        mixer.setPitch(e->voice_, std::clamp(s.pitch, 0.05f, 4.0f));
        mixer.setLoop(e->voice_, s.loop);
        mixer.setParams(e->voice_, e->params_);
    }
    if (reverbFilters_.empty()) {
        mixer.setReverb(false);
    } else {
        mixer.setReverb(true, static_cast<const ReverbSettings&>(*reverbFilters_.back()));
    }
    mixer.setPaused(paused_);
    mixer.update(realSeconds);

    // Runs after mixer.update(), so a voice that ended in this step leaves the list in the same
    // frame, with its emitter's links cleared first.
    std::erase_if(emitters_, [&](AudioEmitter* e) {
        if (mixer.isPlaying(e->voice_)) return false;
        e->audio_ = nullptr;
        e->voice_ = {};
        e->owner_.reset();
        return true;
    });
    // Comes after the sweep above, so an ended one-shot's pointer has left emitters_ before the
    // emitter itself is destroyed.
    std::erase_if(oneShots_, [](const std::unique_ptr<OneShot>& shot) { return !shot->emitter.isPlaying(); });
}

void Audio::add(AudioListener& listener) { addOnce(listeners_, listener); }
void Audio::remove(AudioListener& listener) { std::erase(listeners_, &listener); }
void Audio::add(AudioReverbFilter& filter) { addOnce(reverbFilters_, filter); }
void Audio::remove(AudioReverbFilter& filter) { std::erase(reverbFilters_, &filter); }
void Audio::add(AudioEmitter& emitter) { addOnce(emitters_, emitter); }
void Audio::remove(AudioEmitter& emitter) { std::erase(emitters_, &emitter); }

}  // namespace engine
