#pragma once
// One trigger zone of the workshop building: an OpenDoor zone opens the door while a car is in
// it and closes it when the car leaves; a CarInside zone sends the player into the workshop.

#include "platform/engine/Component.h"
#include "platform/engine/FieldCodec.h"

class Workshop2GameBehaviour;

enum class WorkshopDoorEventTriggerType { None = 0, OpenDoor = 1, CarInside = 2 };

class WorkshopDoorEventTrigger : public engine::Component {
public:
    static void describe(engine::ComponentType<WorkshopDoorEventTrigger>& type);  ///< the fields scene files may set

    WorkshopDoorEventTriggerType eventTriggerType = WorkshopDoorEventTriggerType::None;  ///< set in the scene
    engine::Ref<Workshop2GameBehaviour> workshopLogic;  ///< the building; connected by Init

    /// Connects the zone to its building; an absent building is logged as an error.
    void Init(Workshop2GameBehaviour* Workshop_parent);

    void onTriggerEnter(engine::Component& otherCollider) override;
    void onTriggerExit(engine::Component& otherCollider) override;
};

DRIVESIM_ENUM_NAMES(WorkshopDoorEventTriggerType, None, OpenDoor, CarInside);
