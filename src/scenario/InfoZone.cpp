#include "scenario/InfoZone.h"

#include "platform/engine/Engine.h"
#include "scenario/Manager_ScenarioLoader.h"

void InfoZone::onStart() {
    // Every zone holds a spawn point and several zones are loaded at once while the car crosses
    // between them: the one that belongs here is the one in this zone's own scene. Only a zone
    // scene without one of its own falls back to whichever loaded scene holds one.
    const std::vector<engine::Entity*> points = engine().findAllWithTag("SpawnPoint");
    engine::Entity* point = nullptr;
    for (engine::Entity* candidate : points) {
        if (&candidate->scene() == &entity().scene()) {
            point = candidate;
            break;
        }
    }
    if (!point && !points.empty()) point = points.front();
    spawnPoint = point ? &point->transform() : nullptr;
    if (Manager_ScenarioLoader* loader = Manager_ScenarioLoader::instance()) loader->lastInfoZone = this;
}
