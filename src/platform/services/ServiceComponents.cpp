/*
 * Ties the name "AnalyticsClient" to its class in the registry the caller passes in.
 */
#include "platform/services/ServiceComponents.h"

#include "platform/engine/ComponentRegistry.h"
#include "platform/services/AnalyticsClient.h"

namespace services {

void registerServiceComponents(engine::ComponentRegistry& registry) { registry.add<AnalyticsClient>("AnalyticsClient"); }

}  // namespace services
