#pragma once
// One waypoint of the checkpoint circuit: a trigger volume below a Checkpoints object. While it
// is the live one (the only active waypoint), any collider entering it moves the circuit on.

#include "platform/engine/Component.h"

class Checkpoints;

class Waypoint : public engine::Component {
public:
    engine::Ref<Checkpoints> checkpointMode;  ///< the circuit among this object's parents

    void onCreate() override;
    void onTriggerEnter(engine::Component& otherCollider) override;
};
