#pragma once
// A multicast event: listeners subscribe with a callback and unsubscribe with the id they got.
// Raising calls a snapshot of the listeners, so a listener may unsubscribe itself while called.

#include <functional>
#include <utility>
#include <vector>

template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

    int subscribe(Handler handler) {
        const int id = nextId_++;
        handlers_.emplace_back(id, std::move(handler));
        return id;
    }
    void unsubscribe(int id) {
        std::erase_if(handlers_, [id](const auto& h) { return h.first == id; });
    }
    bool hasListeners() const { return !handlers_.empty(); }
    std::size_t listenerCount() const { return handlers_.size(); }
    void raise(Args... args) const {
        auto snapshot = handlers_;
        for (auto& [id, handler] : snapshot) handler(args...);
    }
    void clear() { handlers_.clear(); }

private:
    std::vector<std::pair<int, Handler>> handlers_;
    int nextId_ = 1;
};
