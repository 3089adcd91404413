#pragma once
// The traffic manager: the shared traffic settings of a game scene. A spawner uses the settings
// of the first TrafficManager in the loaded scenes, else its own; in a mode without traffic the
// game destroys the manager's object and no spawner runs.

#include <cstdint>

#include "platform/engine/Component.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/FieldCodec.h"

namespace traffic {

struct TrafficSettings {
    int carCount = 36;                 ///< traffic cars kept around the player car, 0…200 (more count as 200)
    float spawnDistanceMin = 60.0f;    ///< m from the player car; never nearer
    float spawnDistanceMax = 150.0f;   ///< m; cars appear between the two
    float despawnDistance = 200.0f;    ///< m; a car further away is removed
    float viewHalfAngle = 70.0f;       ///< degrees off the main camera's forward axis that count as in view, when
                                       ///< the camera has no Camera component (else its field of view decides)
    float speedFactor = 1.0f;          ///< share of the lanes' speed limits traffic drives, 0.1…1.5
    /// Traffic-car template used when the spawner names none; empty: the compact car.
    engine::TemplateRef carTemplate;
};

/// A car count that overrides every spawner's settings in one engine (the command line's
/// `--traffic-cars`): an engine service.
struct TrafficCarCountOverride {
    int carCount = 0;
};

class TrafficManager : public engine::Component, public TrafficSettings {
public:
    /// The fields scene files may set.
    static void describe(engine::ComponentType<TrafficManager>& type) {
        type.field("carCount", &TrafficManager::carCount)
            .field("spawnDistanceMin", &TrafficManager::spawnDistanceMin)
            .field("spawnDistanceMax", &TrafficManager::spawnDistanceMax)
            .field("despawnDistance", &TrafficManager::despawnDistance)
            .field("viewHalfAngle", &TrafficManager::viewHalfAngle)
            .field("speedFactor", &TrafficManager::speedFactor)
            .field("carTemplate", &TrafficManager::carTemplate);
    }
};

}  // namespace traffic
