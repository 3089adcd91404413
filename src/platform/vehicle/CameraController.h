#pragma once
// The vehicle camera: places its entity (the main camera) after the per-frame calls, in one of
// three modes — fixed at a transform, smoothly following behind and above a target, or orbiting
// a target under pointer drag — and shakes it for a moment when asked (a crash).

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/engine/Engine.h"

namespace vehicle {

/// Smooth-follow tuning.
struct SmoothFollowSettings {
    float distance = 6.0f;         ///< metres behind the target
    float height = 2.2f;           ///< metres above the target
    float heightDamping = 3.0f;    ///< 1/s: how fast the height catches up
    float rotationDamping = 4.0f;  ///< 1/s: how fast the heading catches up
    float lookAhead = 0.6f;        ///< metres above the target the camera looks at
};

/// Orbit tuning.
struct OrbitSettings {
    float distance = 8.0f;        ///< metres from the target
    float degreesPerPixel = 0.3f; ///< drag sensitivity
    float minPitch = -10.0f;      ///< degrees
    float maxPitch = 80.0f;       ///< degrees
};

/// The offset (metres, in the shaken object's own x and y) of a shake `elapsed` seconds into a
/// shake of `seconds` that started at `amplitude` metres: two uneven wobbles dying away
/// quadratically, zero from `seconds` on.
glm::vec3 shakeOffset(float elapsed, float seconds, float amplitude);

class CameraController : public engine::Component {
public:
    static void describe(engine::ComponentType<CameraController>& type);  ///< the fields scene files may set
    enum class Mode { Fixed = 0, SmoothFollow = 1, MouseOrbit = 2 };

    Mode mode = Mode::SmoothFollow;
    engine::Ref<engine::Transform> target;               ///< what to follow or orbit
    engine::Ref<engine::Transform> targetFixedPosition;  ///< where to sit in Fixed mode (target when absent)
    SmoothFollowSettings smoothFollow;
    OrbitSettings orbit;

    void onLateFrame() override;

    /// Shakes the camera about where its mode puts it for `seconds` of game time, starting at
    /// `amplitude` metres. A shake replaces one that would now be weaker, and is ignored otherwise.
    void shake(float amplitude, float seconds);
    /// Seconds of shaking left (0 when still).
    float shakeLeft() const { return shakeElapsed_ < shakeSeconds_ ? shakeSeconds_ - shakeElapsed_ : 0.0f; }

    /// Yaw and pitch of the orbit, degrees.
    glm::vec2 orbitAngles() const { return orbitAngles_; }

private:
    void placeFixed();
    void placeSmoothFollow(float dt);
    void placeOrbit();
    void lookAt(const glm::vec3& from, const glm::vec3& at);

    Mode lastMode_ = Mode::SmoothFollow;
    bool followStarted_ = false;  ///< false: the next smooth-follow frame snaps to its wanted place
    float followYaw_ = 0.0f;      ///< degrees
    float followHeight_ = 0.0f;   ///< metres, world
    glm::vec2 orbitAngles_{0.0f, 20.0f};
    bool orbitStarted_ = false;
    float shakeAmplitude_ = 0.0f;
    float shakeSeconds_ = 0.0f;
    float shakeElapsed_ = 0.0f;
};

}  // namespace vehicle

DRIVESIM_ENUM_NAMES(vehicle::CameraController::Mode, Fixed, SmoothFollow, MouseOrbit);
