#pragma once
// Base of the publisher layer's plain (non-component) singletons: created on first use.

#include <cstdint>
#include <memory>

#include "platform/engine/Engine.h"

namespace MyAD {

template <class T>
class Singleton {
public:
    /// The instance, created with T's parameterless constructor on first use (once per engine run).
    static T* Instance() {
        State& s = state();
        if (!s.instance) s.instance = std::make_unique<T>();
        return s.instance.get();
    }

protected:
    Singleton() = default;

private:
    struct State {
        std::uint64_t run = 0;
        std::unique_ptr<T> instance;
    };
    static State& state() {
        static State s;
        engine::Engine* e = engine::Engine::current();
        const std::uint64_t run = e ? e->runId() : 0;
        if (s.run != run) {
            s.instance.reset();
            s.run = run;
        }
        return s;
    }
};

}  // namespace MyAD
