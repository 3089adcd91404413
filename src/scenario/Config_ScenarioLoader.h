#pragma once
// Tuning of the scenario loader: the build indices of the game's scenes and the starting zone.

#include "platform/engine/Engine.h"

class Config_ScenarioLoader : public engine::Component {
public:
    static void describe(engine::ComponentType<Config_ScenarioLoader>& type);  ///< the fields scene files may set
    enum class Zones { None = 0, City_A = 1, City_B = 2, Forest = 3 };

    int menuSceneIndex = 1;
    int gameSceneIndex = 2;
    int workshopSceneIndex = 3;
    int persistentSceneIndex = 4;  ///< loaded additively on top of the game scene for the whole game
    int cityASceneIndex = 5;
    int cityBSceneIndex = 6;
    int forestSceneIndex = 7;
    int checkpointModeSceneIndex = 8;  ///< loaded additively in checkpoint mode
    Zones spawnZone = Zones::City_A;   ///< where free and traffic games start

    /// The scene index of `spawnZone`.
    int spawnZoneIndex() const { return ZoneToSceneIndex(spawnZone); }
    /// City_A, City_B and Forest map to their scene indices; anything else to -1.
    int ZoneToSceneIndex(Zones zone) const;
    /// The zone whose scene index equals `index` (City_A, then City_B, then Forest); None otherwise.
    Zones SceneIndexToZone(int index) const;
};

DRIVESIM_ENUM_NAMES(Config_ScenarioLoader::Zones, None, City_A, City_B, Forest);
