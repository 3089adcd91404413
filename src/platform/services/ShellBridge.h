#pragma once
// The game's door to the native shell, one of the engine's services: every call goes through it
// (and is kept, in order, for the headless report), and once per frame, at the end of the frame
// on the main thread, it hands the shell's callbacks to the receiver the game registered.
//
// When the shell goes (a scripted shell's process exits or stalls), the bridge logs why and
// switches to the fallback shell (the embedded one): channel requests still unanswered are asked
// again of the fallback, and a rewarded video still unanswered fails (`callFail`), so that no
// request waits for an answer that can no longer come.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/services/NativeShell.h"

namespace engine {
class Engine;
}

namespace services {

class ShellBridge {
public:
    using Factory = std::function<std::unique_ptr<NativeShell>()>;
    using Receiver = std::function<void(const ShellMessage&)>;

    /// Callbacks handed to the receiver per frame at most; the rest wait for the next frames.
    static constexpr std::size_t kMaxCallbacksPerFrame = 64;
    /// Calls kept for the report; older ones are dropped (and counted) past it.
    static constexpr std::size_t kMaxKeptCalls = 10000;
    /// The text of the `callFail` that ends a video request the gone shell left unanswered.
    static constexpr const char* kShellGoneText = "the native shell has gone";

    /// `fallback` makes the shell that takes over when `shell` goes; without one, a NullShell.
    explicit ShellBridge(std::unique_ptr<NativeShell> shell, Factory fallback = {});

    /// The bridge of an engine, or null when it has none.
    static ShellBridge* of(const engine::Engine& engine);
    /// Provides `bridge` as the engine's service and has it deliver at the end of every frame.
    static ShellBridge& install(engine::Engine& engine, std::shared_ptr<ShellBridge> bridge);

    /// Calls a shell method (see NativeShell::call) and keeps the call.
    void call(ShellCall call);
    void call(std::string method, std::string parameter) { call(ShellCall{std::move(method), std::move(parameter)}); }

    /// The one receiver of callbacks; replaces any earlier one. Callbacks that arrive while none
    /// is set are dropped with a warning, as a message to a missing object is.
    void setReceiver(Receiver receiver) { receiver_ = std::move(receiver); }
    void clearReceiver() { receiver_ = nullptr; }
    bool hasReceiver() const { return static_cast<bool>(receiver_); }

    /// Hears every callback as it is handed to the receiver (a recording of the session).
    void setObserver(Receiver observer) { observer_ = std::move(observer); }
    /// Puts `shell` in the place of the current one (a replay answers from its recording).
    void replaceShell(std::unique_ptr<NativeShell> shell) { shell_ = shell ? std::move(shell) : std::make_unique<NullShell>(); }

    /// Hands `message` to the receiver now (the headless `shell` command, tests).
    void deliver(const ShellMessage& message);
    /// The per-frame work: lets the shell run, switches to the fallback when it has gone, and
    /// delivers what it answered.
    void update(double realDelta, bool active);

    NativeShell& shell() { return *shell_; }
    const NativeShell& shell() const { return *shell_; }
    /// True once the first shell has gone and the fallback answers.
    bool fellBack() const { return fellBack_; }

    /// Every call made so far, oldest first (the last kMaxKeptCalls of them).
    const std::deque<ShellCall>& calls() const { return calls_; }
    std::uint64_t droppedCalls() const { return droppedCalls_; }
    /// Callbacks handed to the receiver so far.
    std::uint64_t deliveredCount() const { return delivered_; }

private:
    void track(const ShellMessage& message);
    void fallBack();

    std::unique_ptr<NativeShell> shell_;
    Factory fallback_;
    Receiver receiver_;
    Receiver observer_;
    std::deque<ShellCall> calls_;
    std::uint64_t droppedCalls_ = 0;
    std::uint64_t delivered_ = 0;
    std::uint64_t unheard_ = 0;  ///< callbacks dropped in a row for want of a receiver
    std::vector<ShellMessage> incoming_;
    bool fellBack_ = false;
    /// What the shell still owes: channel configurations asked for and a video's outcome.
    int channelRequestsOpen_ = 0;
    bool videoOpen_ = false;
};

}  // namespace services
