#pragma once
// The native shell: the program around the game that owns the distribution channel's SDK (ads,
// privacy page, toasts, the quit dialog, logout). The game calls its methods by name with one
// text argument and never reads a result; the shell answers later by calling methods of the
// game's receiver, by name, with one argument (docs/native-shell.md).
//
// Implementations: EmbeddedShell (offline answers, the default), ScriptedShell (a child process
// speaking JSON lines), NullShell (nobody answers) and RecordingShell (tests).

#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace services {

/// One call of a shell method: its name and its text argument, absent for the few methods that
/// take none.
struct ShellCall {
    std::string method;
    std::optional<std::string> parameter;
    bool operator==(const ShellCall&) const = default;
};

/// One callback of the shell into the game's receiver: the receiver's method and its argument.
/// `list` carries the argument of the one callback that takes a list of texts (callAbPath).
struct ShellMessage {
    std::string method;
    std::string argument;
    std::vector<std::string> list;
    bool operator==(const ShellMessage&) const = default;
};

class NativeShell {
public:
    virtual ~NativeShell() = default;
    /// "embedded", "scripted", "none" or "recording".
    virtual std::string_view kind() const = 0;
    /// Calls a shell method. Fire and forget: never blocks on the shell, never reports back.
    virtual void call(const ShellCall& call) = 0;
    /// Once per frame, on the main thread: `realDelta` real seconds have passed, `active` is false
    /// while the application is paused or has lost focus. Moves at most `max` callbacks that are
    /// ready for the game to the end of `out`, oldest first.
    virtual void update(double realDelta, bool active, std::size_t max, std::vector<ShellMessage>& out) = 0;
    /// False once the shell has gone for good (a scripted shell's process ended or stalled) and
    /// every callback it sent before has been handed over.
    virtual bool alive() const { return true; }
    /// Why the shell is gone, for the log; empty while it is alive.
    virtual std::string goneReason() const { return {}; }
};

/// A shell that is not there: calls are dropped, nothing ever answers.
class NullShell final : public NativeShell {
public:
    std::string_view kind() const override { return "none"; }
    void call(const ShellCall&) override {}
    void update(double, bool, std::size_t, std::vector<ShellMessage>&) override {}
};

/// Keeps every call; a test queues the answers it wants delivered at the next update.
class RecordingShell final : public NativeShell {
public:
    std::string_view kind() const override { return "recording"; }
    void call(const ShellCall& call) override { calls.push_back(call); }
    void update(double, bool, std::size_t max, std::vector<ShellMessage>& out) override {
        while (!answers.empty() && max-- > 0) {
            out.push_back(std::move(answers.front()));
            answers.pop_front();
        }
    }
    /// Queues a callback for the next update.
    void answer(std::string method, std::string argument = {}) {
        answers.push_back(ShellMessage{std::move(method), std::move(argument), {}});
    }
    bool alive() const override { return !gone || !answers.empty(); }
    std::string goneReason() const override { return gone ? "it was told to go" : ""; }

    std::vector<ShellCall> calls;
    std::deque<ShellMessage> answers;
    bool gone = false;  ///< set by a test: the shell goes once its queued answers are out
};

}  // namespace services
