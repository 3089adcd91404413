#include "headless/ScriptRun.h"

#include <cstdio>
#include <exception>
#include <fstream>

#include "headless/AdsReport.h"
#include "headless/AudioReport.h"
#include "headless/CarReport.h"
#include "headless/CheckpointReport.h"
#include "headless/DriveTo.h"
#include "headless/EngineReport.h"
#include "headless/GameReport.h"
#include "headless/HudCommands.h"
#include "headless/FlowCommands.h"
#include "headless/MenuReport.h"
#include "headless/NotificationReport.h"
#include "headless/PauseCommands.h"
#include "headless/PopupCommands.h"
#include "headless/PlaceCar.h"
#include "headless/RemoteFetch.h"
#include "headless/RemoteReport.h"
#include "headless/PropsReport.h"
#include "headless/PrivacyReport.h"
#include "headless/ShellReport.h"
#include "headless/WorkshopCommands.h"

ScriptRun::ScriptRun(ScriptRunOptions options)
    : options_(std::move(options)),
      capture_(std::make_shared<engine::CaptureSink>(kLogEntriesKept)),
      commands_(ScriptCommands::standard()) {
    engine::Log::get().addSink(capture_);
    registerHudCommands(commands_);
    registerPopupCommands(commands_);
    registerRemoteCommands(commands_);
    registerDriveToCommand(commands_);
    registerDriveToCheckpointCommand(commands_);
    registerShellCommands(commands_);
    registerAdsCommands(commands_);
    registerPauseCommands(commands_);
    registerWorkshopCommands(commands_);
    registerPlaceCarCommand(commands_);
    registerSampleCommand(commands_);
    registerRemoteFetchCommand(commands_);
    registerFlowCommands(commands_);
    // The window replaces it with the real one; without a window it can only be refused.
    commands_.add("screenshot", [](const ScriptLine&) -> engine::Result<std::unique_ptr<ScriptStep>> {
        return engine::makeError("screenshot needs the window: run the script without --headless");
    });
}

ScriptRun::~ScriptRun() {
    detach();
    engine::Log::get().removeSink(capture_);
}

void ScriptRun::detach() {
    context_.reset();
    report_.reset();
    engine_ = nullptr;
}

bool ScriptRun::load() {
    if (!options_.script) return true;
    auto loaded = Script::load(options_.script->string(), commands_);
    if (!loaded) {
        fail(exitstatus::kBadInput, loaded.error().message);
        return false;
    }
    script_ = std::move(*loaded);
    return true;
}

void ScriptRun::attach(engine::Engine& engine) {
    engine_ = &engine;
    report_ = std::make_unique<Report>(engine);
    addGameReport(*report_, engine);
    addHudReport(*report_, engine);
    addPopupReport(*report_, engine);
    addTrafficReport(*report_, engine);
    addAudioReport(*report_, engine);
    addToastReport(*report_, engine);
    addNotificationReport(*report_, engine);
    addAdsReport(*report_, engine);
    addMenuReport(*report_, engine);
    addWorkshopReport(*report_, engine);
    addCarReport(*report_, engine);
    addCheckpointReport(*report_, engine);
    addShellReport(*report_, engine);
    addPauseReport(*report_, engine);
    addRemoteReport(*report_, engine);
    addPropsReport(*report_, engine);
    addPrivacyReport(*report_, engine);
    addEngineReport(*report_, engine);
    context_ = std::make_unique<ScriptContext>(ScriptContext{engine, *report_, *capture_});
}

bool ScriptRun::beforeFrame() {
    if (status_ != exitstatus::kSuccess) return false;
    if (script_) {
        const ScriptStep::Outcome outcome = script_->advance(*context_);
        if (outcome.status == ScriptStep::Status::Failed) {
            fail(exitstatus::kCheckFailed, outcome.message);
            return false;
        }
        if (context_->quitRequested) {
            endedBy_ = "quit";
            return false;
        }
        if (script_->finished() && !options_.frames && !options_.seconds) {
            endedBy_ = "the end of the script";
            return false;
        }
    }
    if (options_.frames && engine_->frameCount() >= *options_.frames) {
        endedBy_ = "the frame limit";
        return false;
    }
    if (options_.seconds && engine_->time().realTime + 1e-9 >= *options_.seconds) {
        endedBy_ = "the time limit";
        return false;
    }
    if (engine_->application().quitRequested()) {
        endedBy_ = "the game quitting";
        return false;
    }
    return true;
}

void ScriptRun::end(std::string by) { endedBy_ = std::move(by); }

void ScriptRun::fail(int status, std::string message) {
    if (status_ != exitstatus::kSuccess) return;  // the first failure is the one that ended the run
    status_ = status;
    failure_ = std::move(message);
}

int ScriptRun::finish() {
    if (status_ == exitstatus::kSuccess && script_ && !script_->finished()) {
        fail(exitstatus::kCheckFailed, "the run ended at " + endedBy_ + " before the script finished");
    }
    if (!options_.report || !report_) return status_;
    std::string text;
    try {
        text = toJsonText(report_->build(), 2);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "drivesim: the report cannot be made: %s\n", e.what());
        fail(exitstatus::kCrashed, std::string("the report cannot be made: ") + e.what());
        return status_;
    }
    std::ofstream out(*options_.report, std::ios::binary | std::ios::trunc);
    out << text << '\n';
    out.close();
    if (!out) {
        std::fprintf(stderr, "drivesim: cannot write the report to %s\n", options_.report->string().c_str());
        if (status_ == exitstatus::kSuccess) status_ = exitstatus::kBadInput;
    }
    return status_;
}
