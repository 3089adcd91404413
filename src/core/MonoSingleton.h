#pragma once
// Base of components that register themselves as the one instance when created, and survive
// scene loads while `global` is set. A second global one destroys its own object.

#include <string>

#include "core/RunStatics.h"
#include "core/TypeName.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"

template <class T>
class MonoSingleton : public engine::Component {
public:
    /// Registers as the instance and survives scene loads. Set in the scene.
    bool global = true;

    /// The registered instance; when none is, the first active one in the loaded scenes (or null).
    static T* Instance() {
        State& s = state();
        if (!s.instance) {
            if (engine::Engine* e = engine::Engine::current()) s.instance = e->findComponent<T>();
        }
        return s.instance.get();
    }

    /// The creation handler.
    void onCreate() override {
        engine::logWarning(typeNameOf<T>() + "[" + std::to_string(entity().instanceId()) + "] Awake");
        if (global) {
            State& s = state();
            T* own = entity().template getComponent<T>();
            if (s.instance && s.instance.get() != own) {
                engine().destroy(&entity());
                return;
            }
            engine().keepAcrossLoads(entity());
            s.instance = own;
        }
        OnStart();
    }

    /// The destruction handler; nothing to undo.
    void onDestroy() override {}

protected:
    /// Called at the end of the creation handler, for derived classes.
    virtual void OnStart() {}

private:
    struct State {
        engine::Ref<T> instance;
    };
    static State& state() { return runStatics<State>(); }
};
