#include "scenario/ZoneLODsLoader.h"

#include "platform/engine/Entity.h"
#include "scenario/Manager_ScenarioLoader.h"

void ZoneLODsLoader::onStart() {
    if (Manager_ScenarioLoader* loader = Manager_ScenarioLoader::instance()) loader->zoneLODsLoader = this;
}

void ZoneLODsLoader::OnZoneLoaded(int sceneIndex) {
    for (auto& lod : zoneLODs) {
        if (ZoneLODInfo* info = lod.get()) info->entity().setActive(info->sceneIndex != sceneIndex);
    }
}

void ZoneLODsLoader::LoadAllLODs() {
    for (auto& lod : zoneLODs) {
        if (ZoneLODInfo* info = lod.get()) info->entity().setActive(true);
    }
}
