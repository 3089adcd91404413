#pragma once
// Runs the game without a window at a fixed frame time, as fast as the machine allows (or at the
// wall clock's pace), driven by an optional script, and writes a JSON report of the final state.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "FrameStats.h"
#include "Game.h"
#include "headless/Report.h"
#include "headless/Script.h"
#include "headless/ScriptRun.h"
#include "platform/engine/Log.h"
#include "scenario/Manager_ScenarioLoader.h"

struct HeadlessOptions {
    std::optional<std::int64_t> frames;    ///< stop after this many frames
    std::optional<double> seconds;         ///< stop after this many simulated seconds
    double dt = 1.0 / 60.0;                ///< seconds per frame
    std::optional<std::filesystem::path> script;
    std::optional<std::filesystem::path> report;
    /// Starts this game mode through LoadGame once the menu has loaded (a development option
    /// until the main menu exists).
    std::optional<Manager_ScenarioLoader::GameMode> mode;
    /// Frames keep the wall clock's pace (one dt each) and asynchronous loads run in the
    /// background under the main-thread budget, as in the window; otherwise loads finish in the
    /// first frame after their request and frames run as fast as they can.
    bool realTime = false;
    /// `--record FILE` with the header it starts with, `--replay FILE` read (docs/replay.md).
    std::optional<std::filesystem::path> record;
    replay::Start recordStart;
    std::shared_ptr<const replay::Recording> replay;
    GameOptions game;
};

/// What the script run needs of the options (the script, the report, the limits, a recording or
/// a replay): the same for the headless runner and the window.
ScriptRunOptions scriptRunOptions(const HeadlessOptions& options);

class HeadlessRunner {
public:
    enum ExitCode {
        Success = exitstatus::kSuccess,
        CheckFailed = exitstatus::kCheckFailed,
        BadInput = exitstatus::kBadInput,
        Crashed = exitstatus::kCrashed,
        CannotStart = exitstatus::kCannotStart
    };

    /// Creates the game; when it cannot start (data directory in use), run() says why and fails.
    explicit HeadlessRunner(HeadlessOptions options);
    ~HeadlessRunner();

    Game& game() { return *game_; }
    Report& report() { return run_.report(); }
    /// The commands scripts may use; packages add theirs before run().
    ScriptCommands& commands() { return run_.commands(); }
    const engine::CaptureSink& log() const { return run_.log(); }

    /// Runs to the end; returns the process exit status. An exception from the game ends the
    /// run as a crash (Crashed), and the report is still written.
    int run();
    /// The failure that ended the run, empty when it succeeded.
    const std::string& failure() const { return failure_; }

private:
    nlohmann::json mainThreadReport() const;

    void runFrames();

    HeadlessOptions options_;
    std::unique_ptr<Game> game_;  ///< made after run_ (its log is captured too), destroyed after it
    ScriptRun run_;
    std::string failure_;
    /// Main-thread milliseconds of the engine's frames, in bounded memory (a soak runs for hours),
    /// all of them and those while a scene load was in flight; and each frame while a load was
    /// in flight, (frame number, ms), for the loads' own figures.
    FrameHistogram frames_;
    FrameHistogram loadingFrames_;
    std::vector<std::pair<std::int64_t, double>> whileLoading_;
};
