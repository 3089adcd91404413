#pragma once
// The traffic spawner: keeps AI cars around the player car (its parent), spawning them out of
// sight and removing them far away.

#include "platform/engine/Component.h"

namespace traffic {

class TrafficSpawner : public engine::Component {
public:
    /// Starts spawning around the spawner's parent (the player car).
    void Initialize();
    bool isInitialized() const { return initialized_; }

private:
    bool initialized_ = false;
};

}  // namespace traffic
