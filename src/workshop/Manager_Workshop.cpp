#include "workshop/Manager_Workshop.h"

#include "platform/engine/Transform.h"
#include "scenario/Manager_ScenarioLoader.h"

void Manager_Workshop::LoadWorkshopScene(const engine::Transform& carSpawnPoint) {
    carSpawnPoint2GamePosition = carSpawnPoint.position();
    carSpawnPoint2GameRotation = carSpawnPoint.eulerAngles();
    if (Manager_ScenarioLoader* loader = Manager_ScenarioLoader::instance()) loader->LoadWorkshopScene();
}
