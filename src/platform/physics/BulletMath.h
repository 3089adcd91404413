#pragma once
// Conversions between glm (engine) and Bullet values. Internal to the physics package.
//
// Both sides use the same algebra (column vectors, unit quaternions rotating by q·v·q*), so the
// engine's left-handed reading of the axes carries over unchanged: a positive angular velocity
// about +y turns +z towards +x, as the engine's Euler angles do.

#include <cmath>

#include <btBulletDynamicsCommon.h>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/engine/Transform.h"

namespace physics::detail {

inline btVector3 toBt(const glm::vec3& v) { return {v.x, v.y, v.z}; }
inline glm::vec3 toGlm(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion toBt(const glm::quat& q) { return {q.x, q.y, q.z, q.w}; }
inline glm::quat toGlm(const btQuaternion& q) { return glm::quat(q.w(), q.x(), q.y(), q.z()); }

/// The world frame of a transform: position and rotation, without scale (scale goes into shapes).
inline btTransform frameOf(const engine::Transform& t) { return btTransform(toBt(t.rotation()), toBt(t.position())); }

inline bool nearlyEqual(const btTransform& a, const btTransform& b, float tolerance = 1e-5f) {
    if ((a.getOrigin() - b.getOrigin()).length2() > tolerance * tolerance) return false;
    const btQuaternion qa = a.getRotation();
    const btQuaternion qb = b.getRotation();
    return std::abs(qa.dot(qb)) > 1.0f - tolerance;
}

inline bool nearlyEqual(const glm::vec3& a, const glm::vec3& b, float tolerance = 1e-5f) {
    return glm::all(glm::lessThanEqual(glm::abs(a - b), glm::vec3(tolerance)));
}

}  // namespace physics::detail
