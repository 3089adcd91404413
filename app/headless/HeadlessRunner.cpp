/*
 * Builds the game for a run without a window, steps it frame by frame and turns the result into an
 * exit status. The constructor prepares the game and connects the script run to its engine; the
 * run then loads its input, starts the game and loops until the script run says to stop. Each
 * engine frame is timed, and the times feed both the overall figures and those of single scene
 * loads in the report. Failures at any stage end in one stored message and a status, and a crash
 * inside the loop still passes through the normal finish.
 */
#include "headless/HeadlessRunner.h"

#include "FrameStats.h"
#include "headless/GameReport.h"
#include "platform/engine/AudioMixer.h"
#include "platform/ui/UiRegistry.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <thread>

// The frame time, the pace and the game mode are not copied: they stay with the runner's own
// options.
ScriptRunOptions scriptRunOptions(const HeadlessOptions& options) {
    ScriptRunOptions run;
    run.script = options.script;
    run.report = options.report;
    run.frames = options.frames;
    run.seconds = options.seconds;
    run.record = options.record;
    run.recordStart = options.recordStart;
    run.replay = options.replay;
    return run;
}

namespace {
ScriptRunOptions headlessRunOptions(const HeadlessOptions& options) {
    // With the default frame time of 1/60 s, ten simulated seconds are about 600 frames. The limit
    // is added here and not in the shared function, so other users of that function do not get it.
    ScriptRunOptions run = scriptRunOptions(options);
    // Without a script or a limit, the demo runs ten simulated seconds (a replay: its frames).
    if (!run.script && !run.frames && !run.seconds && !run.replay) run.seconds = 10.0;
    return run;
}
}  // namespace

HeadlessRunner::HeadlessRunner(HeadlessOptions options)
    : options_(std::move(options)), run_(headlessRunOptions(options_)) {
    // A fixed frame time and loads that finish in a known frame make every run the same.
    options_.game.deterministicLoads = !options_.realTime;
    // Notifications fall due by the run's simulated time, as everything else in it happens.
    if (!options_.realTime) options_.game.simulatedWallClock = true;
    // On failure the constructor returns with no game, and nothing below is set up. The message is
    // kept until run() prints it, so game() must not be used in that state.
    auto game = Game::create(options_.game);
    if (!game) {
        failure_ = game.error().message;
        return;
    }
    game_ = std::move(*game);
    // No device mixes here: the mixer keeps its voices' play heads but publishes nothing.
    game_->engine().audio().mixer().setMixed(false);
    // Nor is the UI drawn: no draw lists, and layouts only when a script reads what is shown.
    ui::UiRegistry::of(game_->engine()).drawn = false;
    run_.attach(game_->engine());
    if (options_.mode) startGameModeWhenMenuLoads(game_->engine(), *options_.mode);
    // The section reads this object's frame times when it is built, so the runner must still exist
    // whenever the report is made.
    run_.report().addSection("mainThread", [this] { return mainThreadReport(); });
}

nlohmann::json HeadlessRunner::mainThreadReport() const {
    const FrameSummary all = frames_.summary();
    const FrameSummary whileLoading = loadingFrames_.summary();
    // Each asynchronous load: the frames from its request to its completion.
    nlohmann::json loads = nlohmann::json::array();
    const nlohmann::json& events = run_.report().sceneEvents();
    for (std::size_t i = 0; i < events.size(); ++i) {
        const nlohmann::json& started = events[i];
        // Synchronous loads are skipped. A load with no matching end among the events gets no
        // entry.
        if (started["event"] != "load-started" || !started["async"].get<bool>()) continue;
        for (std::size_t j = i + 1; j < events.size(); ++j) {
            const nlohmann::json& ended = events[j];
            // The search starts after the request and stops at the first end with the same scene
            // index, so a scene loaded several times is not matched with an end from before its
            // request.
            if (ended["index"] != started["index"] || (ended["event"] != "loaded" && ended["event"] != "load-failed")) continue;
            // The frame of the request itself is not counted: a load requested in frame 100 and
            // completed in frame 101 has first and last both 101, which is one frame.
            const auto first = started["frame"].get<std::int64_t>() + 1;
            const auto last = ended["frame"].get<std::int64_t>();
            double worst = 0.0;
            // The list is in frame order because it is filled as frames run, which the binary
            // search needs. The -1.0 sorts before any measured time, so the search lands on the
            // frame numbered first and not after it.
            const auto from = std::lower_bound(whileLoading_.begin(), whileLoading_.end(), std::make_pair(first, -1.0));
            for (auto it = from; it != whileLoading_.end() && it->first <= last; ++it) worst = std::max(worst, it->second);
            loads.push_back({{"name", started["name"]}, {"frames", last - first + 1}, {"maxMs", worst}});
            break;
        }
    }
    return {{"medianMs", all.medianMs},
            {"maxMs", all.worstMs},
            {"loadingFrames", whileLoading.frames},
            {"medianWhileLoadingMs", whileLoading.medianMs},
            {"maxWhileLoadingMs", whileLoading.worstMs},
            {"loads", loads}};
}

HeadlessRunner::~HeadlessRunner() = default;

int HeadlessRunner::run() {
    if (!game_) {
        std::fprintf(stderr, "drivesim: %s\n", failure_.c_str());
        return CannotStart;
    }
    // The script run's input is loaded before the game starts, so bad input ends the run before
    // any frame.
    if (!run_.load()) {
        failure_ = run_.failure();
        std::fprintf(stderr, "drivesim: %s\n", failure_.c_str());
        return BadInput;
    }
    if (!game_->start()) {
        failure_ = "the start-up scene is not in the build list";
        std::fprintf(stderr, "drivesim: %s\n", failure_.c_str());
        return BadInput;
    }
    try {
        runFrames();
    } catch (const std::exception& e) {
        // The exception stops here so that finish() below still runs.
        run_.fail(Crashed, std::string("crashed: ") + e.what());
    } catch (...) {
        run_.fail(Crashed, "crashed: an unknown exception");
    }
    const int status = run_.finish();
    failure_ = run_.failure();

    engine::Engine& engine = game_->engine();
    const double wall = run_.report().wallSeconds();
    const double simulated = engine.time().realTime;
    // The factor is simulated time over wall time: 10 s simulated in 0.5 s prints 20x. A wall time
    // of zero prints 0x instead of dividing by it.
    std::printf("drivesim headless: %lld frames, %.2f simulated s in %.3f s wall (%.0fx), ended by %s\n",
                static_cast<long long>(engine.frameCount()), simulated, wall, wall > 0 ? simulated / wall : 0.0,
                status == Crashed ? "a crash" : run_.endedBy().c_str());
    // The crash messages set above already begin with "crashed:", so they get no second label.
    if (!failure_.empty()) std::fprintf(stderr, "drivesim: %s%s\n", status == Crashed ? "" : "FAILED: ", failure_.c_str());
    return status;
}

void HeadlessRunner::runFrames() {
    engine::Engine& engine = game_->engine();
    while (run_.beforeFrame()) {
        // Read before the frame and again after it, so that the frame in which a load finishes and
        // the one in which it is requested both count as loading frames.
        const bool loading = engine.scenes().hasPendingLoads();
        const double dt = run_.frameTime(options_.dt);
        // The clock covers the engine's frame alone; the script run's work before and after it is
        // not in the figures.
        const auto started = std::chrono::steady_clock::now();
        engine.frame(dt);
        const auto ended = std::chrono::steady_clock::now();
        run_.afterFrame();
        const double ms = std::chrono::duration<double, std::milli>(ended - started).count();
        frames_.add(ms);
        if (loading || engine.scenes().hasPendingLoads()) {
            loadingFrames_.add(ms);
            whileLoading_.emplace_back(engine.frameCount(), ms);
        }
        // The wait is measured from the start of the frame, so it fills only what is left of it.
        // After a frame longer than dt it returns at once, and the lost time is not made up by
        // later frames.
        if (options_.realTime) std::this_thread::sleep_until(started + std::chrono::duration<double>(options_.dt));
    }
}
