#include "headless/HeadlessRunner.h"

#include "FrameStats.h"
#include "headless/AudioReport.h"
#include "headless/DriveTo.h"
#include "headless/GameReport.h"
#include "headless/HudCommands.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

HeadlessRunner::HeadlessRunner(HeadlessOptions options)
    : options_(std::move(options)),
      capture_(std::make_shared<engine::CaptureSink>()),
      commands_(ScriptCommands::standard()) {
    // A fixed frame time and loads that finish in a known frame make every run the same.
    options_.game.deterministicLoads = !options_.realTime;
    engine::Log::get().addSink(capture_);
    auto game = Game::create(options_.game);
    if (!game) {
        failure_ = game.error();
        return;
    }
    game_ = std::move(*game);
    report_ = std::make_unique<Report>(game_->engine());
    addGameReport(*report_, game_->engine());
    addHudReport(*report_, game_->engine());
    registerHudCommands(commands_);
    registerDriveToCommand(commands_);
    addTrafficReport(*report_, game_->engine());
    addAudioReport(*report_, game_->engine());
    if (options_.mode) startGameModeWhenMenuLoads(game_->engine(), *options_.mode);
    report_->addSection("mainThread", [this] { return mainThreadReport(); });
}

nlohmann::json HeadlessRunner::mainThreadReport() const {
    std::vector<double> loading;
    for (std::size_t i = 0; i < frameMs_.size(); ++i) {
        if (frameLoading_[i]) loading.push_back(frameMs_[i]);
    }
    const FrameSummary all = FrameStats::summarise(frameMs_);
    const FrameSummary whileLoading = FrameStats::summarise(std::move(loading));
    // Each asynchronous load: the frames from its request to its completion.
    nlohmann::json loads = nlohmann::json::array();
    const nlohmann::json& events = report_->sceneEvents();
    for (std::size_t i = 0; i < events.size(); ++i) {
        const nlohmann::json& started = events[i];
        if (started["event"] != "load-started" || !started["async"].get<bool>()) continue;
        for (std::size_t j = i + 1; j < events.size(); ++j) {
            const nlohmann::json& ended = events[j];
            if (ended["index"] != started["index"] || (ended["event"] != "loaded" && ended["event"] != "load-failed")) continue;
            const auto first = started["frame"].get<std::int64_t>() + 1;
            const auto last = ended["frame"].get<std::int64_t>();
            double worst = 0.0;
            for (std::int64_t f = first; f <= last; ++f) {
                if (f >= 1 && static_cast<std::size_t>(f) <= frameMs_.size()) worst = std::max(worst, frameMs_[static_cast<std::size_t>(f - 1)]);
            }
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

HeadlessRunner::~HeadlessRunner() {
    report_.reset();
    game_.reset();
    engine::Log::get().removeSink(capture_);
}

int HeadlessRunner::run() {
    if (!game_) {
        std::fprintf(stderr, "drivesim: %s\n", failure_.c_str());
        return CannotStart;
    }
    std::optional<Script> script;
    if (options_.script) {
        auto loaded = Script::load(options_.script->string(), commands_);
        if (!loaded) {
            failure_ = loaded.error();
            std::fprintf(stderr, "drivesim: %s\n", failure_.c_str());
            return BadInput;
        }
        script = std::move(*loaded);
    }
    // Without a script or a limit, the demo runs ten simulated seconds.
    if (!script && !options_.frames && !options_.seconds) options_.seconds = 10.0;

    engine::Engine& engine = game_->engine();
    if (!game_->start()) {
        failure_ = "the start-up scene is not in the build list";
        std::fprintf(stderr, "drivesim: %s\n", failure_.c_str());
        return BadInput;
    }
    ScriptContext ctx{engine, *report_, *capture_};
    int status = Success;
    std::string endedBy = "the end of the run";
    for (;;) {
        if (script) {
            auto outcome = script->advance(ctx);
            if (outcome.status == ScriptStep::Status::Failed) {
                failure_ = outcome.message;
                status = CheckFailed;
                break;
            }
            if (ctx.quitRequested) {
                endedBy = "quit";
                break;
            }
            if (script->finished() && !options_.frames && !options_.seconds) {
                endedBy = "the end of the script";
                break;
            }
        }
        if (options_.frames && engine.frameCount() >= *options_.frames) {
            endedBy = "the frame limit";
            break;
        }
        if (options_.seconds && engine.time().realTime + 1e-9 >= *options_.seconds) {
            endedBy = "the time limit";
            break;
        }
        if (engine.application().quitRequested()) {
            endedBy = "the game quitting";
            break;
        }
        const bool loading = engine.scenes().hasPendingLoads();
        const auto started = std::chrono::steady_clock::now();
        engine.frame(options_.dt);
        const auto ended = std::chrono::steady_clock::now();
        frameMs_.push_back(std::chrono::duration<double, std::milli>(ended - started).count());
        frameLoading_.push_back(loading || engine.scenes().hasPendingLoads());
        if (options_.realTime) std::this_thread::sleep_until(started + std::chrono::duration<double>(options_.dt));
    }
    if (status == Success && script && !script->finished()) {
        failure_ = "the run ended at " + endedBy + " before the script finished";
        status = CheckFailed;
    }

    const nlohmann::json report = report_->build();
    if (options_.report) {
        std::ofstream out(*options_.report);
        out << report.dump(2) << '\n';
        if (!out) {
            std::fprintf(stderr, "drivesim: cannot write the report to %s\n", options_.report->string().c_str());
            if (status == Success) status = BadInput;
        }
    }
    const double wall = report["wallSeconds"].get<double>();
    const double simulated = report["simulatedSeconds"].get<double>();
    std::printf("drivesim headless: %lld frames, %.2f simulated s in %.3f s wall (%.0fx), ended by %s\n",
                static_cast<long long>(engine.frameCount()), simulated, wall, wall > 0 ? simulated / wall : 0.0,
                endedBy.c_str());
    if (!failure_.empty()) std::fprintf(stderr, "drivesim: FAILED: %s\n", failure_.c_str());
    return status;
}
