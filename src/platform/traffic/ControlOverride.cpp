/*
 * Writes `controls` to the entity's vehicle controller at each step. The first step after enabling
 * first switches the controller off and on, which onEnable() arranges by clearing `ordered_`; an
 * entity without a controller is skipped.
 */
#include "platform/traffic/ControlOverride.h"

#include "platform/engine/Entity.h"
#include "platform/vehicle/VehicleController.h"

namespace traffic {

void runControllerLast(vehicle::VehicleController& controller) {
    if (!controller.enabled()) return;
    controller.setEnabled(false);
    controller.setEnabled(true);
}

void ControlOverride::onEnable() { ordered_ = false; }

void ControlOverride::onStep() {
    auto* controller = getComponent<vehicle::VehicleController>();
    if (!controller) return;
    if (!ordered_) {
        runControllerLast(*controller);
        ordered_ = true;
    }
    Autopilot::apply(controls, *controller);
}

}  // namespace traffic
