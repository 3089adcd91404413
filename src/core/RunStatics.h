#pragma once
// Statics that belong to one engine run: a new engine (a restart, a test) starts them over from
// their initial values.

#include <cstdint>

#include "platform/engine/Engine.h"

/// The instance of `State` for the current engine run. `State` must be default-constructible and
/// assignable; each distinct type gets its own.
template <class State>
State& runStatics() {
    static State state;
    static std::uint64_t run = 0;
    const engine::Engine* e = engine::Engine::current();
    const std::uint64_t now = e ? e->runId() : 0;
    if (run != now) {
        state = State{};
        run = now;
    }
    return state;
}
