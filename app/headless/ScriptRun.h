#pragma once
// A run of the game driven by a script, as both front ends run one: the headless runner at a
// fixed frame time, the window at the real one. It holds the commands every script may use, the
// report they check (written as JSON when the run ends), the log capture that `expect-log` reads
// and the run's end conditions; the front end calls beforeFrame() before each engine frame.
//
//   ScriptRun run(options);             // before the game exists: its log is captured too
//   run.commands().add(...);            // a front end's own commands (the window's screenshot)
//   if (!run.load()) { print run.failure(); exit exitstatus::kBadInput; }
//   run.attach(game.engine());          // the report's sections
//   while (run.beforeFrame()) engine.frame(dt);
//   return run.finish();                // a script not finished fails; the report is written

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "headless/Replay.h"
#include "headless/Report.h"
#include "headless/Script.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"

/// Exit statuses of both front ends (the window adds its own "no display", window::kNoDisplay).
namespace exitstatus {
inline constexpr int kSuccess = 0;
inline constexpr int kCheckFailed = 1;  ///< a check failed, a wait timed out, the run ended before the script did
inline constexpr int kBadInput = 2;     ///< a bad option or script, a report or picture that cannot be written
inline constexpr int kCrashed = 3;      ///< an exception ended the run
inline constexpr int kCannotStart = 4;  ///< the data directory is in use or unusable
}  // namespace exitstatus

struct ScriptRunOptions {
    std::optional<std::filesystem::path> script;
    std::optional<std::filesystem::path> report;
    std::optional<std::int64_t> frames;  ///< end after this many frames
    std::optional<double> seconds;       ///< end after this many seconds of real (simulated) time
    /// `--record FILE`: keep the session's input and state hashes in FILE (docs/replay.md),
    /// with `recordStart` as its header.
    std::optional<std::filesystem::path> record;
    replay::Start recordStart;
    /// `--replay FILE`: play this recording back instead of a script, to its last frame.
    std::shared_ptr<const replay::Recording> replay;
};

class ScriptRun {
public:
    /// The log entries `expect-log` reads: at least the last this many (the window keeps its run,
    /// and so its capture, for the whole session).
    static constexpr std::size_t kLogEntriesKept = 5000;

    /// Starts capturing the log and makes the commands of every script: the standard ones, the
    /// HUD's and drive-to (and `screenshot`, refused until the window provides it).
    explicit ScriptRun(ScriptRunOptions options);
    ~ScriptRun();
    ScriptRun(const ScriptRun&) = delete;
    ScriptRun& operator=(const ScriptRun&) = delete;

    ScriptCommands& commands() { return commands_; }
    const engine::CaptureSink& log() const { return *capture_; }
    const ScriptRunOptions& options() const { return options_; }
    bool hasScript() const { return script_.has_value(); }

    /// Reads and checks the whole script, when there is one; false with failure() naming the
    /// file and the line when it is bad.
    bool load();
    /// Creates the report with every section of the game. Before the game's first scene request.
    void attach(engine::Engine& engine);
    /// Lets go of the engine (before it is destroyed); finish() has written the report.
    void detach();
    Report& report() { return *report_; }
    const Report& report() const { return *report_; }

    /// Before each frame: runs the script's commands until one waits, then checks the end
    /// conditions (a failure, `quit`, the end of the script when no limit is set, the limits, the
    /// game quitting). False when the run ends here; endedBy() and failure() say why.
    bool beforeFrame();
    /// Just before the engine's frame: the step to run it with, `measured` unless a recording
    /// is played back (its step then); a recording keeps it.
    double frameTime(double measured);
    /// Just after the engine's frame: a recording keeps the frame's input, a replay compares the
    /// state with the recording's.
    void afterFrame();
    /// A player's action that acts on the game directly rather than through input, as the script
    /// command that does the same (the window's close button of an ad interstitial: "ads close"):
    /// a recording keeps it.
    void noteCommand(const std::string& line);
    bool replaying() const { return player_ != nullptr; }
    /// The state hash (docs/replay.md): every rigid body and the report's `game` section.
    std::uint64_t stateHash() const;

    /// The front end ends the run for a reason of its own ("the window closing").
    void end(std::string by);
    /// The run fails with `status` (for an exception: Crashed and its text).
    void fail(int status, std::string message);

    /// After the last frame: a script that has not finished fails the run; writes the report
    /// (never throwing on odd text in it). Returns the run's exit status.
    int finish();

    int status() const { return status_; }
    const std::string& failure() const { return failure_; }
    const std::string& endedBy() const { return endedBy_; }

private:
    /// At the end of a recorded or replayed run: the state hash, printed; the recording's end
    /// line; a replay's comparison with the recording.
    void finishReplay();

    ScriptRunOptions options_;
    std::shared_ptr<engine::CaptureSink> capture_;
    ScriptCommands commands_;
    std::optional<Script> script_;
    engine::Engine* engine_ = nullptr;
    std::unique_ptr<Report> report_;
    std::unique_ptr<ScriptContext> context_;
    std::unique_ptr<replay::SessionRecorder> recorder_;
    std::unique_ptr<replay::SessionPlayer> player_;
    std::optional<std::uint64_t> finalHash_;  ///< the state hash at the end of the run
    int status_ = exitstatus::kSuccess;
    std::string failure_;
    std::string endedBy_ = "the end of the run";
};
