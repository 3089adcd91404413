/*
 * Passes the trigger events of one zone on to its building, with the zone's type deciding the
 * call. Init has to connect a building first; while the reference yields none, both events do
 * nothing.
 */
#include "modes/WorkshopDoorEventTrigger.h"

#include "modes/Workshop2GameBehaviour.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Log.h"

void WorkshopDoorEventTrigger::Init(Workshop2GameBehaviour* Workshop_parent) {
    workshopLogic = Workshop_parent;
    if (!Workshop_parent) engine::logError("Workshop parent does not have a Workshop2GameBehaviour", this);
}

void WorkshopDoorEventTrigger::onTriggerEnter(engine::Component&) {
    Workshop2GameBehaviour* building = workshopLogic.get();
    if (!building) return;
    switch (eventTriggerType) {
        case WorkshopDoorEventTriggerType::OpenDoor: building->OpenWorkshopDoor(true); break;
        case WorkshopDoorEventTriggerType::CarInside: building->LoadWorkshopScene(); break;
        case WorkshopDoorEventTriggerType::None: break;
    }
}

// A CarInside zone has nothing to undo when the car leaves, so only an OpenDoor zone acts here.
void WorkshopDoorEventTrigger::onTriggerExit(engine::Component&) {
    Workshop2GameBehaviour* building = workshopLogic.get();
    if (building && eventTriggerType == WorkshopDoorEventTriggerType::OpenDoor) building->OpenWorkshopDoor(false);
}

// Only the zone's type comes from the scene; workshopLogic is filled in by Init.
void WorkshopDoorEventTrigger::describe(engine::ComponentType<WorkshopDoorEventTrigger>& type) {
    type.field("eventTriggerType", &WorkshopDoorEventTrigger::eventTriggerType);
}
