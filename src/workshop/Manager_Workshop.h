#pragma once
// The workshop manager, on the persistent manager object: keeps where the car reappears in the
// world after a visit to the workshop, starts the workshop scene, and knows the workshop's screen
// while that scene is loaded.

#include <glm/glm.hpp>

#include "core/Singleton.h"

class GUI_Workshop;

class Manager_Workshop : public Singleton<Manager_Workshop> {
public:
    glm::vec3 carSpawnPoint2GamePosition{0.0f};  ///< world position the car returns to
    glm::vec3 carSpawnPoint2GameRotation{0.0f};  ///< its rotation, Euler angles in degrees
    engine::Ref<GUI_Workshop> gui_Workshop;      ///< the workshop's screen; it writes itself here when created

    /// Records the world position and Euler angles of `carSpawnPoint` as the return place (and,
    /// when it stands in a zone's scene, that zone as the one to load on the way back), then has
    /// the scenario loader load the workshop scene. The scenario loader reads the return place
    /// when the game is assembled again from the workshop.
    void LoadWorkshopScene(const engine::Transform& carSpawnPoint);
};
