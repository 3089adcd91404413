#pragma once
// A list of callbacks, as buttons keep their click list and controls their change events.
//
//   button->onClick.add([this] { close(); });
//   toggle->onChange.set([](bool on) { … });   // replaces the whole list
//
// The list may change while it is being invoked: a callback added during a call is first called
// at the next invoke; one removed during a call is skipped from then on. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace ui {

template <class... Args>
class Callbacks {
public:
    using Id = std::uint32_t;
    using Function = std::function<void(Args...)>;

    /// Appends a callback; an empty function is ignored (returns 0).
    Id add(Function function) {
        if (!function) return 0;
        auto entry = std::make_shared<Entry>();
        entry->id = nextId_++;
        entry->function = std::move(function);
        entries_.push_back(std::move(entry));
        return entries_.back()->id;
    }
    /// Unknown or already removed ids are ignored.
    void remove(Id id) {
        for (auto& entry : entries_) {
            if (entry->id == id) entry->removed = true;
        }
        compact();
    }
    void clear() {
        for (auto& entry : entries_) entry->removed = true;
        compact();
    }
    /// Replaces the whole list with one callback.
    Id set(Function function) {
        clear();
        return add(std::move(function));
    }
    /// Number of callbacks that have not been removed.
    std::size_t size() const {
        std::size_t n = 0;
        for (const auto& entry : entries_) n += entry->removed ? 0 : 1;
        return n;
    }
    bool empty() const { return size() == 0; }

    /// Calls every callback in the order they were added.
    void invoke(Args... args) {
        ++invoking_;
        const std::size_t count = entries_.size();
        for (std::size_t i = 0; i < count && i < entries_.size(); ++i) {
            std::shared_ptr<Entry> entry = entries_[i];  // keeps the callback alive while it runs
            if (!entry->removed) entry->function(args...);
        }
        --invoking_;
        compact();
    }

private:
    struct Entry {
        Id id = 0;
        Function function;
        bool removed = false;
    };
    void compact() {
        if (invoking_ == 0) std::erase_if(entries_, [](const std::shared_ptr<Entry>& e) { return e->removed; });
    }

    std::vector<std::shared_ptr<Entry>> entries_;
    Id nextId_ = 1;
    int invoking_ = 0;
};

}  // namespace ui
