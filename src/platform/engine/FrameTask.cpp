/*
 * Runs coroutines in slices spread over frames until they finish, fail or are stopped. start()
 * resumes a new task at once; later, resumeReady() checks the waits and hands ready tasks to
 * run(). While a coroutine executes, currentRecord points to its task, and the awaiters store
 * there where to resume and what to wait for. Every ending goes through finish(), which unlinks
 * the owner, drops the coroutine frames and wakes waiting tasks; ended records stay listed until
 * compact() removes them.
 */
#include "FrameTask.h"

#include <algorithm>
#include <cassert>

#include "Component.h"
#include "Log.h"

namespace engine {

namespace {
// Set and restored by run(), so a task started from inside another task nests correctly.
thread_local TaskRecord* currentRecord = nullptr;
}

TaskRecord* TaskScheduler::current() { return currentRecord; }

// ----- FrameTask -----

void FrameTask::promise_type::unhandled_exception() {
    std::string what = "unknown exception";
    try {
        // Rethrows the exception in flight just to read its message; it goes no further, and run()
        // sees the failed flag once control returns to it.
        throw;
    } catch (const std::exception& e) {
        what = e.what();
    } catch (...) {
    }
    logError("Frame task failed: " + what);
    if (currentRecord) currentRecord->failed = true;
}

std::coroutine_handle<> FrameTask::promise_type::FinalAwaiter::await_suspend(
    std::coroutine_handle<promise_type> h) noexcept {
    // A failed nested task ends its whole chain: the parent does not continue.
    if (currentRecord && currentRecord->failed) return std::noop_coroutine();
    // A nested task hands control straight to its parent within the same frame; a root task has no
    // continuation, so control returns to run().
    auto next = h.promise().continuation;
    return next ? next : std::noop_coroutine();
}

FrameTask& FrameTask::operator=(FrameTask&& other) noexcept {
    if (this != &other) {
        if (handle_) handle_.destroy();
        handle_ = std::exchange(other.handle_, {});
    }
    return *this;
}

FrameTask::~FrameTask() {
    if (handle_) handle_.destroy();
}

std::coroutine_handle<> FrameTask::await_suspend(std::coroutine_handle<> parent) noexcept {
    handle_.promise().continuation = parent;
    return handle_;
}

// ----- TaskHandle -----

bool TaskHandle::isRunning() const { return record_ && record_->state == TaskState::Running; }

TaskState TaskHandle::state() const { return record_ ? record_->state : TaskState::Stopped; }

// An empty handle or an ended task does not suspend the caller, so await_suspend() can rely on
// record_ being set.
bool TaskHandle::await_ready() const noexcept { return !isRunning(); }

void TaskHandle::await_suspend(std::coroutine_handle<> h) const {
    TaskRecord* rec = currentRecord;
    assert(rec && "a TaskHandle can only be awaited inside a frame task");
    auto& target = record_;
    // This is the innermost suspended coroutine, not necessarily the task's root, so a nested task
    // continues exactly where it waited.
    rec->resumePoint = h;
    rec->wait = WaitKind::Task;
    rec->taskEnded = false;
    rec->suspendFrame = rec->scheduler->frame;
    target->waiters.push_back(rec->self);
}

// ----- waits -----

void WaitAwaiter::await_suspend(std::coroutine_handle<> h) {
    TaskRecord* rec = currentRecord;
    assert(rec && "frame-task waits can only be awaited inside a frame task");
    rec->resumePoint = h;
    rec->wait = kind;
    rec->suspendFrame = rec->scheduler->frame;
    switch (kind) {
        // With gameTime at 10.0 and an amount of 2.5 the deadline is 12.5, and the task resumes in
        // the first later frame whose game time has reached it.
        case WaitKind::GameSeconds: rec->deadline = rec->scheduler->gameTime + amount; break;
        case WaitKind::RealSeconds: rec->deadline = rec->scheduler->realTime + amount; break;
        default: break;
    }
}

void suspendOnCondition(std::coroutine_handle<> h, std::function<bool()> condition) {
    TaskRecord* rec = currentRecord;
    assert(rec && "frame-task waits can only be awaited inside a frame task");
    rec->resumePoint = h;
    rec->wait = WaitKind::Condition;
    rec->suspendFrame = rec->scheduler->frame;
    rec->condition = std::move(condition);
}

// ----- TaskScheduler -----

TaskScheduler::~TaskScheduler() { stopAll(); }

// The body runs up to its first wait before this returns, so the handle may already refer to an
// ended task. The record must be listed and linked to its owner before run(), because finish()
// undoes both counts and links.
TaskHandle TaskScheduler::start(FrameTask task, Component* owner, bool isInvoke) {
    if (!task.valid()) return {};
    auto record = std::make_shared<TaskRecord>();
    record->root = std::move(task);
    record->owner = owner;
    record->scheduler = this;
    record->self = record;
    record->isInvoke = isInvoke;
    record->slot = records_.size();
    records_.push_back(record);
    ++live_;
    if (owner) owner->tasks_.push_back(record.get());
    TaskHandle handle{record};
    run(record.get(), record->root.handle_);
    return handle;
}

void TaskScheduler::run(TaskRecord* record, std::coroutine_handle<> point) {
    TaskRecord* previous = currentRecord;
    currentRecord = record;
    record->running = true;
    // Cleared before resuming, so that a wait still at None afterwards shows that none of this
    // file's awaiters was used.
    record->wait = WaitKind::None;
    record->condition = nullptr;
    point.resume();
    record->running = false;
    currentRecord = previous;

    // Failure is tested first because a root that threw is also done(). A task that completes
    // despite a stop request counts as succeeded.
    if (record->failed) {
        finish(record, TaskState::Failed);
    } else if (record->root.handle_.done()) {
        finish(record, TaskState::Succeeded);
    } else if (record->stopRequested) {
        finish(record, TaskState::Stopped);
    } else if (record->wait == WaitKind::None) {
        // Suspended on an awaiter that is not ours: treat it as a one-frame wait.
        record->wait = WaitKind::NextFrame;
        record->suspendFrame = frame;
    }
}

void TaskScheduler::finish(TaskRecord* record, TaskState state) {
    // Makes a second call harmless, so the counters change once per task.
    if (record->state != TaskState::Running) return;
    record->state = state;
    record->condition = nullptr;
    --live_;
    ++dead_;
    if (record->owner) std::erase(record->owner->tasks_, record);
    record->owner = nullptr;
    // Destroying the root frame also destroys every nested task suspended inside it.
    FrameTask dropped = std::move(record->root);
    auto waiters = std::move(record->waiters);
    for (auto& weak : waiters) {
        auto waiter = weak.lock();
        if (!waiter || waiter->state != TaskState::Running || waiter->wait != WaitKind::Task) continue;
        waiter->taskEnded = true;
        // During a pass the waiter's turn may already be over, so it is queued to continue in the
        // same pass. Outside a pass, taskEnded is enough for the next resumeReady() to pick it up.
        if (inPass_) ready_.push_back(waiter);
    }
}

void TaskScheduler::stop(const TaskHandle& handle) {
    const auto& record = handle.record_;
    if (!record || record->state != TaskState::Running) return;
    // A coroutine's frame cannot be destroyed while it executes, so the stop is only noted here
    // and run() carries it out at the next suspension.
    if (record->running) {
        record->stopRequested = true;
    } else {
        finish(record.get(), TaskState::Stopped);
    }
}

void TaskScheduler::stopAllOwnedBy(Component* owner, bool invokesOnly) {
    auto owned = owner->tasks_;  // finish() edits the owner's list
    for (TaskRecord* record : owned) {
        if (invokesOnly && !record->isInvoke) continue;
        if (record->running) {
            record->stopRequested = true;
        } else {
            finish(record, TaskState::Stopped);
        }
    }
}

void TaskScheduler::stopAll() {
    // Indexed, with the size read again each round, because destroying a frame runs destructors
    // that could start tasks and grow the list.
    for (std::size_t i = 0; i < records_.size(); ++i) {
        TaskRecord* record = records_[i].get();
        if (record->state != TaskState::Running) continue;
        if (record->running) {
            record->stopRequested = true;
        } else {
            finish(record, TaskState::Stopped);
        }
    }
    // Compacting during a pass would shift the indexes resumeReady() is walking; it compacts by
    // itself at the end.
    if (!inPass_) compact();
}

bool TaskScheduler::isReady(const TaskRecord& r, std::int64_t frameNow, double gameNow, double realNow) const {
    if (r.state != TaskState::Running || r.running) return false;
    switch (r.wait) {
        // A wait begun in frame 7 is ready from frame 8 at the earliest. Only waiting on a task
        // lacks this frame test.
        case WaitKind::NextFrame: return frameNow > r.suspendFrame;
        case WaitKind::GameSeconds: return frameNow > r.suspendFrame && gameNow >= r.deadline;
        case WaitKind::RealSeconds: return frameNow > r.suspendFrame && realNow >= r.deadline;
        case WaitKind::Condition: return frameNow > r.suspendFrame && r.condition && r.condition();
        case WaitKind::Task: return r.taskEnded;
        case WaitKind::None: return false;
    }
    return false;
}

void TaskScheduler::drainReady() {
    while (!ready_.empty()) {
        // Resumed tasks may end and queue further waiters, so each batch is moved out first. If C
        // waits on B and B on A, the end of A resumes B in one batch and, if B then ends, C in the
        // next.
        auto batch = std::move(ready_);
        ready_.clear();
        for (auto& weak : batch) {
            auto record = weak.lock();
            // Checked again because an earlier task in the batch may have stopped or resumed this
            // one.
            if (record && isReady(*record, frame, gameTime, realTime)) run(record.get(), record->resumePoint);
        }
    }
}

void TaskScheduler::resumeReady(std::int64_t frameNow, double gameNow, double realNow) {
    frame = frameNow;
    gameTime = gameNow;
    realTime = realNow;
    inPass_ = true;
    const std::size_t count = records_.size();  // tasks started during the pass wait at least a frame
    for (std::size_t i = 0; i < count; ++i) {
        // The raw pointer survives growth of records_, since the list holds shared pointers and is
        // not compacted during a pass.
        TaskRecord* record = records_[i].get();
        if (isReady(*record, frameNow, gameNow, realNow)) run(record, record->resumePoint);
        if (!ready_.empty()) drainReady();
    }
    inPass_ = false;
    compact();
}

void TaskScheduler::compact() {
    if (dead_ == 0) return;
    // A TaskHandle shares ownership of its record, so it can still report the final state after
    // this.
    std::erase_if(records_, [](const std::shared_ptr<TaskRecord>& r) { return r->state != TaskState::Running; });
    for (std::size_t i = 0; i < records_.size(); ++i) records_[i]->slot = i;
    dead_ = 0;
}

}  // namespace engine
