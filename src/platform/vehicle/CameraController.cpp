/*
 * Places the camera entity once per late frame according to the current mode, then adds any
 * running shake on top. Smooth follow and orbit keep their own heading, height and angles between
 * frames instead of reading them back from the transform, so the shake never feeds into them. Both
 * pass a position and a point to lookAt, which sets the final pose, while fixed mode copies a
 * transform directly.
 */
#include "platform/vehicle/CameraController.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/ComponentRegistry.h"

namespace vehicle {

namespace {
/// The signed difference b − a of two headings in degrees, in (−180, 180].
float deltaAngle(float a, float b) {
    // fmod keeps the sign of b − a and leaves it within ±360, so a single correction is enough.
    // From 350 to 10 the raw difference is −340, which becomes 20: the short way round.
    float d = std::fmod(b - a, 360.0f);
    if (d > 180.0f) d -= 360.0f;
    if (d <= -180.0f) d += 360.0f;
    return d;
}

/// Exponential approach: the share of the remaining gap closed in `dt` at `rate` per second.
float approach(float rate, float dt) { return 1.0f - std::exp(-rate * dt); }
}  // namespace

glm::vec3 shakeOffset(float elapsed, float seconds, float amplitude) {
    // Negating the comparison also rejects NaN, and a zero length never reaches the division
    // below.
    if (!(seconds > 0.0f) || elapsed >= seconds || elapsed < 0.0f) return glm::vec3(0.0f);
    // Squaring the remaining share makes the shake fade fast: halfway through, left is 0.5 and a
    // quarter of the amplitude remains.
    const float left = 1.0f - elapsed / seconds;
    const float a = amplitude * left * left;
    return {a * std::sin(elapsed * 53.0f), 0.7f * a * std::sin(elapsed * 71.0f + 1.3f), 0.0f};
}

void CameraController::shake(float amplitude, float seconds) {
    if (!(amplitude > 0.0f) || !(seconds > 0.0f)) return;
    // Strength is compared as it stands now, using the same fade as shakeOffset. A 0.4 m shake
    // halfway through has 0.1 m left, so a new one of 0.2 m takes over and one of 0.1 m is
    // dropped.
    const float left = shakeSeconds_ > 0.0f ? std::max(0.0f, 1.0f - shakeElapsed_ / shakeSeconds_) : 0.0f;
    if (amplitude <= shakeAmplitude_ * left * left) return;
    shakeAmplitude_ = amplitude;
    shakeSeconds_ = seconds;
    shakeElapsed_ = 0.0f;
}

void CameraController::onLateFrame() {
    // Clearing the flags makes a mode that is entered again start from the target's current
    // heading, not from angles left over from its last use.
    if (mode != lastMode_) {
        followStarted_ = false;
        orbitStarted_ = false;
        lastMode_ = mode;
    }
    switch (mode) {
        case Mode::Fixed: placeFixed(); break;
        case Mode::SmoothFollow: placeSmoothFollow(static_cast<float>(engine().time().deltaTime)); break;
        case Mode::MouseOrbit: placeOrbit(); break;
    }
    if (shakeElapsed_ < shakeSeconds_) {
        engine::Transform& t = transform();
        // The camera's rotation turns the offset into world space, so the wobble runs along the
        // view's own sideways and up axes. Time advances afterwards, so a new shake is first drawn
        // at elapsed 0.
        t.setPosition(t.position() + t.rotation() * shakeOffset(shakeElapsed_, shakeSeconds_, shakeAmplitude_));
        shakeElapsed_ += static_cast<float>(engine().time().deltaTime);
    }
}

void CameraController::lookAt(const glm::vec3& from, const glm::vec3& at) {
    glm::vec3 dir = at - from;
    // Points closer than 0.1 mm give no usable direction, and normalising a zero vector would
    // yield NaN. The whole pose, position included, then stays as it was.
    if (glm::dot(dir, dir) < 1e-8f) return;
    dir = glm::normalize(dir);
    // Yaw about y from +z, then pitch about the camera's x (positive looks down).
    const float yaw = std::atan2(dir.x, dir.z);
    // Rounding can push dir.y just past ±1, where asin returns NaN, hence the clamp. A target
    // below has negative dir.y, so −0.5 gives a pitch of +30 degrees.
    const float pitch = -std::asin(std::clamp(dir.y, -1.0f, 1.0f));
    transform().setPositionAndRotation(from, engine::quatFromEuler({glm::degrees(pitch), glm::degrees(yaw), 0.0f}));
}

void CameraController::placeFixed() {
    engine::Transform* at = targetFixedPosition ? targetFixedPosition.get() : target.get();
    if (!at) return;
    transform().setPositionAndRotation(at->position(), at->rotation());
}

void CameraController::placeSmoothFollow(float dt) {
    engine::Transform* t = target.get();
    if (!t) return;
    const glm::vec3 pos = t->position();
    const glm::vec3 forward = t->forward();
    const float wantedYaw = glm::degrees(std::atan2(forward.x, forward.z));
    const float wantedHeight = pos.y + smoothFollow.height;
    if (!followStarted_) {
        followYaw_ = wantedYaw;
        followHeight_ = wantedHeight;
        followStarted_ = true;
    } else {
        // The exponential share keeps the easing independent of frame rate for a steady target. At
        // damping 4 and 1/60 s it closes about 6.4% of the gap, so 20 degrees shrink by about 1.3.
        // followYaw_ may run past 360, which deltaAngle and the sines below tolerate.
        followYaw_ += deltaAngle(followYaw_, wantedYaw) * approach(smoothFollow.rotationDamping, dt);
        followHeight_ += (wantedHeight - followHeight_) * approach(smoothFollow.heightDamping, dt);
    }
    const float yaw = glm::radians(followYaw_);
    // The offset is horizontal and uses the smoothed heading, so the camera swings round late in a
    // turn. Its y is then replaced by the smoothed height.
    glm::vec3 place = pos - glm::vec3(std::sin(yaw), 0.0f, std::cos(yaw)) * smoothFollow.distance;
    place.y = followHeight_;
    lookAt(place, pos + glm::vec3(0.0f, smoothFollow.lookAhead, 0.0f));
}

void CameraController::placeOrbit() {
    engine::Transform* t = target.get();
    if (!t) return;
    if (!orbitStarted_) {
        const glm::vec3 f = t->forward();
        orbitAngles_ = {glm::degrees(std::atan2(f.x, f.z)), 20.0f};
        orbitStarted_ = true;
    }
    // The first pointer held down drags the orbit.
    for (const engine::Pointer& p : engine().input().pointers()) {
        if (p.phase == engine::PointerPhase::Moved) {
            orbitAngles_.x += p.delta.x * orbit.degreesPerPixel;
            // The subtraction makes a negative delta.y raise the pitch: from 20 degrees, −100
            // pixels at 0.3 gives 50, and −300 would give 110 but stops at the default limit of
            // 80.
            orbitAngles_.y = std::clamp(orbitAngles_.y - p.delta.y * orbit.degreesPerPixel, orbit.minPitch, orbit.maxPitch);
            break;
        }
    }
    // orbitAngles_ holds yaw in x and pitch in y, while the Euler vector takes pitch first.
    const glm::quat rotation = engine::quatFromEuler({orbitAngles_.y, orbitAngles_.x, 0.0f});
    const glm::vec3 pos = t->position();
    lookAt(pos + rotation * glm::vec3(0.0f, 0.0f, -orbit.distance), pos);
}

void CameraController::describe(engine::ComponentType<CameraController>& type) {
    // The plain name "distance" sets the smooth-follow distance; the orbit's is "orbitDistance".
    type.field("mode", &CameraController::mode)
        .field("target", &CameraController::target)
        .field("targetFixedPosition", &CameraController::targetFixedPosition)
        .property<float>("distance", [](CameraController& c, const float& v) { c.smoothFollow.distance = v; })
        .property<float>("height", [](CameraController& c, const float& v) { c.smoothFollow.height = v; })
        .property<float>("heightDamping", [](CameraController& c, const float& v) { c.smoothFollow.heightDamping = v; })
        .property<float>("rotationDamping", [](CameraController& c, const float& v) { c.smoothFollow.rotationDamping = v; })
        .property<float>("orbitDistance", [](CameraController& c, const float& v) { c.orbit.distance = v; });
}

}  // namespace vehicle
