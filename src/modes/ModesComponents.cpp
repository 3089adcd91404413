#include "modes/ModesComponents.h"

#include "modes/Crashable.h"
#include "platform/engine/ComponentRegistry.h"

void registerModesComponents(engine::ComponentRegistry& registry) {
    registry.add<Crashable>("Crashable");
}
