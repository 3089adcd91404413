/*
 * Drives independent world objects from engine hooks: collider events switch one shared reverb
 * filter, and frame hooks overwrite an object's own rotation. The camera-facing and the
 * downward-pointing object both go through lookRotation and keep their last rotation when it finds
 * none. The spinning object accumulates its angle in a field instead of reading it back each
 * frame.
 */
#include "modes/WorldBehaviours.h"

#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "menus/GameMenuReferences.h"
#include "menus/Manager_GameMenu.h"
#include "platform/engine/Camera.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Transform.h"

namespace {

/// The rotation whose forward axis is `forward` and whose up axis leans towards `up`; null when
/// either is too short or they are parallel.
bool lookRotation(const glm::vec3& forward, const glm::vec3& up, glm::quat& out) {
    const float f = glm::length(forward);
    if (f < 1e-6f) return false;
    const glm::vec3 dir = forward / f;
    // A near-zero cross product means up and dir are parallel, which leaves the roll undefined.
    // For dir (0,-1,0) and up (0,0,1) it is (1,0,0), so that pair passes.
    const glm::vec3 side = glm::cross(up, dir);
    if (glm::length(side) < 1e-6f) return false;
    out = glm::quatLookAtLH(dir, up);
    return true;
}

}  // namespace

// ----- TunnelReverb -----

void TunnelReverb::onTriggerEnter(engine::Component&) { SetReverb(true); }

void TunnelReverb::onTriggerExit(engine::Component&) { SetReverb(false); }

// A missing manager, references object or filter leaves the reverb as it is.
void TunnelReverb::SetReverb(bool on) {
    if (Manager_GameMenu::applicationIsQuitting()) return;
    Manager_GameMenu* menu = Manager_GameMenu::instance();
    GameMenuReferences* references = menu ? menu->gameMenuReferences.get() : nullptr;
    engine::AudioReverbFilter* filter = references ? references->reverbFilter.get() : nullptr;
    if (filter) filter->setEnabled(on);
}

// ----- Billboard -----

void Billboard::onFrame() {
    engine::Camera* camera = engine::Camera::main(engine());
    if (!camera) return;
    glm::quat rotation;
    if (lookRotation(camera->transform().position() - transform().position(), glm::vec3(0, 1, 0), rotation)) {
        transform().setRotation(rotation);
    }
}

// ----- Rotate -----

void Rotate::onStart() { angle = transform().eulerAngles(); }

void Rotate::onFrame() {
    // The remainder keeps the angle bounded: 350 plus 0.2 s of turning makes 370, stored as 10.
    angle.y = std::fmod(angle.y + kDegreesPerSecond * static_cast<float>(engine().time().deltaTime), 360.0f);
    transform().setEulerAngles(angle);
}

// ----- LimitRotation -----

void LimitRotation::onFrame() {
    const engine::Transform* parent = transform().parent();
    const glm::vec3 heading = parent ? parent->forward() : glm::vec3(0, 0, 1);
    glm::quat rotation;
    if (lookRotation(glm::vec3(0, -1, 0), heading, rotation)) transform().setRotation(rotation);
}
