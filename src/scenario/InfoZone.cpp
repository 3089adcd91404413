#include "scenario/InfoZone.h"

#include "platform/engine/Engine.h"
#include "scenario/Manager_ScenarioLoader.h"

void InfoZone::onStart() {
    engine::Entity* point = engine().findWithTag("SpawnPoint");
    spawnPoint = point ? &point->transform() : nullptr;
    if (Manager_ScenarioLoader* loader = Manager_ScenarioLoader::instance()) loader->lastInfoZone = this;
}
