#pragma once

#include <glm/glm.hpp>

#include "platform/engine/Component.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/FieldCodec.h"

/// Tuning of the car loader: the player car's template and the start point outside checkpoint mode.
class Config_CarLoader : public engine::Component {
public:
    /// The fields scene files may set.
    static void describe(engine::ComponentType<Config_CarLoader>& type) {
        type.field("playerCarPrefab", &Config_CarLoader::playerCarPrefab)
            .field("carPostitionInitialSpawnPoint", &Config_CarLoader::carPostitionInitialSpawnPoint)
            .field("carEulerRotationInitialSpawnPoint", &Config_CarLoader::carEulerRotationInitialSpawnPoint);
    }
    engine::TemplateRef playerCarPrefab;
    glm::vec3 carPostitionInitialSpawnPoint{0.0f};      ///< world position, metres
    glm::vec3 carEulerRotationInitialSpawnPoint{0.0f};  ///< Euler angles, degrees
};
