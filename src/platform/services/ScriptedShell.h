#pragma once
// A native shell played by another program: a child process that reads the game's calls as JSON
// lines on its standard input and writes its callbacks as JSON lines on its standard output
// (docs/native-shell.md has the protocol and an example).
//
//   game → shell   {"method":"ADShowVideo","parameter":"BtFreeMode"}
//   shell → game   {"method":"callMsg","argument":"ok"}
//
// The child is started from an argument vector, never through a shell interpreter: the command
// text is split into words (quotes group, a backslash escapes) and the first word is looked up on
// PATH. Whoever needs a shell's features writes `sh -c '…'` themselves.
//
// Two threads move the lines, so the frame never waits for the child: a writer sends the calls,
// a reader parses the callbacks. Lines longer than `maxLineBytes` are skipped and logged, lines
// that are not callbacks are logged with their line number, and at most `maxQueuedCallbacks` wait
// for the main thread (past that the reader stops reading, and the child blocks on its writes).
// The shell has gone when its output ends (it exited or closed it), when it leaves a call unread
// for `stallSeconds`, or when more than `maxQueuedCommands` calls wait for it.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <sys/types.h>

#include "platform/engine/Result.h"
#include "platform/services/NativeShell.h"

namespace services {

struct ScriptedShellSettings {
    std::vector<std::string> argv;   ///< the program and its arguments
    std::string label;               ///< the command as written, for messages
    std::size_t maxLineBytes = 64 * 1024;
    std::size_t maxQueuedCallbacks = 1024;
    std::size_t maxQueuedCommands = 1024;
    double stallSeconds = 5.0;       ///< wall-clock seconds a call may wait, unread, in the pipe
};

/// Deepest nesting of a callback line: the object and the list of callAbPath.
inline constexpr int kMaxShellLineDepth = 4;
/// Longest method name a callback may give.
inline constexpr std::size_t kMaxShellMethodBytes = 64;

/// The words of a command line: blanks separate, '…' keeps everything literally, "…" keeps all
/// but \" and \\, a backslash outside quotes escapes the next character. Errors: no words, a quote
/// left open, a trailing backslash, control characters.
engine::Result<std::vector<std::string>> splitShellCommand(std::string_view command);

/// A callback from one line of the shell's output (without its newline). Errors say why.
engine::Result<ShellMessage> parseShellLine(std::string_view line);

/// The line (with its newline) that carries `call` to the shell.
std::string shellCallLine(const ShellCall& call);

class ScriptedShell final : public NativeShell {
public:
    /// Starts the child; fails when it cannot be started (no such program, no permission).
    static engine::Result<std::unique_ptr<ScriptedShell>> start(ScriptedShellSettings settings);
    /// Closes the child's input, gives it half a second to end, then terminates it.
    ~ScriptedShell() override;
    ScriptedShell(const ScriptedShell&) = delete;
    ScriptedShell& operator=(const ScriptedShell&) = delete;

    std::string_view kind() const override { return "scripted"; }
    void call(const ShellCall& call) override;
    void update(double realDelta, bool active, std::size_t max, std::vector<ShellMessage>& out) override;
    bool alive() const override;
    std::string goneReason() const override;

    pid_t pid() const { return pid_; }
    /// Lines read from the child so far, good and bad.
    std::uint64_t linesRead() const;

private:
    explicit ScriptedShell(ScriptedShellSettings settings);
    void readLoop();
    void writeLoop();
    void handleLine(std::string& line, std::uint64_t number);
    void markGone(std::string reason, bool kill);  // with mutex_ held
    /// With mutex_ held: calls have waited in the pipe, none of them read, for the stall time.
    bool leftInputUnread(std::chrono::steady_clock::time_point now);
    void stopChild();

    ScriptedShellSettings settings_;
    pid_t pid_ = -1;
    int toChild_ = -1;
    int fromChild_ = -1;
    std::thread reader_, writer_;

    mutable std::mutex mutex_;
    std::condition_variable room_;  ///< the reader waits for room in the inbox
    std::condition_variable work_;  ///< the writer waits for calls
    std::deque<ShellMessage> inbox_;
    std::deque<std::string> outbox_;
    bool stop_ = false;
    bool outputEnded_ = false;
    bool writeFailed_ = false;
    bool writerBusy_ = false;
    std::chrono::steady_clock::time_point writerBusySince_{};
    /// Bytes of calls put in the pipe so far (the writer counts them; read with the pipe's fill).
    std::atomic<std::uint64_t> bytesWritten_{0};
    /// Main thread: how much of its input the shell had read at the last frame it read any, and
    /// when, so a shell that leaves even one short call unread is noticed.
    std::int64_t bytesReadMark_ = -1;  ///< -1: not looked at yet
    std::chrono::steady_clock::time_point bytesReadMarkAt_{};
    bool gone_ = false;
    std::string goneReason_;
    std::uint64_t linesRead_ = 0;
    bool outputEndSeen_ = false;  ///< main thread: the end of the output has been noticed
    std::chrono::steady_clock::time_point outputEndedAt_{};
    bool writeFailSeen_ = false;  ///< main thread: a failed write has been noticed
    std::chrono::steady_clock::time_point writeFailedAt_{};
    bool reaped_ = false;
    int exitStatus_ = 0;
};

}  // namespace services
