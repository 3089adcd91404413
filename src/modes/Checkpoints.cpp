/*
 * Keeps the live index in step with which waypoint objects are active. onCreate gathers the list,
 * onStart picks the first index and gives the arrow its camera, and both onStart and ActivateNext
 * go through ActivateCheckpointByIndex, which also retargets the arrow and saves the index.
 */
#include "modes/Checkpoints.h"

#include <string>

#include "modes/Arrow.h"
#include "modes/Waypoint.h"
#include "platform/engine/Camera.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "scenario/Manager_ScenarioLoader.h"

void Checkpoints::describe(engine::ComponentType<Checkpoints>& type) { type.field("arrow", &Checkpoints::arrow); }

void Checkpoints::onCreate() {
    arrowStatic = arrow;
    checkpoints.clear();
    for (engine::Transform* child : transform().children()) {
        for (Waypoint* waypoint : child->entity().getComponentsInChildren<Waypoint>()) checkpoints.emplace_back(waypoint);
    }
}

void Checkpoints::onStart() {
    ++startedCount;
    Manager_ScenarioLoader* loader = Manager_ScenarioLoader::instance();
    // A saved index that does not fit this circuit is caught in the call, which then starts over
    // at 0.
    ActivateCheckpointByIndex(loader && loader->isLoadingGameFromWorkshop ? loader->lastCheckpointActive : 0);
    if (Arrow* guide = arrow.get()) {
        engine::Camera* camera = engine::Camera::main(engine());
        // Set before Init, which creates the helper under it; without a camera there is no helper
        // and the arrow stays still.
        guide->from = camera ? &camera->transform() : nullptr;
        guide->to = liveTransform();
        guide->Init();
    }
}

void Checkpoints::ActivateCheckpointByIndex(int index) {
    const int count = static_cast<int>(checkpoints.size());
    // With 3 waypoints, ActivateNext at index 2 passes 3 and lands here, which sets the index back
    // to 0.
    if (index < 0 || index >= count) {
        engine::logError("Se ha intentado activar el checkpoint con indice " + std::to_string(index) + " pero no existe", this);
        // Copied: activating a child runs its components' hooks, which must not disturb the walk.
        const std::vector<engine::Transform*> children = transform().children();
        for (std::size_t i = 0; i < children.size(); ++i) children[i]->entity().setActive(i == 0);
        index = 0;
    } else {
        for (int i = 0; i < count; ++i) {
            // A destroyed waypoint leaves an empty entry that is skipped but keeps its place, so
            // the later indices do not shift.
            if (Waypoint* waypoint = checkpoints[static_cast<std::size_t>(i)].get()) waypoint->entity().setActive(i == index);
        }
    }
    currentCheckpointIndex = index;
    // Has to follow the assignment above, because liveTransform reads currentCheckpointIndex. A
    // null result makes the arrow hold its rotation.
    if (Arrow* guide = arrow.get()) guide->to = liveTransform();
    if (Manager_ScenarioLoader* loader = Manager_ScenarioLoader::instance()) loader->lastCheckpointActive = currentCheckpointIndex;
}

engine::Transform* Checkpoints::liveTransform() const {
    // A circuit without waypoints has no live one (the index is 0 all the same).
    if (currentCheckpointIndex < 0 || currentCheckpointIndex >= static_cast<int>(checkpoints.size())) return nullptr;
    Waypoint* waypoint = checkpoints[static_cast<std::size_t>(currentCheckpointIndex)].get();
    return waypoint ? &waypoint->transform() : nullptr;
}

void Checkpoints::ShowArrow() {
    if (Arrow* guide = arrowStatic.get()) guide->entity().setActive(true);
}

void Checkpoints::HideArrow() {
    if (Arrow* guide = arrowStatic.get()) guide->entity().setActive(false);
}
