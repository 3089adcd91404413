#pragma once

#include "platform/engine/Engine.h"

/// Keeps the object that carries it alive across single-mode scene loads.
class DontDestroyOnLoad : public engine::Component {
public:
    void onCreate() override { engine().keepAcrossLoads(entity()); }
};
