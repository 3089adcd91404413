#pragma once
// A multicast event: listeners subscribe with a callback and unsubscribe with the id they got.
// It follows the engine's callback-list rule (platform/engine/CallbackList.h) for changes made
// while it is raised: a listener unsubscribed during a raise is not called from then on (itself
// included, which is safe), and one subscribed during a raise first hears the next one.

#include <cstddef>
#include <functional>
#include <utility>

#include "platform/engine/CallbackList.h"

template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

    /// The id to unsubscribe with; an empty handler is ignored (0).
    int subscribe(Handler handler) { return static_cast<int>(handlers_.add(std::move(handler))); }
    /// Unknown or already unsubscribed ids are ignored.
    void unsubscribe(int id) { handlers_.remove(static_cast<engine::CallbackId>(id)); }
    bool hasListeners() const { return !handlers_.empty(); }
    std::size_t listenerCount() const { return handlers_.size(); }
    void raise(Args... args) { handlers_.invoke(args...); }
    void clear() { handlers_.clear(); }

private:
    engine::CallbackList<Args...> handlers_;
};
