/*
 * Creating a car runs from choosing a start pose, through instantiating the configured prefab, to
 * a task that waits one frame, aims the main camera at the car and tells the listeners. A rescue
 * moves the existing car instead, either directly or at the end of a task that first loads the
 * last zone again. Both routes share the reference to the current car, which is read again after a
 * wait because the car may be gone by then.
 */
#include "vehicle/Manager_CarLoader.h"

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/physics/RigidBody.h"
#include "scenario/Manager_ScenarioLoader.h"
#include "vehicle/CarStatus.h"
#include "vehicle/VehicleTarvekCameraController.h"

namespace {
engine::Entity* mainCamera(engine::Engine& e) { return e.findWithTag("MainCamera"); }
}  // namespace

bool Manager_CarLoader::InstantiatePlayerCarAtStartPoint() {
    Manager_ScenarioLoader* scenario = Manager_ScenarioLoader::instance();
    if (scenario && scenario->isCheckPointModeActivated) {
        // The tag search runs just while the cached reference is empty, so a point once found
        // serves later starts too.
        if (!checkpointSpawnPoint) {
            engine::Entity* tagged = engine().findWithTag("CheckpointSpawnPoint");
            checkpointSpawnPoint = tagged ? &tagged->transform() : nullptr;
        }
        engine::Transform* point = checkpointSpawnPoint.get();
        if (!point) {
            engine::logError("No hay ningun objeto con la etiqueta CheckpointSpawnPoint en las escenas cargadas", this);
            return false;
        }
        return InstantiatePlayerCar(point->position(), point->eulerAngles());
    }
    Config_CarLoader* config = configuration();
    // The origin is no fallback place: without a configuration InstantiatePlayerCar logs an error
    // and returns false.
    if (!config) return InstantiatePlayerCar(glm::vec3(0.0f), glm::vec3(0.0f));
    return InstantiatePlayerCar(config->carPostitionInitialSpawnPoint, config->carEulerRotationInitialSpawnPoint);
}

bool Manager_CarLoader::InstantiatePlayerCar(const glm::vec3& position, const glm::vec3& rotationInEulerAngles) {
    Config_CarLoader* config = configuration();
    if (!config || config->playerCarPrefab.empty()) {
        engine::logError("Se ha intentado instanciar un coche de jugador pero el prefab de la configuracion está a null.");
        return false;
    }
    auto car = engine().instantiate(config->playerCarPrefab, position, engine::quatFromEuler(rotationInEulerAngles));
    // An empty result and a null entity both become a null reference, so the single test below
    // covers both failures.
    instantiatedPlayerCar = car ? *car : nullptr;
    if (!instantiatedPlayerCar) {
        engine::logError("Ha ocurrido un error al instanciar un coche de jugador.¿El prefab era correcto?");
        return false;
    }
    // True tells the caller that the car exists, not that it has been announced: the camera and
    // the listeners follow in PostCarLoad a frame later.
    startTask(PostCarLoad());
    return true;
}

engine::FrameTask Manager_CarLoader::PostCarLoad() {
    co_await engine::nextFrame();
    engine::Entity* car = instantiatedPlayerCar.get();
    // The car may have been destroyed during the wait; then nobody is told of it.
    if (!car) co_return;
    car->setName("PlayerCar");
    engine::Entity* cameraEntity = mainCamera(engine());
    if (cameraEntity) {
        if (auto* controller = cameraEntity->getComponent<VehicleTarvekCameraController>()) {
            if (auto* status = car->getComponentInChildren<CarStatus>(true)) {
                controller->target = status->CoM;
                controller->targetFixedPosition = &status->transform();
            }
        }
    }
    // With no listener the task ends here, so the camera is not parented to the car either.
    if (!OnPlayerCarLoaded.hasListeners()) co_return;
    OnPlayerCarLoaded.raise(car);
    // A listener may have destroyed the car or replaced the camera, so both are looked up afresh
    // before they are joined.
    car = instantiatedPlayerCar.get();
    cameraEntity = mainCamera(engine());
    if (car && cameraEntity) cameraEntity->transform().setParent(&car->transform(), true);
}

void Manager_CarLoader::ResetCarAtCurrentSpawnPoint() {
    Manager_ScenarioLoader* scenario = Manager_ScenarioLoader::instance();
    engine::Transform* point = scenario ? scenario->GetCurrentSpawnPoint() : nullptr;
    if (point) {
        Reposition(*point);
        return;
    }
    startTask(WaitAndSpawn());
}

void Manager_CarLoader::Reposition(engine::Transform& spawnPoint) {
    engine::Entity* car = instantiatedPlayerCar.get();
    if (!car) return;
    auto* body = car->getComponent<physics::RigidBody>();
    car->transform().setPosition(spawnPoint.position());
    // Both velocities are cleared so that the car does not carry its earlier motion or spin on
    // from the new place.
    if (body) body->setVelocity(glm::vec3(0.0f));
    // This is the identity rotation (glm takes w first); the spawn point's own rotation is not
    // used.
    car->transform().setLocalRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    if (body) body->setAngularVelocity(glm::vec3(0.0f));
}

engine::FrameTask Manager_CarLoader::WaitAndSpawn() {
    Manager_ScenarioLoader* scenario = Manager_ScenarioLoader::instance();
    if (!scenario) co_return;
    Config_ScenarioLoader* config = scenario->configuration();
    // Without a configuration the zone cannot be turned into a scene index, and −1 is passed
    // instead.
    scenario->LoadZone(config ? config->ZoneToSceneIndex(scenario->lastZoneLoaded) : -1);
    while (scenario->isAsyncLoadRunning) {
        co_await engine::nextFrame();
        // The loader is fetched again after each frame because it may disappear during the wait,
        // which ends the rescue.
        scenario = Manager_ScenarioLoader::instance();
        if (!scenario) co_return;
    }
    // Two more frames pass after the loading flag clears before the spawn point is asked for; if
    // there is still none, the car stays where it is.
    co_await engine::nextFrame();
    co_await engine::nextFrame();
    scenario = Manager_ScenarioLoader::instance();
    engine::Transform* point = scenario ? scenario->GetCurrentSpawnPoint() : nullptr;
    if (point) Reposition(*point);
}

void Manager_CarLoader::DestroyPlayerCar() {
    if (engine::Entity* car = instantiatedPlayerCar.get()) engine().destroyNow(car);
}
