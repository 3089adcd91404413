#pragma once
// The workshop manager. So far it keeps where the car returns to from the workshop.

#include <glm/glm.hpp>

#include "core/Singleton.h"

class Manager_Workshop : public Singleton<Manager_Workshop> {
public:
    glm::vec3 carSpawnPoint2GamePosition{0.0f};  ///< world position the car returns to
    glm::vec3 carSpawnPoint2GameRotation{0.0f};  ///< its rotation, Euler angles in degrees
};
