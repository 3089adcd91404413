#include "scenario/ZoneLODsLoader.h"

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Entity.h"
#include "scenario/Manager_ScenarioLoader.h"

void ZoneLODsLoader::onStart() {
    if (Manager_ScenarioLoader* loader = Manager_ScenarioLoader::instance()) loader->zoneLODsLoader = this;
    // The zones loaded before this scene started (none in a game: the world comes first).
    ShowLODsOfUnloadedZones();
}

void ZoneLODsLoader::onSceneLoaded(int /*buildIndex*/) { ShowLODsOfUnloadedZones(); }

void ZoneLODsLoader::OnZoneLoaded(int /*sceneIndex*/) { ShowLODsOfUnloadedZones(); }

void ZoneLODsLoader::OnZoneUnloaded(int /*sceneIndex*/) { ShowLODsOfUnloadedZones(); }

void ZoneLODsLoader::LoadAllLODs() {
    for (auto& lod : zoneLODs) {
        if (ZoneLODInfo* info = lod.get()) info->entity().setActive(true);
    }
}

void ZoneLODsLoader::ShowLODsOfUnloadedZones() {
    Manager_ScenarioLoader* loader = Manager_ScenarioLoader::instance();
    for (auto& lod : zoneLODs) {
        ZoneLODInfo* info = lod.get();
        if (!info) continue;
        const bool loaded = loader ? loader->GetSceneFromIndex(info->sceneIndex).isLoaded() : false;
        info->entity().setActive(!loaded);
    }
}

void ZoneLODsLoader::describe(engine::ComponentType<ZoneLODsLoader>& type) {
    type.field("zoneLODs", &ZoneLODsLoader::zoneLODs);
}

void ZoneLODInfo::describe(engine::ComponentType<ZoneLODInfo>& type) {
    type.field("scene", &ZoneLODInfo::scene).field("sceneIndex", &ZoneLODInfo::sceneIndex);
}
