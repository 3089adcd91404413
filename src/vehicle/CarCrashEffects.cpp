/*
 * Turns a collision's impulse into a crash sound and a camera shake. Crash takes volume and
 * amplitude from two pure functions, starts the sound, then passes the shake to the main camera's
 * controller and to the joint. The joint's shake is played here, frame by frame in onLateFrame,
 * around the rest position that onStart recorded.
 */
#include "vehicle/CarCrashEffects.h"

#include <algorithm>

#include "platform/engine/AudioComponents.h"
#include "platform/engine/AudioSource.h"
#include "platform/engine/Camera.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Transform.h"
#include "vehicle/VehicleTarvekCameraController.h"

float CarCrashEffects::VolumeFor(float impulse) const {
    // The negated comparison also sends a NaN impulse to silence.
    if (!(impulse >= soundImpulse)) return 0.0f;
    // At least 1, so equal thresholds cannot divide by zero. With the defaults 13250 N·s gives 0.2
    // + 0.8 × 11750 / 23500 = 0.6.
    const float span = std::max(fullImpulse - soundImpulse, 1.0f);
    return std::min(1.0f, 0.2f + 0.8f * (impulse - soundImpulse) / span);
}

float CarCrashEffects::ShakeFor(float impulse) const {
    if (!(impulse >= shakeImpulse)) return 0.0f;
    // The shake starts at a step, not at zero: with the defaults 7000 N·s already gives 0.12 ×
    // 0.28 = 0.0336 m.
    return shakeAmplitude * std::min(1.0f, impulse / std::max(fullImpulse, 1.0f));
}

void CarCrashEffects::onStart() {
    if (engine::Transform* joint = shakeJoint.get()) jointRest_ = joint->localPosition();
}

void CarCrashEffects::Crash(float impulse) {
    const float volume = VolumeFor(impulse);
    // A hit too weak to be heard ends here, so it never shakes the camera either, even if
    // shakeImpulse is set below soundImpulse.
    if (volume <= 0.0f) return;
    ++crashCount;
    lastImpulse = impulse;
    lastVolume = volume;
    if (engine::AudioSource* sound = crashSound.get()) {
        // What is left of a playing crash: its volume, fading over the clip.
        float left = 0.0f;
        if (sound->isPlaying() && sound->clip() && sound->clip()->length() > 0.0) {
            // A crash played at 0.8 and halfway through its clip counts as 0.4, so a new hit at
            // 0.6 restarts it.
            left = sound->volume * static_cast<float>(1.0 - sound->time() / sound->clip()->length());
        }
        if (volume > left) {
            sound->volume = volume;
            sound->play();
        }
    }
    const float amplitude = ShakeFor(impulse);
    if (amplitude <= 0.0f) return;
    if (engine::Camera* camera = engine::Camera::main(engine())) {
        if (auto* controller = camera->getComponent<VehicleTarvekCameraController>(); controller && controller->enabled()) {
            controller->shake(amplitude, shakeSeconds);
        }
    }
    // A weaker hit leaves the running shake alone; the comparison is with that shake's starting
    // amplitude, not with what remains of it.
    if (shakeJoint && (!jointShaking_ || amplitude > jointAmplitude_)) {
        jointShaking_ = true;
        jointAmplitude_ = amplitude;
        jointElapsed_ = 0.0f;
    }
}

void CarCrashEffects::onLateFrame() {
    if (!jointShaking_) return;
    engine::Transform* joint = shakeJoint.get();
    if (!joint) {
        jointShaking_ = false;
        return;
    }
    if (jointElapsed_ >= shakeSeconds) {
        // Puts the joint back exactly at rest, so no offset is left over from the last shaken
        // frame.
        joint->setLocalPosition(jointRest_);
        jointShaking_ = false;
        return;
    }
    // Offsets are taken from the fixed rest position, so they do not add up over frames.
    joint->setLocalPosition(jointRest_ + vehicle::shakeOffset(jointElapsed_, shakeSeconds, jointAmplitude_));
    jointElapsed_ += static_cast<float>(engine().time().deltaTime);
}

void CarCrashEffects::onCollisionEnter(const engine::CollisionInfo& collision) { Crash(glm::length(collision.impulse)); }

void CarCrashEffects::describe(engine::ComponentType<CarCrashEffects>& type) {
    type.field("crashSound", &CarCrashEffects::crashSound)
        .field("shakeJoint", &CarCrashEffects::shakeJoint)
        .field("soundImpulse", &CarCrashEffects::soundImpulse)
        .field("fullImpulse", &CarCrashEffects::fullImpulse)
        .field("shakeImpulse", &CarCrashEffects::shakeImpulse)
        .field("shakeSeconds", &CarCrashEffects::shakeSeconds)
        .field("shakeAmplitude", &CarCrashEffects::shakeAmplitude);
}
