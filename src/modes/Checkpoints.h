#pragma once
// The checkpoint run's circuit: the waypoints below this object, exactly one of them live at a
// time. Driving into the live one makes the next one live; after the last, the circuit starts
// over at the first. The live index is written back to the scenario loader, so a game that comes
// back from the workshop goes on at the same waypoint.

#include <cstdint>
#include <vector>

#include "platform/engine/Component.h"

class Arrow;
class Waypoint;

class Checkpoints : public engine::Component {
public:
    static void describe(engine::ComponentType<Checkpoints>& type);  ///< `arrow`
    /// The waypoints of the active objects below this one, in hierarchy order, taken when created.
    std::vector<engine::Ref<Waypoint>> checkpoints;
    /// The arrow of the most recently created circuit, for the pause screen's show and hide.
    static inline engine::Ref<Arrow> arrowStatic;
    engine::Ref<Arrow> arrow;  ///< the guiding arrow, set in the scene
    int currentCheckpointIndex = 0;  ///< the live waypoint
    /// Circuits started so far, in any engine: whoever follows the circuit looks for a new one
    /// only when this changes, instead of walking every component of every frame.
    static inline std::uint64_t startedCount = 0;

    /// Makes waypoint `index` the live one and every other waypoint inactive. An index that names
    /// no waypoint (past the last, which is how a lap ends, or below 0) logs an error and starts
    /// the circuit over: the first child goes live, the others inactive, and the index is 0.
    /// Then points the arrow at the live waypoint and stores the index in the scenario loader.
    void ActivateCheckpointByIndex(int index);
    void ActivateNext() { ActivateCheckpointByIndex(currentCheckpointIndex + 1); }
    /// Activate or deactivate the object of `arrowStatic`, when there is one.
    static void ShowArrow();
    static void HideArrow();

    void onCreate() override;
    /// Makes waypoint 0 live (or the scenario loader's last one when the game comes back from the
    /// workshop) and points the arrow from the main camera at it.
    void onStart() override;

private:
    engine::Transform* liveTransform() const;
};
