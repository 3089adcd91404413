#pragma once
// A zone's roads (docs/roads.md): while the component is enabled its roads are part of the
// engine's lane graph; disabling or destroying it (the zone unloading) takes them out again.
// Set the fields before the component is enabled (scene data); later changes are not seen.

#include <string>

#include "platform/engine/Component.h"
#include "platform/traffic/RoadData.h"

namespace traffic {

class RoadNetwork : public engine::Component {
public:
    static void describe(engine::ComponentType<RoadNetwork>& type);  ///< the fields scene files may set
    std::string zone;  ///< the zone's name, for messages
    RoadData roads;

    void onEnable() override;
    void onDisable() override;
};

}  // namespace traffic
