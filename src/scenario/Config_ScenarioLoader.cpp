#include "scenario/Config_ScenarioLoader.h"

int Config_ScenarioLoader::ZoneToSceneIndex(Zones zone) const {
    switch (zone) {
        case Zones::City_A: return cityASceneIndex;
        case Zones::City_B: return cityBSceneIndex;
        case Zones::Forest: return forestSceneIndex;
        default: return -1;
    }
}

Config_ScenarioLoader::Zones Config_ScenarioLoader::SceneIndexToZone(int index) const {
    if (index == cityASceneIndex) return Zones::City_A;
    if (index == cityBSceneIndex) return Zones::City_B;
    if (index == forestSceneIndex) return Zones::Forest;
    return Zones::None;
}
