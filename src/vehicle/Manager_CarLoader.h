#pragma once
// Owns the one player car of a running game: creates it at the start point, announces it one
// frame later, puts it back on the current zone's spawn point when it must be rescued, and can
// destroy it.

#include <glm/glm.hpp>

#include "core/Companion.h"
#include "core/Event.h"
#include "core/Singleton.h"
#include "vehicle/Config_CarLoader.h"

class Manager_CarLoader : public Singleton<Manager_CarLoader> {
public:
    engine::Ref<engine::Entity> instantiatedPlayerCar;     ///< the current player car
    engine::Ref<engine::Transform> checkpointSpawnPoint;   ///< cached start of the checkpoint run
    /// Raised once per created car, with the car, one frame after its creation.
    Event<engine::Entity*> OnPlayerCarLoaded;

    Config_CarLoader* configuration() { return configuration_.get(*this); }
    engine::Entity* playerCar() const { return instantiatedPlayerCar.get(); }

    /// Creates a car at an explicit place (Euler angles in degrees); true when one was created.
    bool InstantiatePlayerCar(const glm::vec3& position, const glm::vec3& rotationInEulerAngles);
    /// Creates a car at the start point of the current game mode.
    bool InstantiatePlayerCarAtStartPoint();
    /// Puts the car on the current zone's spawn point, at once or after loading the zone.
    void ResetCarAtCurrentSpawnPoint();
    /// Destroys the car now.
    void DestroyPlayerCar();

private:
    engine::FrameTask PostCarLoad();
    engine::FrameTask WaitAndSpawn();
    void Reposition(engine::Transform& spawnPoint);

    Companion<Config_CarLoader> configuration_;
};
