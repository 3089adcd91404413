#pragma once
// Level-of-detail stand-ins of the zones: each is shown exactly while its zone is not loaded.
//
// A stand-in drawn over its own loaded zone is wrong twice over (a second, coarser copy of the
// zone where the real one stands, and one that stays when the real one is left behind), so the
// stand-ins follow the loaded scenes rather than the order of the loads: a zone's stand-in hides
// in the frame its scene appears and shows again in the frame it is unloaded.

#include <string>
#include <vector>

#include "platform/engine/Component.h"

/// One level-of-detail object and the zone it stands for.
class ZoneLODInfo : public engine::Component {
public:
    static void describe(engine::ComponentType<ZoneLODInfo>& type);  ///< the fields scene files may set
    std::string scene;    ///< the scene's name, for people reading the file; not read at run time
    int sceneIndex = -1;  ///< build index of the zone this object stands for
};

class ZoneLODsLoader : public engine::Component {
public:
    static void describe(engine::ComponentType<ZoneLODsLoader>& type);  ///< the fields scene files may set
    std::vector<engine::Ref<ZoneLODInfo>> zoneLODs;

    /// Registers with the scenario loader.
    void onStart() override;
    /// A scene has just appeared: if it is a zone, its stand-in hides in this same frame.
    void onSceneLoaded(int buildIndex) override;
    /// Called by the scenario loader one frame after a zone load finished: shows the stand-ins of
    /// the zones that are not loaded and hides those of the loaded ones (this one among them).
    void OnZoneLoaded(int sceneIndex);
    /// Called by the scenario loader right after it unloaded a zone: the same, so the zone's
    /// stand-in shows in place of the zone from this frame on.
    void OnZoneUnloaded(int sceneIndex);
    /// Shows every level-of-detail object.
    void LoadAllLODs();

private:
    /// Each stand-in active exactly while its zone is not a loaded scene.
    void ShowLODsOfUnloadedZones();
};
