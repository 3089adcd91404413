#pragma once
// A list of callbacks that may change while it is being called: the one list type behind the
// engine's step, end-of-frame and pause hooks, the scene-loaded listeners, the UI's click and
// change lists, the localisation's language notices and the game's events.
//
//   engine::CallbackList<int> changed;
//   const engine::CallbackId id = changed.add([](int v) { … });
//   changed.invoke(3);
//   changed.remove(id);
//
// One call of invoke() is a round. During a round:
//   - a callback removed (by itself or by another) that has not yet been called in this round is
//     not called; one already called is not called again;
//   - a removed callback is not destroyed before the round ends, so a callback may remove itself
//     (and with it the lambda whose body is running, and its captures);
//   - a callback added is first called in the next round;
//   - clear() removes everything, with the same rules;
//   - invoking the list again from inside a callback starts a round of its own, which calls the
//     list as it stands then (callbacks added by the outer round included, removed ones not).
// Main thread only: the list takes no lock.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace engine {

/// Names one callback of a list (1, 2, … in the order they were added); 0 names none.
using CallbackId = std::uint32_t;

template <class... Args>
class CallbackList {
public:
    using Function = std::function<void(Args...)>;

    CallbackList() = default;
    CallbackList(const CallbackList&) = delete;
    CallbackList& operator=(const CallbackList&) = delete;

    /// Appends a callback, first called in the next round. An empty function is ignored (returns 0).
    CallbackId add(Function function) {
        if (!function) return 0;
        auto entry = std::make_unique<Entry>();
        entry->id = nextId_++;
        entry->function = std::move(function);
        const CallbackId id = entry->id;
        entries_.push_back(std::move(entry));
        ++live_;
        return id;
    }

    /// Removes a callback; true when it was in the list. Unknown and already removed ids are ignored.
    bool remove(CallbackId id) {
        if (id == 0) return false;
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            Entry& entry = *entries_[i];
            if (entry.id != id || entry.removed) continue;
            if (depth_ > 0) {
                entry.removed = true;
                removedDuringRound_ = true;
            } else {
                entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
            }
            --live_;
            return true;
        }
        return false;
    }

    /// Removes every callback.
    void clear() {
        if (depth_ == 0) {
            entries_.clear();
        } else {
            for (auto& entry : entries_) entry->removed = true;
            removedDuringRound_ = true;
        }
        live_ = 0;
    }

    /// Replaces the whole list with one callback.
    CallbackId set(Function function) {
        clear();
        return add(std::move(function));
    }

    /// Callbacks that have not been removed.
    std::size_t size() const { return live_; }
    bool empty() const { return live_ == 0; }

    /// Calls every callback in the order they were added (one round; see above).
    void invoke(Args... args) {
        // Entries are only appended while a round runs and only dropped once the outermost one
        // has ended, so the first `count` entries stay where they are for the whole round.
        const std::size_t count = entries_.size();
        Round round(*this);
        for (std::size_t i = 0; i < count; ++i) {
            Entry* entry = entries_[i].get();  // re-read: an add may have moved the pointer array
            if (!entry->removed) entry->function(args...);
        }
    }

private:
    struct Entry {
        CallbackId id = 0;
        bool removed = false;
        Function function;
    };
    /// Counts nested rounds; the outermost one drops the removed entries when it ends, also when
    /// a callback throws.
    class Round {
    public:
        explicit Round(CallbackList& list) : list_(list) { ++list_.depth_; }
        ~Round() {
            if (--list_.depth_ == 0 && list_.removedDuringRound_) {
                list_.removedDuringRound_ = false;
                std::erase_if(list_.entries_, [](const std::unique_ptr<Entry>& e) { return e->removed; });
            }
        }
        Round(const Round&) = delete;
        Round& operator=(const Round&) = delete;

    private:
        CallbackList& list_;
    };

    std::vector<std::unique_ptr<Entry>> entries_;
    std::size_t live_ = 0;
    CallbackId nextId_ = 1;
    int depth_ = 0;
    bool removedDuringRound_ = false;
};

}  // namespace engine
