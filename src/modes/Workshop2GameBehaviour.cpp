/*
 * Joins the door triggers, the door tweens and the workshop manager. At start each listed trigger
 * is given this object; one method plays the tweens, the other passes the car's spawn point to the
 * manager.
 */
#include "modes/Workshop2GameBehaviour.h"

#include "modes/WorkshopDoorEventTrigger.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Log.h"
#include "platform/ui/Tween.h"
#include "workshop/Manager_Workshop.h"

void Workshop2GameBehaviour::onStart() {
    for (const auto& zone : triggers) {
        if (WorkshopDoorEventTrigger* trigger = zone.get()) trigger->Init(this);
    }
}

void Workshop2GameBehaviour::LoadWorkshopScene() {
    engine::Transform* spawnPoint = WorkshopCarSpawnPoint.get();
    // Tested first because the spawn point is dereferenced for the manager below; without a
    // manager the call does nothing.
    if (!spawnPoint) {
        engine::logError("There was no reference to the WorkshopCarSpawnPoint", this);
        return;
    }
    if (Manager_Workshop* workshop = Manager_Workshop::instance()) workshop->LoadWorkshopScene(*spawnPoint);
}

void Workshop2GameBehaviour::OpenWorkshopDoor(bool openClose) {
    for (const auto& ref : doorAnimation) {
        if (ui::TweenRotation* tween = ref.get()) tween->play(openClose);
    }
}

void Workshop2GameBehaviour::describe(engine::ComponentType<Workshop2GameBehaviour>& type) {
    type.field("triggers", &Workshop2GameBehaviour::triggers)
        .field("WorkshopCarSpawnPoint", &Workshop2GameBehaviour::WorkshopCarSpawnPoint)
        .field("doorAnimation", &Workshop2GameBehaviour::doorAnimation);
}
