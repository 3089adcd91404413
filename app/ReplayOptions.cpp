/*
 * Makes a recorded session and its replay start from the same state. prepareRecording copies the
 * options into the recording's start and pins the clock, time zone and loading order of the live
 * session to what it wrote there. prepareReplay goes the other way: it reads the start back into
 * the options and restores the stored settings into a temporary directory. Both have to run before
 * a game is created from the options. The ReplayDataDirectory that a replay returns owns that
 * directory and must live as long as the game uses it.
 */
#include "ReplayOptions.h"

#include <chrono>
#include <cstdlib>
#include <system_error>
#include <unistd.h>

#include "CliChecks.h"
#include "headless/Replay.h"
#include "platform/services/DataDirectory.h"
#include "platform/services/TimeZone.h"

namespace {
// The cast is needed because the system clock's tick differs between platforms.
std::chrono::system_clock::time_point fromMilliseconds(std::int64_t ms) {
    return std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::milliseconds(ms)));
}
}  // namespace

// Call this after the other options are registered: get_option throws for a name it does not know,
// and the exclusions below look up many.
void addReplayOptions(CLI::App& cli, std::string& record, std::string& replay, std::int64_t& seed) {
    CLI::Option* recordOption =
        cli.add_option("--record", record, "Record the session's input frame by frame to FILE, to play back with --replay (docs/replay.md)")
            ->check(cli_checks::notEmpty("a file"));
    CLI::Option* replayOption =
        cli.add_option("--replay", replay, "Play back a recording made with --record and check that it ends in the recorded state")
            ->check(cli_checks::notEmpty("a file") & CLI::ExistingFile);
    // The upper limit is the largest 32-bit unsigned value, the type of GameOptions::seed. The
    // variable is a wider signed one, so -1 can stand for no seed.
    cli.add_option("--seed", seed, "The game's seed, 0 to 4294967295: the traffic and the ad draws follow it")
        ->check(cli_checks::wholeNumber(0, 4294967295LL));
    // Loads in the background finish in whatever frame the machine allows; the object store's
    // answers come from outside: neither is kept in a recording.
    for (const char* name : {"--real-time", "--remote-endpoint", "--identity-endpoint"}) recordOption->excludes(cli.get_option(name));
    for (const char* name : {"--record", "--script", "--mode", "--dt", "--seed", "--data-dir", "--shell", "--ads", "--traffic-cars",
                             "--timezone", "--development", "--real-time", "--frames", "--seconds", "--remote-endpoint",
                             "--identity-endpoint"}) {
        replayOption->excludes(cli.get_option(name));
    }
}

// Takes the first Screen event in frame order; later size changes do not matter for the window's
// initial size.
glm::ivec2 replayWindowSize(const replay::Recording& recording, glm::ivec2 fallback) {
    for (const replay::Frame& frame : recording.frames) {
        for (const replay::Event& e : frame.events) {
            if (e.kind == replay::Event::Kind::Screen) return {static_cast<int>(e.values.x), static_cast<int>(e.values.y)};
        }
    }
    return fallback;
}

engine::Result<void> prepareRecording(HeadlessOptions& options, const std::filesystem::path& file, const std::string& mode,
                                      const std::string& ads) {
    replay::Start& start = options.recordStart;
    // An empty mode or ads text means the option was not given, and the start's own value stays.
    if (!mode.empty()) start.mode = mode;
    start.dt = options.dt;
    start.seed = options.game.seed;
    start.drawSeed = options.game.drawSeed;
    start.shell = options.game.shell;
    if (!ads.empty()) start.ads = ads;
    start.trafficCars = options.game.trafficCars;
    // The zone and the clock as the session sees them, fixed for it and kept for its replay.
    start.timeZone = options.game.timeZone ? *options.game.timeZone : services::SystemTimeZone().now();
    options.game.timeZone = start.timeZone;
    start.development = options.game.developmentBuild;
    // Rounded down to whole milliseconds, because that is what the recording holds. The session
    // starts from the rounded value as well: at 1000.7 ms both it and its replay begin at 1000.
    const auto now = std::chrono::floor<std::chrono::milliseconds>(std::chrono::system_clock::now());
    start.wallClockMs = now.time_since_epoch().count();
    options.game.wallClockStart = fromMilliseconds(start.wallClockMs);
    options.game.simulatedWallClock = true;
    // Loads finish in the first frame after their request, in the window too: a replay waits for
    // them in the same frame.
    options.game.deterministicLoads = true;
    std::filesystem::path directory;
    if (options.game.dataDir) {
        directory = *options.game.dataDir;
    } else {
        auto found = services::defaultDataDirectory();
        if (!found) return engine::makeError(found.error().message);
        directory = *found;
    }
    // The snapshot has to be taken before the game opens the directory, or it would hold changes
    // made by the session itself.
    auto data = replay::snapshotDataDirectory(directory);
    if (!data) return engine::makeError(data.error().message);
    start.data = std::move(data->files);
    start.protectedValues = std::move(data->protectedValues);
    // Set last, so a failed snapshot leaves no recording file requested.
    options.record = file;
    return {};
}

ReplayDataDirectory::~ReplayDataDirectory() {
    // An empty path marks an object that owns nothing, either default-made or moved from.
    if (path_.empty()) return;
    std::error_code ec;
    // The error_code form reports a failed removal without throwing, which matters inside a
    // destructor.
    std::filesystem::remove_all(path_, ec);
}

engine::Result<ReplayDataDirectory> prepareReplay(HeadlessOptions& options, const std::filesystem::path& file) {
    auto read = replay::readRecording(file);
    if (!read) return engine::makeError(read.error().message);
    // The recording is moved to shared storage before the reference to its start is taken, so that
    // reference stays valid when the pointer is handed to the options at the end.
    auto recording = std::make_shared<const replay::Recording>(std::move(*read));
    const replay::Start& start = recording->start;

    std::error_code ec;
    std::string pattern = (std::filesystem::temp_directory_path(ec) / "drivesim-replay-XXXXXX").string();
    if (ec) pattern = "/tmp/drivesim-replay-XXXXXX";
    // mkdtemp replaces the six X characters in place and creates the directory, so the pattern
    // holds the real path afterwards.
    if (!::mkdtemp(pattern.data())) return engine::makeError("cannot make a data directory for the replay in " + pattern);
    ReplayDataDirectory directory;
    // Ownership is taken before anything is restored: if the restore fails, the early return
    // destroys this object and removes the half-filled directory.
    directory.path_ = pattern;
    if (auto restored = replay::restoreDataDirectory(directory.path_, start.data, start.protectedValues); !restored) return restored.error();

    // A mode text other than these three leaves options.mode as the caller set it.
    if (start.mode == "free") options.mode = Manager_ScenarioLoader::GameMode::Free;
    if (start.mode == "traffic") options.mode = Manager_ScenarioLoader::GameMode::Traffic;
    if (start.mode == "checkpoint") options.mode = Manager_ScenarioLoader::GameMode::Checkpoint;
    options.dt = start.dt;
    options.realTime = false;
    // The game runs on the temporary copy, so a replay leaves the player's own data directory
    // alone.
    options.game.dataDir = directory.path_;
    options.game.seed = start.seed;
    options.game.drawSeed = start.drawSeed;
    // The recording answers for the shell (a replay starts no shell process).
    options.game.shell = "none";
    if (start.ads) options.game.ads = *services::parseAdFill(*start.ads);
    options.game.trafficCars = start.trafficCars;
    options.game.timeZone = start.timeZone;
    options.game.developmentBuild = start.development;
    options.game.wallClockStart = fromMilliseconds(start.wallClockMs);
    options.game.simulatedWallClock = true;
    options.game.deterministicLoads = true;
    options.replay = std::move(recording);
    // The return moves the object, and its move constructor empties the local path; otherwise the
    // local destructor would delete the directory just handed over.
    return directory;
}
