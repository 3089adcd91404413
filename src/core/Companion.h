#pragma once
// A manager's companion component (Config_…, Data_…) on the manager's own object, looked up
// lazily: a missing or destroyed companion reads as absent and is searched again on the next call.

#include "platform/engine/Entity.h"

template <class C>
class Companion {
public:
    C* get(const engine::Component& owner) {
        if (C* cached = cached_.get()) return cached;
        cached_ = owner.getComponent<C>();
        return cached_.get();
    }
    /// Fetches now (for companions taken when the manager is created or starts).
    void fetch(const engine::Component& owner) { cached_ = owner.getComponent<C>(); }
    /// The reference as it stands, without a search.
    C* cached() const { return cached_.get(); }

private:
    engine::Ref<C> cached_;
};
