/*
 * Turns a camera's pose and lens fields into view and projection matrices, and derives culling
 * planes, viewport points and rays from them. The projection is left-handed with clip depth −1…1;
 * the near plane in fromMatrix and the two depths in viewportPointToRay rely on that range, so
 * they must change together. Enabling and disabling add the camera to the RenderWorld and take it
 * out, and main searches that list.
 */
#include "Camera.h"

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "Engine.h"
#include "Entity.h"
#include "RenderComponents.h"
#include "RenderWorld.h"
#include "Transform.h"

namespace engine {

Frustum Frustum::fromMatrix(const glm::mat4& m) {
    // Planes from the rows of the clip matrix: −w ≤ x, y, z ≤ w inside the volume.
    const auto row = [&m](int i) { return glm::vec4(m[0][i], m[1][i], m[2][i], m[3][i]); };
    const glm::vec4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
    Frustum f{{r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2}};
    for (auto& p : f.planes) {
        // Dividing the whole plane by its normal's length turns dot(normal, p) + d into a
        // distance; a zero normal is left alone to avoid dividing by zero.
        const float len = glm::length(glm::vec3(p));
        if (len > 0.0f) p /= len;
    }
    return f;
}

bool Frustum::contains(const glm::vec3& point) const {
    for (const auto& p : planes) {
        if (glm::dot(glm::vec3(p), point) + p.w < 0.0f) return false;
    }
    return true;
}

bool Frustum::intersects(const Bounds& box) const {
    for (const auto& p : planes) {
        const glm::vec3 n(p);
        // How far the box extends from its centre along n: with n = (1, 0, 0) and extents (2, 1,
        // 1) the reach is 2, so a centre 1.5 outside the plane passes (0.5) and one 3 outside
        // fails (−1).
        const float reach = glm::dot(glm::abs(n), box.extents);
        if (glm::dot(n, box.center) + p.w + reach < 0.0f) return false;
    }
    return true;
}

Camera* Camera::main(Engine& engine) {
    const RenderWorld* world = engine.service<RenderWorld>();
    if (!world) return nullptr;
    for (Camera* camera : world->cameras()) {
        if (camera->isActiveAndEnabled() && camera->entity().compareTag("MainCamera")) return camera;
    }
    return nullptr;
}

glm::mat4 Camera::viewMatrix() const {
    const Transform& t = transform();
    // The inverse of the pose: move the camera to the origin first, then undo its rotation. The
    // conjugate is the inverse only for a unit quaternion.
    return glm::mat4_cast(glm::conjugate(t.rotation())) * glm::translate(glm::mat4(1.0f), -t.position());
}

float Camera::verticalFieldOfView(float aspect) const {
    const float fov = glm::clamp(fieldOfView, 1.0f, 179.0f);
    if (!fieldOfViewOnShortSide || !(aspect > 0.0f) || aspect >= 1.0f) return fov;
    // Half-angle tangents scale with the viewport's sides: 60° across the width at aspect 0.5
    // gives tan 30° / 0.5 = 1.155, so about 98.2° vertically.
    const float vertical = 2.0f * std::atan(std::tan(glm::radians(fov) * 0.5f) / aspect);
    return glm::clamp(glm::degrees(vertical), 1.0f, 179.0f);
}

glm::mat4 Camera::projectionMatrix(float aspect) const {
    const float fov = verticalFieldOfView(aspect);
    // Fallbacks keep the planes apart and in front of the eye, since the projection divides by
    // their difference: near 0.3 with far 0.2 gives far 1.3.
    const float nearPlane = nearClip > 0.0f ? nearClip : 0.01f;
    const float farPlane = farClip > nearPlane ? farClip : nearPlane + 1.0f;
    return glm::perspectiveLH_NO(glm::radians(fov), aspect > 0.0f ? aspect : 1.0f, nearPlane, farPlane);
}

glm::vec3 Camera::worldToViewportPoint(const glm::vec3& world, float aspect) const {
    const glm::vec4 view = viewMatrix() * glm::vec4(world, 1.0f);
    const glm::vec4 clip = projectionMatrix(aspect) * view;
    // A point level with the camera has w = 0, so a tiny value stands in for the divisor. Behind
    // the camera w is negative and x and y come out mirrored; callers must look at z.
    const float w = std::abs(clip.w) > 1e-9f ? clip.w : 1e-9f;
    return {clip.x / w * 0.5f + 0.5f, clip.y / w * 0.5f + 0.5f, view.z};
}

Ray Camera::viewportPointToRay(const glm::vec2& point, float aspect) const {
    const glm::mat4 inverse = glm::inverse(projectionMatrix(aspect) * viewMatrix());
    const glm::vec2 ndc = point * 2.0f - 1.0f;
    glm::vec4 nearPoint = inverse * glm::vec4(ndc, -1.0f, 1.0f);
    glm::vec4 farPoint = inverse * glm::vec4(ndc, 1.0f, 1.0f);
    nearPoint /= nearPoint.w;
    farPoint /= farPoint.w;
    return {glm::vec3(nearPoint), glm::normalize(glm::vec3(farPoint - nearPoint))};
}

void Camera::onEnable() {
    if (auto* world = RenderWorld::of(engine())) world->add(*this);
}

void Camera::onDisable() {
    if (auto* world = engine().service<RenderWorld>()) world->remove(*this);
}

void Camera::describe(ComponentType<Camera>& type) {
    type.field("fieldOfView", &Camera::fieldOfView)
        .field("fieldOfViewOnShortSide", &Camera::fieldOfViewOnShortSide)
        .field("nearClip", &Camera::nearClip)
        .field("farClip", &Camera::farClip)
        .property<LayerMask>("cullingMask", [](Camera& c, const LayerMask& m) { c.cullingMask = m.bits; })
        .field("clearFlags", &Camera::clearFlags)
        .field("backgroundColor", &Camera::backgroundColor)
        .field("depth", &Camera::depth)
        .field("viewport", &Camera::viewport)
        .enabledProperty();
}

}  // namespace engine
