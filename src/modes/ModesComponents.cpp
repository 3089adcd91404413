/*
 * Ties each component class to the name by which scene files refer to it.
 */
#include "modes/ModesComponents.h"

#include "modes/Arrow.h"
#include "modes/Checkpoints.h"
#include "modes/Crashable.h"
#include "modes/Lifeguard.h"
#include "modes/UI_TimeCounter.h"
#include "modes/Waypoint.h"
#include "modes/Workshop2GameBehaviour.h"
#include "modes/WorkshopDoorEventTrigger.h"
#include "modes/WorldBehaviours.h"
#include "platform/engine/ComponentRegistry.h"

// A new component needs its include above and an add line here. The string is separate from the
// class name, so when a class is renamed the string has to stay as it is, or scenes that use it no
// longer match.
void registerModesComponents(engine::ComponentRegistry& registry) {
    registry.add<Checkpoints>("Checkpoints");
    registry.add<Waypoint>("Waypoint");
    registry.add<Arrow>("Arrow");
    registry.add<UI_TimeCounter>("UI_TimeCounter");
    registry.add<Lifeguard>("Lifeguard");
    registry.add<TunnelReverb>("TunnelReverb");
    registry.add<Billboard>("Billboard");
    registry.add<Rotate>("Rotate");
    registry.add<LimitRotation>("LimitRotation");
    registry.add<Workshop2GameBehaviour>("Workshop2GameBehaviour");
    registry.add<WorkshopDoorEventTrigger>("WorkshopDoorEventTrigger");
    registry.add<Crashable>("Crashable");
}
