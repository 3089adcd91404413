#pragma once
// Conversions between glm (settings, reports) and Bullet (simulation). Internal to the package.

#include <LinearMath/btTransform.h>
#include <LinearMath/btVector3.h>
#include <glm/vec3.hpp>

namespace vehicle {

inline btVector3 toBt(const glm::vec3& v) { return {v.x, v.y, v.z}; }
inline glm::vec3 toGlm(const btVector3& v) {
    return {static_cast<float>(v.x()), static_cast<float>(v.y()), static_cast<float>(v.z())};
}

}  // namespace vehicle
