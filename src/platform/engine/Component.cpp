/*
 * Connects a component to its engine through the entity it sits on, and starts its tasks and timed
 * calls on the engine's scheduler with itself as owner. Without an entity, starting returns an
 * empty handle and stopping does nothing. Timed calls are small coroutines started with a flag
 * that cancelInvokes passes again when it stops them.
 */
#include "Component.h"

#include "Engine.h"
#include "Log.h"

namespace engine {

Component::Component() : Object(false) {}

Component::~Component() { markDestroyed(); }

Transform& Component::transform() const { return entity_->transform(); }

Engine& Component::engine() const { return entity_->engine(); }

const std::string& Component::name() const {
    static const std::string none;
    return entity_ ? entity_->name() : none;
}

void Component::setEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    // Stored before the engine is told, so isActiveAndEnabled already gives the new answer during
    // that call. Without an entity only the flag changes.
    enabled_ = enabled;
    if (entity_ && isAlive()) entity_->engine().componentEnabledChanged(*this);
}

bool Component::isActiveAndEnabled() const { return isAlive() && enabled_ && entity_ && entity_->activeInHierarchy(); }

TaskHandle Component::startTask(FrameTask task) {
    if (!isAlive() || !entity_) {
        logWarning("A frame task cannot start on a destroyed component");
        return {};
    }
    return engine().tasks().start(std::move(task), this);
}

void Component::stopTask(const TaskHandle& handle) {
    if (entity_) engine().tasks().stop(handle);
}

void Component::stopAllTasks() {
    if (entity_) engine().tasks().stopAllOwnedBy(this);
}

namespace {
// `call` is taken by value so that the coroutine's frame owns it; a reference would dangle once
// invokeAfter has returned.
FrameTask invokeOnce(double delay, std::function<void()> call) {
    co_await waitSeconds(delay);
    call();
}

// With delay 2 and interval 0.5 the calls fall due at about 2, 2.5 and 3 seconds.
FrameTask invokeEvery(double delay, double interval, std::function<void()> call) {
    co_await waitSeconds(delay);
    for (;;) {
        call();
        co_await waitSeconds(interval);
    }
}
}  // namespace

TaskHandle Component::invokeAfter(float delaySeconds, std::function<void()> call) {
    if (!isAlive() || !entity_) return {};
    return engine().tasks().start(invokeOnce(delaySeconds, std::move(call)), this, true);
}

TaskHandle Component::invokeRepeating(float delaySeconds, float intervalSeconds, std::function<void()> call) {
    if (!isAlive() || !entity_) return {};
    if (intervalSeconds <= 0.0f) {
        logError("A repeating call needs an interval above zero");
        return {};
    }
    return engine().tasks().start(invokeEvery(delaySeconds, intervalSeconds, std::move(call)), this, true);
}

void Component::cancelInvokes() {
    if (entity_) engine().tasks().stopAllOwnedBy(this, true);
}

}  // namespace engine
