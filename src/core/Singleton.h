#pragma once
// Base of the managers: one instance per type, found in the loaded scenes, never created.
//
// The accessor searches the loaded scenes (and the objects kept across loads) for an active
// component of type T while none is cached, and returns the cached one afterwards. Once the
// instance has been destroyed, every call warns and returns null, even if a new component of the
// same type appears later: managers are never re-created during a run.

#include <mutex>
#include <string>

#include "core/RunStatics.h"
#include "core/TypeName.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"

template <class T>
class Singleton : public engine::Component {
public:
    /// The manager of type T, or null. Logs as described above.
    static T* instance();

    /// Set once the instance has been destroyed; never cleared during a run.
    static bool applicationIsQuitting() { return state().applicationIsQuitting; }

    /// The destruction handler. Managers with clean-up of their own override it and call this first.
    void onDestroy() override { state().applicationIsQuitting = true; }

private:
    struct State {
        engine::Ref<T> instance;
        bool applicationIsQuitting = false;
    };
    static State& state() { return runStatics<State>(); }
    static std::mutex& lock() {
        static std::mutex m;
        return m;
    }
};

template <class T>
T* Singleton<T>::instance() {
    State& s = state();
    engine::Engine* e = engine::Engine::current();
    if (s.applicationIsQuitting && e && !e->isShutDown()) {
        engine::logWarning("<color=green>[Singleton]</color> Instance '" + typeNameOf<T>() +
                           "' already destroyed on application quit.\r\n" + std::string(24, ' ') +
                           "Won't create again - returning null.");
        return nullptr;
    }
    std::lock_guard guard(lock());
    if (!s.instance && e && !s.applicationIsQuitting) {
        auto found = e->findComponents<T>();
        if (found.size() > 1) {
            engine::logError(
                "<color=green>[Singleton]</color> Something went really wrong  - there should never be more than 1 "
                "singleton! Reopenning the scene might fix it.");
            s.instance = found.front();
        } else if (found.size() == 1) {
            s.instance = found.front();
            engine::logInfo("<color=green>[Singleton]</color> Using instance already created: " + found.front()->entity().name(),
                            &found.front()->entity());
        }
    }
    return s.instance.get();
}
