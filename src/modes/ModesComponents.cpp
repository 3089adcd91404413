#include "modes/ModesComponents.h"

#include "modes/Lifeguard.h"
#include "modes/WorkshopDoorEventTrigger.h"
#include "modes/Workshop2GameBehaviour.h"
#include "modes/WorldBehaviours.h"
#include "platform/engine/ComponentRegistry.h"

void registerModesComponents(engine::ComponentRegistry& registry) {
    registry.add<Lifeguard>("Lifeguard");
    registry.add<TunnelReverb>("TunnelReverb");
    registry.add<Billboard>("Billboard");
    registry.add<Rotate>("Rotate");
    registry.add<LimitRotation>("LimitRotation");
    registry.add<Workshop2GameBehaviour>("Workshop2GameBehaviour");
    registry.add<WorkshopDoorEventTrigger>("WorkshopDoorEventTrigger");
}
