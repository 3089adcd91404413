/*
 * Queues short texts and steps through them by the time passed to current, which is the only place
 * a toast starts or ends. The toast on screen stays at the front of the queue, and showing_ tells
 * whether that front has started.
 */
#include "platform/ui/Toasts.h"

#include <memory>

#include "platform/engine/Engine.h"

namespace ui {

namespace {
constexpr std::size_t kHistoryKept = 64;
constexpr std::size_t kQueueKept = 16;  // beyond this a flood of toasts drops the oldest waiting one
}  // namespace

Toasts& Toasts::of(engine::Engine& engine) {
    if (Toasts* existing = engine.service<Toasts>()) return *existing;
    auto created = std::make_shared<Toasts>();
    engine.provide(created);
    return *created;
}

Toasts* Toasts::find(const engine::Engine& engine) { return engine.service<Toasts>(); }

void Toasts::show(std::string text, double seconds) {
    if (text.empty()) return;
    // Index 0 is skipped while it is on screen, so a flood never cuts off the visible toast.
    if (queue_.size() >= kQueueKept) queue_.erase(queue_.begin() + (showing_ ? 1 : 0));
    queue_.push_back({std::move(text), seconds});
}

const std::string* Toasts::current(double now) {
    if (showing_ && now - shownAt_ >= queue_.front().seconds) {
        queue_.pop_front();
        showing_ = false;
    }
    if (!showing_ && !queue_.empty()) {
        showing_ = true;
        // Timed from this call, so a toast that starts late still gets its full time.
        shownAt_ = now;
        history_.push_back(queue_.front().text);
        if (history_.size() > kHistoryKept) history_.pop_front();
    }
    return showing_ ? &queue_.front().text : nullptr;
}

}  // namespace ui
