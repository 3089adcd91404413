#include "publisher/PublisherComponents.h"

#include "platform/engine/ComponentRegistry.h"
#include "publisher/ADEvent.h"
#include "publisher/ClientIdeMessage.h"
#include "publisher/MyADEvent.h"

void registerPublisherComponents(engine::ComponentRegistry& registry) {
    registry.add<ClientIdeMessage>("ClientIdeMessage");
    registry.add<ADEvent>("ADEvent");
    registry.add<MyADEvent>("MyADEvent");
}
