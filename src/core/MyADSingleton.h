#pragma once
// Base of the publisher layer's plain (non-component) singletons: created on first use.

#include <cstdint>
#include <memory>

#include "core/RunStatics.h"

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
        std::unique_ptr<T> instance;
    };
    static State& state() { return runStatics<State>(); }
};

}  // namespace MyAD
