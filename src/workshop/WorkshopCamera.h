#pragma once
// The workshop camera's second placement for a screen taller than wide. A landscape screen shows
// the car beside the screen's panel; a portrait one has the panel along the bottom and a narrow
// view, so the camera frames the car higher and wider there. The camera's own transform and field
// of view are the landscape placement; each frame the one that fits the screen is applied.

#include <glm/glm.hpp>

#include "platform/engine/Component.h"
#include "platform/engine/FieldCodec.h"

class WorkshopCamera : public engine::Component {
public:
    static void describe(engine::ComponentType<WorkshopCamera>& type);  ///< the fields scene files may set

    glm::vec3 portraitPosition{0.0f};  ///< local position on a portrait screen
    glm::vec3 portraitRotation{0.0f};  ///< local Euler angles (degrees) on a portrait screen
    float portraitFieldOfView = 60.0f; ///< vertical, degrees

    void onCreate() override;
    void onLateFrame() override;

private:
    glm::vec3 landscapePosition_{0.0f};
    glm::vec3 landscapeRotation_{0.0f};
    float landscapeFieldOfView_ = 60.0f;
};
