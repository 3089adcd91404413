// drivesim: the game. `drivesim --headless` runs it without a window; `drivesim prefs` reads and
// edits the stored settings (docs/prefs.md); `drivesim notifications` lists and clears the pending
// notifications (docs/notifications.md); `drivesim proving-ground` prints a car's figures;
// `drivesim depot` makes and reads the build's encrypted scene values.
// `--record FILE` and `--replay FILE` keep a session's input and play it back (docs/replay.md).

#include <algorithm>
#include <cstdio>
#include <exception>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "Allocator.h"
#include "CliChecks.h"
#include "DepotCommand.h"
#include "GameShell.h"
#include "GameStoredKeys.h"
#include "ProvingGroundCommand.h"
#include "ReplayOptions.h"
#include "headless/GameReport.h"
#include "headless/HeadlessRunner.h"
#include "platform/engine/Log.h"
#include "platform/services/CommandUsage.h"
#include "platform/services/NotificationsCommand.h"
#include "platform/services/PrefsCommand.h"
#include "platform/services/TimeZone.h"
#include "window/Window.h"

#ifdef __EMSCRIPTEN__
#include "web/PageExit.h"
#endif

namespace {

// Works in a fixed order: declare the options, parse, hand over to a command if one was named, set
// up the log, copy the given values into the options, prepare a replay or recording, then run the
// window or the headless game. Each failure on the way returns its own exit status, so nothing
// after it starts.
int run(int argc, char** argv) {
    CLI::App cli{"drivesim - a driving game"};
    cli.set_version_flag("--version", std::string("drivesim 0.1.0"));
    bool headless = false;
    HeadlessOptions options;
    std::string logLevel = "info";
    // An empty string stands for an option that was not given. The checks on the paths below
    // refuse an empty value, so the two cases cannot be confused.
    std::string logFile;
    std::string dataDir;
    std::string content;
    std::string script;
    std::string report;
    std::string mode;
    // Negative means not given, here and for seconds. The checks accept 0 and up, so --frames 0 is
    // a real request and is passed on.
    std::int64_t frames = -1;
    double seconds = -1;

    cli.add_flag("--headless", headless, "Run without a window at a fixed frame time");
    window::WindowOptions windowOptions;
    window::addWindowOptions(cli, windowOptions);
    cli.add_option("--frames", frames, "Stop after N frames")->check(cli_checks::wholeNumber(0));
    cli.add_option("--seconds", seconds, "Stop after S simulated seconds")->check(cli_checks::finiteNumber(0.0));
    // Bound straight to the options, so without --dt the default in HeadlessOptions stays as it
    // is.
    cli.add_option("--dt", options.dt, "Seconds per frame, from 0.0001 to 1 (default 1/60; headless)")
        ->check(cli_checks::finiteNumber(1e-4, 1.0));
    cli.add_option("--data-dir", dataDir, "Where settings are stored (default: $XDG_DATA_HOME/drivesim)")
        ->check(cli_checks::notEmpty("a directory"));
    // Both checks must pass: the value is not empty and names a directory that exists.
    cli.add_option("--content", content, "The content folder (default: the installed one)")
        ->check(cli_checks::notEmpty("a directory") & CLI::ExistingDirectory);
    cli.add_option("--log-level", logLevel, "debug, info, warning or error")
        ->check(CLI::IsMember({"debug", "info", "warning", "error"}));
    cli.add_option("--log-file", logFile, "Also write the log to FILE")->check(cli_checks::notEmpty("a file"));
    cli.add_option("--report", report, "Write a JSON report of the final state to FILE")->check(cli_checks::notEmpty("a file"));
    cli.add_option("--mode", mode, "Start a free, traffic or checkpoint game once the menu has loaded")
        ->check(CLI::IsMember({"free", "traffic", "checkpoint"}));
    // -1 means not given and leaves the traffic manager's own number; 0 is a valid choice and is
    // passed on.
    int trafficCars = -1;
    cli.add_option("--traffic-cars", trafficCars, "Keep N traffic cars in a traffic game, 0 to 200 (default: the traffic manager's)")
        ->check(cli_checks::wholeNumber(0, 200));
    std::string timeZone;
    cli.add_option("--timezone", timeZone,
                   "The device's time zone as the game sees it: an offset from UTC (+1, -1, 0, +3:30, +5:30), then ,dst in "
                   "daylight-saving time (+3,dst)")
        ->check(CLI::Validator(
            [](std::string& text) -> std::string {
                std::string error;
                return services::parseTimeZone(text, &error) ? std::string() : error;
            },
            "", "ZONE"));
    cli.add_flag("--real-time", options.realTime,
                 "Keep the wall clock's pace and load scenes in the background, as the window does (headless)");
    cli.add_option("--shell", options.game.shell, "The native shell: embedded (default), none or exec:COMMAND (docs/native-shell.md)")
        ->check(CLI::Validator(
            [](std::string& text) -> std::string {
                auto choice = parseShellChoice(text);
                return choice ? std::string() : choice.error().message;
            },
            "", "SHELL"));
    std::string ads;
    // The check uses the same parser as the later conversion, which can therefore dereference its
    // result without testing it.
    cli.add_option("--ads", ads, "What the simulated ad networks answer to every load: fill, nofill or fail (docs/ads.md)")
        ->check(CLI::Validator(
            [](std::string& text) -> std::string {
                auto fill = services::parseAdFill(text);
                return fill ? std::string() : fill.error().message;
            },
            "", "OUTCOME"));
    cli.add_option("--remote-endpoint", options.game.remoteEndpoint,
                   "The object store of the remote configuration, a path-style base URL (docs/remote.md)")
        ->check(cli_checks::notEmpty("a URL"));
    cli.add_option("--identity-endpoint", options.game.identityEndpoint,
                   "The identity service that gives the remote configuration its anonymous credentials")
        ->check(cli_checks::notEmpty("a URL"));
    cli.add_option("--script", script, "Run the commands of FILE (see docs/headless.md)")
        ->check(cli_checks::notEmpty("a file") & CLI::ExistingFile);
    bool development = false;
    cli.add_flag("--development", development,
                 "Run as a development build: the weekly reminder notification is due in a minute");
    std::string recordFile;
    std::string replayFile;
    // Negative means no seed; the choice of draw seed further down depends on it.
    std::int64_t seed = -1;
    addReplayOptions(cli, recordFile, replayFile, seed);

    // The commands: each takes its own options only, after its name.
    services::PrefsCommand prefs(cli, gameStoredKeys());
    ProvingGroundCommand provingGround(cli);
    services::NotificationsCommand notifications(cli);
    DepotCommand depot(cli);
    // Makes each command refuse the game's options, so that --headless together with prefs is an
    // error instead of being ignored. The filter that accepts everything is needed because
    // get_subcommands without one lists only the commands already parsed. The loop has to come
    // after every option and command is declared, or the late ones would escape it; --help is left
    // out so that it still works beside a command.
    for (CLI::App* command : cli.get_subcommands([](CLI::App*) { return true; })) {
        for (CLI::Option* option : cli.get_options()) {
            if (option != cli.get_help_ptr()) command->excludes(option);
        }
    }
    cli.require_subcommand(0, 1);  // a word after a command's name is never another command

    std::vector<std::string> words(argv + 1, argv + argc);
    // Takes the words in the order they were typed, so it has to come before the reversal.
    services::PrefsCommand::shieldOperands(words);
    std::reverse(words.begin(), words.end());  // CLI11 takes them last first
    try {
        cli.parse(words);
    } catch (const CLI::ParseError& e) {
        // --help and --version print and succeed; anything else is one line and status 2, not
        // the parser's own codes.
        if (e.get_exit_code() == 0) return cli.exit(e);
        // A command that was named words its own usage error, even though the parse failed. The
        // plain drivesim line below is for errors with no command chosen.
        if (prefs.chosen()) return prefs.refuse(e, std::cerr);
        if (provingGround.chosen()) return provingGround.refuse(e, std::cerr);
        if (notifications.chosen()) return notifications.refuse(e, std::cerr);
        if (depot.chosen()) return depot.refuse(e, std::cerr);
        std::fputs(services::usageErrorLine("drivesim", "drivesim", e.what()).c_str(), stderr);
        return HeadlessRunner::BadInput;
    }
    // A command ends the program here, before the log is set up and before any game option is
    // used.
    if (prefs.chosen()) return prefs.run(std::cout, std::cerr);
    if (provingGround.chosen()) return provingGround.run(std::cout, std::cerr);
    if (notifications.chosen()) return notifications.run(std::cout, std::cerr);
    if (depot.chosen()) return depot.run(std::cin, std::cout, std::cerr);

    engine::LogLevel level = engine::LogLevel::Info;
    engine::parseLogLevel(logLevel, level);
    auto& log = engine::Log::get();
    // The log's own minimum never rises above Info, even when the console is to show less. With
    // --log-level error the console sink gets Error, while information lines still pass the log
    // and can reach the file sink. Only debug lowers the minimum.
    log.setMinimumLevel(level == engine::LogLevel::Debug ? engine::LogLevel::Debug : engine::LogLevel::Info);
    log.addSink(std::make_shared<engine::ConsoleSink>(level));
    if (!logFile.empty()) {
        auto file = std::make_shared<engine::FileSink>(logFile);
        // A log file that cannot be opened stops the run before the game starts, rather than
        // losing the log unnoticed.
        if (!file->isOpen()) {
            std::fprintf(stderr, "drivesim: cannot open the log file %s\n", logFile.c_str());
            return HeadlessRunner::BadInput;
        }
        log.addSink(file);
    }
    // Only values that were given are copied, so the defaults in the options survive for the rest.
    if (frames >= 0) options.frames = frames;
    if (seconds >= 0) options.seconds = seconds;
    if (!script.empty()) options.script = script;
    if (!report.empty()) options.report = report;
    if (!dataDir.empty()) options.game.dataDir = dataDir;
    if (!content.empty()) options.game.contentRoot = content;
    options.game.developmentBuild = development;
    if (trafficCars >= 0) options.game.trafficCars = trafficCars;
    // The dereference relies on the option's validator, which has already parsed this same text.
    if (!ads.empty()) options.game.ads = *services::parseAdFill(ads);
    if (!timeZone.empty()) options.game.timeZone = services::parseTimeZone(timeZone);
    // The names match the list --mode accepts. With no mode given none of the three applies and
    // options.mode is left alone.
    if (mode == "free") options.mode = Manager_ScenarioLoader::GameMode::Free;
    if (mode == "traffic") options.mode = Manager_ScenarioLoader::GameMode::Traffic;
    if (mode == "checkpoint") options.mode = Manager_ScenarioLoader::GameMode::Checkpoint;
    // The seed: given, or none (the content's own) with the ad draws from 0 headless and from
    // chance in the window.
    if (seed >= 0) options.game.seed = static_cast<std::uint32_t>(seed);
    options.game.drawSeed = seed >= 0 ? static_cast<std::uint32_t>(seed) : headless ? 0u : std::random_device{}();
    // Declared at this level so that it lasts through both the window run and the headless run
    // below. The runner is declared later and so is destroyed before it.
    std::optional<ReplayDataDirectory> replayData;
    if (!replayFile.empty()) {
        // Takes the options, so it comes after the command line's values have been copied into
        // them.
        auto prepared = prepareReplay(options, replayFile);
        if (!prepared) {
            std::fprintf(stderr, "drivesim: %s\n", prepared.error().message.c_str());
            return HeadlessRunner::BadInput;
        }
        replayData.emplace(std::move(*prepared));
    }
    if (!recordFile.empty()) {
        // Only success matters here. The mode and the ad outcome are passed as the text typed on
        // the command line, empty when not given.
        if (auto prepared = prepareRecording(options, recordFile, mode, ads); !prepared) {
            std::fprintf(stderr, "drivesim: %s\n", prepared.error().message.c_str());
            return HeadlessRunner::BadInput;
        }
    }

    if (!headless) {
        window::WindowHooks hooks;
        if (options.mode) {
            const auto gameMode = *options.mode;
            // The mode is captured by value, so the hook does not depend on the options, which are
            // moved away at the end.
            hooks.beforeStart = [gameMode](Game& game) { startGameModeWhenMenuLoads(game.engine(), gameMode); };
        }
        const ScriptRunOptions run = scriptRunOptions(options);
        // A replay decides the window's size from its recording, with the requested size handed in
        // as well.
        if (options.replay) windowOptions.size = replayWindowSize(*options.replay, windowOptions.size);
        const int status = window::runWindow(windowOptions, options.game, hooks, run);
        // Any status but kNoDisplay is the program's exit status. Without a display control falls
        // through to the headless runner with the options filled in above, so a draw seed taken
        // from chance is kept, not set to 0.
        if (status != window::kNoDisplay) return status;
        std::printf("drivesim: running the headless game instead\n");
    }
    // The options are moved from here and must not be read afterwards.
    HeadlessRunner runner(std::move(options));
    return runner.run();
}

}  // namespace

namespace {

// Turns any exception into an exit status, so main always gets one to return and to pass on.
// Catching it also ensures that the locals of run, such as the replay's data directory, are
// destroyed; an uncaught exception may end the program without unwinding. The second handler is
// for things thrown that are not std::exception.
int guardedRun(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "drivesim: crashed: %s\n", e.what());
        return exitstatus::kCrashed;
    } catch (...) {
        std::fprintf(stderr, "drivesim: crashed: an unknown exception\n");
        return exitstatus::kCrashed;
    }
}

}  // namespace

// The allocator limit is set first, so it is in place before the game does any work. The status is
// kept in a variable because the browser build has to announce it before returning.
int main(int argc, char** argv) {
    limitAllocatorArenas();
    const int status = guardedRun(argc, argv);
#ifdef __EMSCRIPTEN__
    // The page learns how a run that returned ended (the headless game, a bad option); a run in
    // the window ends from its last frame instead (Window.cpp).
    web::tellPageExit(status);
#endif
    return status;
}
