#pragma once
// glm <-> Bullet vectors (settings and reports are glm, the simulation is Bullet). Internal to the
// package; the physics package has its own, fuller set, which this library does not depend on.

#include <LinearMath/btTransform.h>
#include <LinearMath/btVector3.h>
#include <glm/vec3.hpp>

namespace vehicle {

inline btVector3 toBt(const glm::vec3& v) { return {v.x, v.y, v.z}; }
inline glm::vec3 toGlm(const btVector3& v) {
    return {static_cast<float>(v.x()), static_cast<float>(v.y()), static_cast<float>(v.z())};
}

}  // namespace vehicle
