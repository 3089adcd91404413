#pragma once
// Level-of-detail stand-ins of the zones: shown while their zone is not the one loaded last.

#include <string>
#include <vector>

#include "platform/engine/Component.h"

/// One level-of-detail object and the zone it stands for.
class ZoneLODInfo : public engine::Component {
public:
    std::string scene;    ///< the scene's name, for people reading the file; not read at run time
    int sceneIndex = -1;  ///< build index of the zone this object stands for
};

class ZoneLODsLoader : public engine::Component {
public:
    std::vector<engine::Ref<ZoneLODInfo>> zoneLODs;

    /// Registers with the scenario loader.
    void onStart() override;
    /// Hides the objects of the zone just loaded and shows all others.
    void OnZoneLoaded(int sceneIndex);
    /// Shows every level-of-detail object.
    void LoadAllLODs();
};
