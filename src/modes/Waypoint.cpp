#include "modes/Waypoint.h"

#include "modes/Checkpoints.h"
#include "platform/engine/Entity.h"

void Waypoint::onCreate() {
    engine::Transform* parent = transform().parent();
    checkpointMode = parent ? parent->entity().getComponentInParent<Checkpoints>() : nullptr;
}

void Waypoint::onTriggerEnter(engine::Component& /*otherCollider*/) {
    // Inactive waypoints hear nothing (the engine tells only active colliders), so only the live
    // one gets here; which colliders can enter at all is the waypoint layer's collision matrix.
    if (Checkpoints* circuit = checkpointMode.get()) circuit->ActivateNext();
}
