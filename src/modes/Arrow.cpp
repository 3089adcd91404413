/*
 * Turns the arrow in two stages each late frame: the helper is slerped in world space towards the
 * target, then its local rotation is copied to the arrow. Nothing turns until Init has made a
 * helper; onEnable calls it only if `from` is already set, so code that sets `from` later has to
 * call Init itself.
 */
#include "modes/Arrow.h"

#include <algorithm>

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Engine.h"

void Arrow::describe(engine::ComponentType<Arrow>& type) {
    type.field("rotationSpeed", &Arrow::rotationSpeed).field("to", &Arrow::to).field("from", &Arrow::from);
}

glm::quat lookRotation(const glm::vec3& direction, const glm::vec3& up) {
    const float length = glm::length(direction);
    // Written as a negated comparison so that a NaN length also ends in the identity.
    if (!(length > 0.0f)) return glm::quat(1, 0, 0, 0);
    const glm::vec3 forward = direction / length;
    const glm::vec3 right = glm::cross(up, forward);
    const float rightLength = glm::length(right);
    if (!(rightLength > 1e-6f)) return glm::quat(1, 0, 0, 0);
    // Left-handed axes: right = up × forward, and the basis (right, up, forward) is the rotation.
    const glm::vec3 x = right / rightLength;
    const glm::mat3 basis(x, glm::cross(forward, x), forward);
    return glm::normalize(glm::quat_cast(basis));
}

void Arrow::Init() {
    // Init may run from onEnable and again from the circuit's start, so the earlier helper goes
    // first and two never pile up.
    if (engine::Transform* old = arrowHelper.get()) engine().destroy(&old->entity());
    arrowHelper = nullptr;
    engine::Transform* camera = from.get();
    if (!camera) return;
    engine::Entity* helper = engine().createEntity("Arrow Helper", camera);
    helper->transform().setLocalPosition(glm::vec3(0.0f));
    helper->transform().setLocalRotation(glm::quat(1, 0, 0, 0));
    arrowHelper = &helper->transform();
}

void Arrow::onEnable() {
    myTransform = &transform();
    if (from) Init();
}

void Arrow::onLateFrame() {
    engine::Transform* target = to.get();
    engine::Transform* helper = arrowHelper.get();
    if (!target || !from || !helper) return;
    const glm::vec3 d = target->position() - helper->position();
    if (glm::length(d) <= 0.001f) return;
    const float dt = static_cast<float>(engine().time().deltaTime);
    // At 8 per second a 0.02 s frame gives 0.16; from 0.125 s on the clamp holds it at 1, so a
    // long frame cannot overshoot.
    const float t = std::clamp(rotationSpeed * dt, 0.0f, 1.0f);
    const glm::quat toward = lookRotation(d);
    if (glm::dot(glm::vec3(toward * glm::vec3(0, 0, 1)), d) <= 0.0f) return;  // straight up or down: no heading to turn to
    helper->setRotation(glm::normalize(glm::slerp(helper->rotation(), toward, t)));
    if (engine::Transform* own = myTransform.get()) own->setLocalRotation(helper->localRotation());
}

void Arrow::onDestroy() {
    // The helper lives under the camera, in another scene: it goes with the arrow.
    if (engine::Transform* helper = arrowHelper.get()) engine().destroy(&helper->entity());
}
