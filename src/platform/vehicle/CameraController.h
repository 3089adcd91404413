#pragma once
// The vehicle camera: places its entity (the main camera) after the per-frame calls, in one of
// three modes — fixed at a transform, smoothly following behind and above a target, or orbiting
// a target under pointer drag.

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
};

}  // namespace vehicle

DRIVESIM_ENUM_NAMES(vehicle::CameraController::Mode, Fixed, SmoothFollow, MouseOrbit);
