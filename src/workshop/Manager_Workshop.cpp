#include "workshop/Manager_Workshop.h"

#include "platform/engine/Entity.h"
#include "platform/engine/Scene.h"
#include "platform/engine/Transform.h"
#include "scenario/Manager_ScenarioLoader.h"

void Manager_Workshop::LoadWorkshopScene(const engine::Transform& carSpawnPoint) {
    carSpawnPoint2GamePosition = carSpawnPoint.position();
    carSpawnPoint2GameRotation = carSpawnPoint.eulerAngles();
    Manager_ScenarioLoader* loader = Manager_ScenarioLoader::instance();
    if (!loader) return;
    // The way back loads the last zone loaded. That is the zone the car stands in only if no
    // other zone finished loading since (driving past a zone's load volume): the zone whose scene
    // holds the return place is the one the car must come back to.
    const Config_ScenarioLoader* config = loader->configuration();
    const auto zone = config ? config->SceneIndexToZone(carSpawnPoint.entity().scene().buildIndex())
                             : Config_ScenarioLoader::Zones::None;
    if (zone != Config_ScenarioLoader::Zones::None) loader->lastZoneLoaded = zone;
    loader->LoadWorkshopScene();
}
