#pragma once
// Frame tasks: C++20 coroutines that run across frames.
//
//   FrameTask blink(Light& light) {
//       for (;;) {
//           light.toggle();
//           co_await waitSeconds(0.5f);      // game time, follows the time scale
//       }
//   }
//   component.startTask(blink(light));       // the first step runs at once
//
// A task suspends with one of the waits below and is resumed by the engine in the frame-task
// phase of a later frame (docs/frame-order.md): every wait lasts at least until the next frame,
// except awaiting a nested task that ends without suspending. Awaiting a FrameTask value runs it
// as a nested task (its first step at once); awaiting a TaskHandle waits until that started task
// ends, however it ends. A task stops when it returns, when its owning component is destroyed,
// or when stopped through the component; a stopped task's frame is destroyed at its suspension
// point, so its locals are released but no further code of it runs.

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace engine {

class Component;
class TaskScheduler;
struct TaskRecord;

/// The coroutine type of frame tasks. Move-only; owns its coroutine until started or awaited.
class [[nodiscard]] FrameTask {
public:
    struct promise_type {
        std::coroutine_handle<> continuation;  ///< the awaiting parent, for nested tasks

        FrameTask get_return_object() { return FrameTask(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept;
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = std::coroutine_handle<promise_type>;

    FrameTask() = default;
    explicit FrameTask(Handle h) : handle_(h) {}
    FrameTask(FrameTask&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    FrameTask& operator=(FrameTask&& other) noexcept;
    FrameTask(const FrameTask&) = delete;
    FrameTask& operator=(const FrameTask&) = delete;
    ~FrameTask();

    bool valid() const { return static_cast<bool>(handle_); }

    // Awaiting a FrameTask runs it nested: first step now, the parent continues when it ends.
    bool await_ready() const noexcept { return !handle_ || handle_.done(); }
    std::coroutine_handle<> await_suspend(std::coroutine_handle<> parent) noexcept;
    void await_resume() const noexcept {}

private:
    friend class TaskScheduler;
    Handle handle_;
};

/// Explicit states of a started task.
enum class TaskState : std::uint8_t { Running, Succeeded, Failed, Stopped };

/// What a suspended task waits for.
enum class WaitKind : std::uint8_t { None, NextFrame, GameSeconds, RealSeconds, Condition, Task };

struct TaskRecord {
    FrameTask root;
    Component* owner = nullptr;
    TaskState state = TaskState::Running;
    TaskScheduler* scheduler = nullptr;
    std::weak_ptr<TaskRecord> self;
    bool isInvoke = false;     ///< a scheduled call (cancelInvokes stops it)
    bool failed = false;       ///< an exception escaped a step
    bool running = false;      ///< inside resume(): stopping is deferred to the suspension point
    bool stopRequested = false;
    WaitKind wait = WaitKind::None;
    std::int64_t suspendFrame = 0;   ///< frame in which it suspended
    double deadline = 0.0;           ///< for GameSeconds / RealSeconds
    std::function<bool()> condition; ///< for Condition: resume when it returns true
    std::coroutine_handle<> resumePoint;          ///< innermost suspended coroutine
    bool taskEnded = false;          ///< for Task: the awaited task has ended
    std::vector<std::weak_ptr<TaskRecord>> waiters;  ///< tasks waiting for this one to end
    std::size_t slot = 0;            ///< index in the scheduler's list
};

/// A started task, as seen from outside: lets callers test whether it still runs, or wait on it.
class TaskHandle {
public:
    TaskHandle() = default;
    explicit TaskHandle(std::shared_ptr<TaskRecord> record) : record_(std::move(record)) {}
    bool isRunning() const;
    /// The state; a handle to nothing reads as Stopped.
    TaskState state() const;
    bool operator==(const TaskHandle& other) const { return record_ == other.record_; }

    // Awaiting a handle waits until that task ends (at once when it already has).
    bool await_ready() const noexcept;
    void await_suspend(std::coroutine_handle<> h) const;
    void await_resume() const noexcept {}

private:
    friend class TaskScheduler;
    /// Keeps the (small) record after the task ended, so its final state stays readable; the
    /// task's coroutine frame is released when it ends.
    std::shared_ptr<TaskRecord> record_;
};

// ----- waits -----
struct WaitAwaiter {
    explicit WaitAwaiter(WaitKind k, double a = 0.0) : kind(k), amount(a) {}
    WaitKind kind;
    double amount = 0.0;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h);
    void await_resume() const noexcept {}
};

/// Registers `condition` as the current task's wait (see waitUntil).
void suspendOnCondition(std::coroutine_handle<> h, std::function<bool()> condition);

template <class F>
struct ConditionAwaiter {
    F condition;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) { suspendOnCondition(h, std::function<bool()>(condition)); }
    void await_resume() const noexcept {}
};

/// Suspends until the next frame's frame-task phase.
inline WaitAwaiter nextFrame() { return WaitAwaiter(WaitKind::NextFrame); }
/// Suspends for `seconds` of game time (scaled; stands still at time scale 0). At least a frame.
inline WaitAwaiter waitSeconds(double seconds) { return WaitAwaiter(WaitKind::GameSeconds, seconds); }
/// Suspends for `seconds` of real time (unaffected by the time scale). At least a frame.
inline WaitAwaiter waitRealSeconds(double seconds) { return WaitAwaiter(WaitKind::RealSeconds, seconds); }

/// Suspends until `condition()` is true, checked once per frame from the next frame on.
///
/// The condition must be trivially destructible: capture `this`, raw pointers, references or
/// plain values, never a shared_ptr or a std::function. GCC 12 destroys temporaries of a
/// co_await expression twice, which a capture that owns something does not survive.
template <class F>
ConditionAwaiter<F> waitUntil(F condition) {
    static_assert(std::is_trivially_destructible_v<F>,
                  "waitUntil: capture only this, raw pointers, references or plain values (see FrameTask.h)");
    return {condition};
}
template <class F>
auto waitWhile(F condition) {
    static_assert(std::is_trivially_destructible_v<F>,
                  "waitWhile: capture only this, raw pointers, references or plain values (see FrameTask.h)");
    return waitUntil([condition] { return !condition(); });
}

/// Runs frame tasks. Owned by the engine; one per engine.
class TaskScheduler {
public:
    TaskScheduler() = default;
    TaskScheduler(const TaskScheduler&) = delete;
    TaskScheduler& operator=(const TaskScheduler&) = delete;
    ~TaskScheduler();

    /// Starts `task` owned by `owner` and runs its first step now.
    TaskHandle start(FrameTask task, Component* owner, bool isInvoke = false);
    /// Stops one task (deferred to its suspension point when it is the one running).
    void stop(const TaskHandle& handle);
    void stopAllOwnedBy(Component* owner, bool invokesOnly = false);
    void stopAll();

    /// Resumes every task whose wait is over; tasks readied during the pass (a task they waited
    /// for ended) run in the same pass.
    void resumeReady(std::int64_t frame, double gameTime, double realTime);

    std::size_t runningCount() const { return live_; }

    /// The record of the task currently running (innermost awaiters register with it).
    static TaskRecord* current();
    // Clock values used when a task suspends.
    std::int64_t frame = 0;
    double gameTime = 0.0;
    double realTime = 0.0;

private:
    friend class TaskHandle;
    friend struct WaitAwaiter;
    void run(TaskRecord* record, std::coroutine_handle<> point);
    void finish(TaskRecord* record, TaskState state);
    bool isReady(const TaskRecord& record, std::int64_t frameNow, double gameNow, double realNow) const;
    void drainReady();
    void compact();

    std::vector<std::shared_ptr<TaskRecord>> records_;
    std::vector<std::weak_ptr<TaskRecord>> ready_;  ///< readied by a task that ended during a pass
    std::size_t live_ = 0;
    std::size_t dead_ = 0;
    bool inPass_ = false;
};

}  // namespace engine
