#include "modes/ModesComponents.h"

#include "modes/Arrow.h"
#include "modes/Checkpoints.h"
#include "modes/UI_TimeCounter.h"
#include "modes/Waypoint.h"
#include "platform/engine/ComponentRegistry.h"

void registerModesComponents(engine::ComponentRegistry& registry) {
    registry.add<Checkpoints>("Checkpoints");
    registry.add<Waypoint>("Waypoint");
    registry.add<Arrow>("Arrow");
    registry.add<UI_TimeCounter>("UI_TimeCounter");
}
