#pragma once
// The control override: writes a Controls value to its entity's vehicle controller every physics
// step, as the last writer before the controller reads its inputs, whatever else on the car
// (a player's input component) writes them too. The traffic spawner puts one on each of its cars
// and sets its value once per step.

#include "platform/engine/Component.h"
#include "platform/traffic/Autopilot.h"

namespace traffic {

class ControlOverride : public engine::Component {
public:
    Controls controls;  ///< written to the controller at each step while enabled

    void onEnable() override;
    void onStep() override;

private:
    bool ordered_ = false;
};

/// Moves a vehicle controller to the end of the per-step order, behind every component already
/// in it, by switching it off and on. Called from a writer's own onStep (the first one after the
/// writer was enabled, when both are in the order): the controller then skips the rest of that
/// step and restarts its model at the next, as on any re-enable.
void runControllerLast(vehicle::VehicleController& controller);

}  // namespace traffic
