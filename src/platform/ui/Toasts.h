#pragma once
// Short messages shown over everything for a few seconds ("Reward ready", a shell's toast), one
// at a time in the order they were asked for. It is one of the engine's services; the front end
// draws the current one and the headless report lists what was shown.

#include <cstddef>
#include <deque>
#include <string>
#include <vector>

namespace engine {
class Engine;
}

namespace ui {

class Toasts {
public:
    /// The engine's toasts, made on first use.
    static Toasts& of(engine::Engine& engine);
    /// The engine's toasts, or null when nothing was ever shown.
    static Toasts* find(const engine::Engine& engine);

    /// Queues `text` for `seconds` of real time; empty texts are ignored.
    void show(std::string text, double seconds = 3.0);

    /// Moves on to the next toast once the current one has been up its time; `now` is real time
    /// in seconds. Returns the text on screen, or null.
    const std::string* current(double now);

    /// Every text shown so far, oldest first (the last 64).
    const std::deque<std::string>& history() const { return history_; }
    std::size_t waiting() const { return queue_.size(); }

private:
    struct Entry {
        std::string text;
        double seconds = 0;
    };
    std::deque<Entry> queue_;
    bool showing_ = false;
    double shownAt_ = 0;
    std::deque<std::string> history_;
};

}  // namespace ui
