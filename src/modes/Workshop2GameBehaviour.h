#pragma once
// The workshop building in the world: its trigger zones, the place the car is put back after a
// visit to the workshop (facing out of the door), and the door's rotation tweens.

#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/FieldCodec.h"

class WorkshopDoorEventTrigger;
namespace ui {
class TweenRotation;
}

class Workshop2GameBehaviour : public engine::Component {
public:
    static void describe(engine::ComponentType<Workshop2GameBehaviour>& type);  ///< the fields scene files may set

    std::vector<engine::Ref<WorkshopDoorEventTrigger>> triggers;  ///< the building's zones; set in the scene
    engine::Ref<engine::Transform> WorkshopCarSpawnPoint;         ///< the return place; set in the scene
    std::vector<engine::Ref<ui::TweenRotation>> doorAnimation;    ///< the door leaves' tweens; set in the scene

    /// Connects every zone to this building.
    void onStart() override;
    /// Hands the return place to the workshop manager, which records it and loads the workshop;
    /// without a return place nothing is loaded (logged as an error).
    void LoadWorkshopScene();
    /// Plays every door tween forwards (true: open) or backwards (false: close).
    void OpenWorkshopDoor(bool openClose);
};
