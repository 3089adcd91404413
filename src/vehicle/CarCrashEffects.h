#pragma once
// What a crash feels like on the player car: a hit plays the crash sound, louder the harder the
// hit, and a hard one shakes the camera for a moment. (The dents are the damage component's.)
//
// The impulse of a collision notice (N·s) decides: below `soundImpulse` nothing happens; from
// there the sound's volume grows linearly from 0.2 to 1 at `fullImpulse`; from `shakeImpulse`
// the camera shakes for `shakeSeconds`, by `shakeAmplitude` metres at `fullImpulse` and in
// proportion below it. A new hit restarts the sound only when it is louder than what is left of
// the one playing, so that the scrapes after a crash do not cut it short. The camera shakes
// through the main camera's controller, and through `shakeJoint` (the driver-seat joint the
// camera hangs on while the controller is off).

#include <glm/vec3.hpp>

#include "platform/engine/Component.h"
#include "platform/engine/FieldCodec.h"

namespace engine {
class AudioSource;
class Transform;
}  // namespace engine

class CarCrashEffects : public engine::Component {
public:
    static void describe(engine::ComponentType<CarCrashEffects>& type);  ///< the fields scene files may set

    // ----- template data -----
    engine::Ref<engine::AudioSource> crashSound;  ///< plays the crash clip
    engine::Ref<engine::Transform> shakeJoint;    ///< shaken too (the driver seat's camera joint)
    float soundImpulse = 1500.0f;                 ///< N·s: quieter hits make no sound
    float fullImpulse = 25000.0f;                 ///< N·s: the sound at full volume, the full shake
    float shakeImpulse = 7000.0f;                 ///< N·s: harder hits shake the camera
    float shakeSeconds = 0.45f;
    float shakeAmplitude = 0.12f;                 ///< metres

    // ----- reports -----
    int crashCount = 0;        ///< hits that made a sound
    float lastImpulse = 0.0f;  ///< N·s of the last such hit
    float lastVolume = 0.0f;   ///< the volume it was played at

    /// The volume of a hit: 0 below `soundImpulse`, then 0.2 … 1 up to `fullImpulse`.
    float VolumeFor(float impulse) const;
    /// The shake of a hit, metres: 0 below `shakeImpulse`, else in proportion to the impulse, up
    /// to `shakeAmplitude` at `fullImpulse`.
    float ShakeFor(float impulse) const;
    /// What a collision with this impulse (world space) does.
    void Crash(float impulse);

    void onStart() override;
    void onLateFrame() override;
    void onCollisionEnter(const engine::CollisionInfo& collision) override;

private:
    glm::vec3 jointRest_{0.0f};
    float jointAmplitude_ = 0.0f;
    float jointElapsed_ = 0.0f;
    bool jointShaking_ = false;
};
