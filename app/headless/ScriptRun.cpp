/*
 * Runs one session of the game from a script, a recording or neither, and turns what happened into
 * an exit status and a JSON report. The constructor gathers the commands, load() parses the script
 * against them, and attach() ties the report, the step context, the recorder and the player to the
 * engine. Then beforeFrame(), frameTime() and afterFrame() surround each engine frame until
 * beforeFrame() says stop. finish() settles the result and has to come before detach(), which
 * drops the report and the engine. The status is shared state: the first failure fixes it and
 * later ones leave it alone.
 */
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
#include "headless/StoreCommands.h"
#include "headless/WorkshopCommands.h"

// The command table has to be complete before load(), because a script's lines become steps there;
// a front end that replaces `screenshot` does so between the two.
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
    registerStoreCommands(commands_);
    registerSampleCommand(commands_);
    registerRemoteFetchCommand(commands_);
    registerFlowCommands(commands_);
    // The window replaces it with the real one; without a window it can only be refused.
    commands_.add("screenshot", [](const ScriptLine&) -> engine::Result<std::unique_ptr<ScriptStep>> {
        return engine::makeError("screenshot needs the window: run the script without --headless");
    });
}

// The recorder goes while the capture is still a sink, so anything logged as it closes is captured
// too. The sink is removed by the same shared pointer that was added.
ScriptRun::~ScriptRun() {
    detach();
    recorder_.reset();
    engine::Log::get().removeSink(capture_);
}

// Lets go in order of dependence: the context holds a reference to the report, and the report's
// sections hold references to the engine. Status, failure and end reason stay readable afterwards,
// but with engine_ null a later finish() compares nothing and writes no report.
void ScriptRun::detach() {
    if (recorder_) recorder_->detach();
    if (player_) player_->detach();
    context_.reset();
    report_.reset();
    engine_ = nullptr;
}

// Works on either side of attach(): whichever of the two runs second attaches the recorder and the
// player to the engine.
bool ScriptRun::load() {
    if (options_.record) {
        auto recorder = replay::SessionRecorder::open(*options_.record, options_.recordStart);
        if (!recorder) {
            fail(exitstatus::kBadInput, recorder.error().message);
            return false;
        }
        recorder_ = std::move(*recorder);
        if (engine_) recorder_->attach(*engine_);
    }
    if (options_.replay) {
        player_ = std::make_unique<replay::SessionPlayer>(options_.replay);
        if (engine_) player_->attach(*engine_, commands_);
    }
    if (!options_.script) return true;
    auto loaded = Script::load(options_.script->string(), commands_);
    if (!loaded) {
        fail(exitstatus::kBadInput, loaded.error().message);
        return false;
    }
    script_ = std::move(*loaded);
    if (recorder_) {
        // Commands that act on the game directly are kept as they were written; the rest reach
        // the recording where their effect enters the engine.
        script_->setStartObserver([this](const ScriptStep& step) {
            // A step carries its command only as text, so the line is split again to get the word
            // that decides.
            auto split = splitScriptLine(step.line);
            if (split && !split->words.empty() && !replay::keptAtItsBoundary(split->words[0])) recorder_->noteCommand(step.line);
        });
    }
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
    // The section is evaluated when the report is read, not here, so it shows the run as it stands
    // then.
    report_->addSection("replay", [this] {
        // Until finishReplay() has stored a final hash, each read computes one from the present
        // state. Afterwards the report repeats the very value that was printed and given to the
        // recorder.
        nlohmann::json out = {{"stateHash", replay::hashText(finalHash_ ? *finalHash_ : stateHash())}};
        if (options_.record) out["recording"] = options_.record->string();
        if (player_) {
            out["recordedHash"] = replay::hashText(player_->recording().endHash);
            out["recordedFrames"] = player_->recording().endFrames;
            const auto& difference = player_->firstDifference();
            // Frames are counted from 0 inside and from 1 in messages and reports, so a difference
            // at frame 0 is reported as 1; null means that none was found.
            out["firstDifferentFrame"] = difference ? nlohmann::json(difference->frame + 1) : nlohmann::json(nullptr);
        }
        return out;
    });
    addEngineReport(*report_, engine);
    // Made after the report, since the context keeps a reference to it.
    context_ = std::make_unique<ScriptContext>(ScriptContext{engine, *report_, *capture_});
    if (recorder_) recorder_->attach(engine);
    if (player_) player_->attach(engine, commands_);
}

// Needs attach() first: it reads both the engine and the report's `game` section, so a change to
// what that section contains changes the hashes too.
std::uint64_t ScriptRun::stateHash() const {
    return replay::stateHash(*engine_, report_->sectionValue("game"));
}

double ScriptRun::frameTime(double measured) {
    if (player_) return player_->dt();
    if (recorder_) recorder_->frameStarting(measured);
    return measured;
}

// The hash is handed over as a function, so its cost is paid only when the recorder or the player
// calls it.
void ScriptRun::afterFrame() {
    if (recorder_) recorder_->frameEnded([this] { return stateHash(); });
    if (player_) player_->afterFrame([this] { return stateHash(); });
}

void ScriptRun::noteCommand(const std::string& line) {
    if (recorder_) recorder_->noteCommand(line);
}

// The order of the checks decides which reason is named when several apply: an earlier failure,
// the replay's end, the script, the frame limit, the time limit, then the game quitting.
bool ScriptRun::beforeFrame() {
    if (status_ != exitstatus::kSuccess) return false;
    if (player_) {
        // The last line may be what the script did after the last frame: applied, then the end.
        player_->beforeFrame(*context_);
        if (player_->finished()) {
            endedBy_ = "the end of the replay";
            return false;
        }
    }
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
        // With a frame or time limit set, a finished script does not end the run; the game goes on
        // to the limit.
        if (script_->finished() && !options_.frames && !options_.seconds) {
            endedBy_ = "the end of the script";
            return false;
        }
    }
    // Tested before the frame runs: with a limit of 3, counts 0, 1 and 2 let a frame through and 3
    // ends the run.
    if (options_.frames && engine_->frameCount() >= *options_.frames) {
        endedBy_ = "the frame limit";
        return false;
    }
    // The small margin absorbs rounding in the clock: 0.9999999999 seconds against a limit of 1
    // counts as reached, instead of costing one more frame.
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

// Does nothing for a run that neither records nor replays, or once the engine is detached. Its
// failures go through fail(), so they count only when nothing failed before.
void ScriptRun::finishReplay() {
    if (!engine_ || !report_ || (!recorder_ && !player_)) return;
    finalHash_ = stateHash();
    std::printf("state hash: %s\n", replay::hashText(*finalHash_).c_str());
    std::fflush(stdout);
    if (recorder_) {
        if (auto written = recorder_->finish(*finalHash_); !written) fail(exitstatus::kBadInput, written.error().message);
    }
    if (player_) {
        const replay::Recording& recording = player_->recording();
        const auto& difference = player_->firstDifference();
        // These two texts must match, letter for letter, what is passed to end(); with other
        // wording a replay stopped by its viewer would count as a failed check.
        if (player_->frames() != recording.endFrames && (endedBy_ == "the window closing" || endedBy_ == "the screenshot")) {
            // Someone watching stopped it: nothing to compare, and no failure.
            std::printf("drivesim: the replay stopped at %s after %lld of its %lld frames; its state is not compared\n", endedBy_.c_str(),
                        static_cast<long long>(player_->frames()), static_cast<long long>(recording.endFrames));
        } else if (player_->frames() != recording.endFrames) {
            fail(exitstatus::kCheckFailed, "the replay ended after " + std::to_string(player_->frames()) + " frames, the recording after " +
                                               std::to_string(recording.endFrames) + " (the run ended by " + endedBy_ + ")");
        } else if (difference) {
            // Tested before the final hash because it is more precise: it names the first frame
            // that went astray, where the end state would only show that something did.
            fail(exitstatus::kCheckFailed, "the replay's state differs from the recording's after frame " + std::to_string(difference->frame + 1) +
                                               " (state hash " + replay::hashText(difference->replayed) + ", recorded " +
                                               replay::hashText(difference->recorded) + "); at the end " + replay::hashText(*finalHash_) +
                                               ", recorded " + replay::hashText(recording.endHash));
        } else if (*finalHash_ != recording.endHash) {
            fail(exitstatus::kCheckFailed, "the replay's final state differs from the recording's (state hash " + replay::hashText(*finalHash_) +
                                               ", recorded " + replay::hashText(recording.endHash) + ")");
        }
    }
}

// Only names the reason; it neither stops the loop nor changes the status, so the caller leaves
// the loop itself.
void ScriptRun::end(std::string by) { endedBy_ = std::move(by); }

void ScriptRun::fail(int status, std::string message) {
    if (status_ != exitstatus::kSuccess) return;  // the first failure is the one that ended the run
    status_ = status;
    failure_ = std::move(message);
}

// The unfinished script is judged first, so its message wins over a replay difference. The replay
// is settled before the report is built, so the report shows the final hash.
int ScriptRun::finish() {
    if (status_ == exitstatus::kSuccess && script_ && !script_->finished()) {
        fail(exitstatus::kCheckFailed, "the run ended at " + endedBy_ + " before the script finished");
    }
    finishReplay();
    if (!options_.report || !report_) return status_;
    std::string text;
    try {
        // The text is made before the file is opened, so a report that cannot be built leaves an
        // existing file untouched.
        text = toJsonText(report_->build(), 2);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "drivesim: the report cannot be made: %s\n", e.what());
        fail(exitstatus::kCrashed, std::string("the report cannot be made: ") + e.what());
        return status_;
    }
    std::ofstream out(*options_.report, std::ios::binary | std::ios::trunc);
    out << text << '\n';
    // Closing flushes the buffer, so a write that fails only at that point, as on a full disk,
    // still shows in the test below.
    out.close();
    if (!out) {
        std::fprintf(stderr, "drivesim: cannot write the report to %s\n", options_.report->string().c_str());
        // Only a success is replaced: a run that already failed a check still returns 1, not 2.
        if (status_ == exitstatus::kSuccess) status_ = exitstatus::kBadInput;
    }
    return status_;
}
