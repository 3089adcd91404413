#pragma once
// Recordings of a session (`drivesim --record FILE`) and their playback (`--replay FILE`): what
// entered the game from outside, frame by frame, and hashes of the state it led to
// (docs/replay.md has the file format).
//
// What is kept is taken where it enters the engine: the input service's queued keys, pointers
// and acceleration (the window's events, the script's key/tap/press/drag/tilt/back/slide), the
// screen size, the application's pause and focus notices, every callback of the native shell as
// it is handed to the game's receiver, each frame's time step, and the script commands that act
// on the game directly rather than through input (drive-to, place-car, pick-color, popup, ad,
// ads, promo): those are kept as their command line and run again by the same code.
//
//   recording: SessionRecorder::open(file, start) → attach(engine) → per frame: noteCommand(),
//              frameStarting(dt), frameEnded(hash) → finish(frames, hash)
//   playback:  readRecording(file) → SessionPlayer(recording) → attach(engine, commands) → per
//              frame: beforeFrame(ctx), dt(), afterFrame(hash) until finished()

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

#include "headless/Script.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Input.h"
#include "platform/engine/Result.h"
#include "platform/services/KeyValueStore.h"
#include "platform/services/NativeShell.h"
#include "platform/services/TimeZone.h"

namespace replay {

inline constexpr const char* kFormat = "drivesim-replay";
inline constexpr int kVersion = 1;
/// A recording larger than this is refused unread: an hour of touch play is a few MiB.
inline constexpr std::size_t kMaxFileBytes = std::size_t{64} << 20;
/// The deepest nesting of a line's objects and lists; the format's deepest is 4.
inline constexpr int kMaxDepth = 8;
/// A data-directory file kept in a recording is at most this large (the stores are a few KiB).
inline constexpr std::size_t kMaxDataFileBytes = std::size_t{1} << 20;
/// Frames between two kept state hashes: where a replay first goes its own way.
inline constexpr int kDefaultHashEvery = 60;

/// How the session started: everything besides the per-frame input that decides what it does.
struct Start {
    std::optional<std::string> mode;       ///< "free", "traffic", "checkpoint" (`--mode`)
    double dt = 1.0 / 60.0;                ///< the first frame's step
    std::optional<std::uint32_t> seed;     ///< `--seed` (it also seeds the traffic)
    std::uint32_t drawSeed = 0;            ///< the seed the ad draws started from
    std::string shell = "embedded";        ///< the shell that answered (its answers are kept)
    std::optional<std::string> ads;        ///< `--ads`
    std::optional<int> trafficCars;        ///< `--traffic-cars`
    services::TimeZoneNow timeZone;        ///< the device's zone as the game saw it
    bool development = false;              ///< `--development`
    std::int64_t wallClockMs = 0;          ///< the wall clock at the start, ms since 1970
    /// The data directory's files at the start (the stored settings), name → bytes: never the
    /// protected store's key, and the plain store without its encrypted entries.
    std::map<std::string, std::string> data;
    /// The protected store's entries at the start, name → value. A replay writes them again
    /// under a key of its own, so that a recording never carries the player's key.
    std::map<std::string, services::Value> protectedValues;
};

struct Event {
    enum class Kind { Dt, Screen, Key, PointerDown, PointerMove, PointerUp, Tilt, Pause, Focus, Shell, Answer, Run };
    Kind kind = Kind::Dt;
    glm::vec4 values{0.0f};            ///< Screen: w, h; pointers: x, y; Tilt: x, y, z
    glm::vec4 insets{0.0f};            ///< Screen: the safe-area insets
    double dt = 0.0;                   ///< Dt
    int id = 0;                        ///< pointers: the pointer's id
    engine::Key key = engine::Key::None;
    bool value = false;                ///< Key: down; Pause, Focus: the notice's value
    services::ShellMessage message;    ///< Shell (before the frame), Answer (in it)
    std::string line;                  ///< Run: the script command
};

struct Frame {
    std::int64_t frame = 0;  ///< frames run before it
    std::vector<Event> events;
    std::optional<std::uint64_t> hash;  ///< the state after it
};

struct Recording {
    Start start;
    int hashEvery = kDefaultHashEvery;
    std::vector<Frame> frames;  ///< frames with events or a hash, in order
    std::int64_t endFrames = 0;
    std::uint64_t endHash = 0;
};

std::string hashText(std::uint64_t hash);

/// Parses a recording's text; errors name `file` and the line.
engine::Result<Recording> parseRecording(std::string_view text, std::string_view file);
/// Reads and parses a recording (a regular file of at most kMaxFileBytes).
engine::Result<Recording> readRecording(const std::filesystem::path& file);

/// The hash of the state a replay must reach: every rigid body's entity name, position, rotation,
/// velocity and angular velocity (bit for bit, in scene order), then the report's `game` section.
std::uint64_t stateHash(const engine::Engine& engine, const nlohmann::json& gameSection);

struct DataSnapshot {
    std::map<std::string, std::string> files;
    std::map<std::string, services::Value> protectedValues;
};

/// The data directory's files to keep: regular files of at most kMaxDataFileBytes, without the
/// lock, the files a store set aside and the protected store's key; the protected entries are
/// read with that key and kept as values. An absent directory has none.
engine::Result<DataSnapshot> snapshotDataDirectory(const std::filesystem::path& directory);
/// Writes `files` into `directory` (made when missing), then the protected entries under a new
/// key of the directory's own.
engine::Result<void> restoreDataDirectory(const std::filesystem::path& directory, const std::map<std::string, std::string>& files,
                                          const std::map<std::string, services::Value>& protectedValues = {});

/// True for the script commands whose effect is kept where it enters the engine (input, the
/// shell, the application notices) or that only look: they are not kept as command lines.
bool keptAtItsBoundary(std::string_view command);

class SessionRecorder {
public:
    static engine::Result<std::unique_ptr<SessionRecorder>> open(const std::filesystem::path& file, const Start& start,
                                                               int hashEvery = kDefaultHashEvery);
    ~SessionRecorder();

    /// Listens to the engine's input, notices and shell. Before the first frame.
    void attach(engine::Engine& engine);
    void detach();

    /// A command that acts on the game directly, as a script line: before the frame it ran in.
    void noteCommand(const std::string& line);
    /// Just before the engine's frame, with its step.
    void frameStarting(double dt);
    /// Just after it: writes the frame's line; `hash` is asked for every hashEvery frames.
    void frameEnded(const std::function<std::uint64_t()>& hash);
    /// The events after the last frame and the end line; an error when the file could not be written.
    engine::Result<void> finish(std::uint64_t hash);

    std::int64_t frames() const { return frame_; }
    const std::filesystem::path& file() const { return file_; }

private:
    SessionRecorder(std::filesystem::path file, int hashEvery) : file_(std::move(file)), hashEvery_(hashEvery) {}
    void onInput(const std::vector<engine::Input::Event>& events, glm::vec3 acceleration);

    std::filesystem::path file_;
    std::ofstream out_;
    int hashEvery_;
    engine::Engine* engine_ = nullptr;
    std::int64_t frame_ = 0;
    bool inFrame_ = false;
    std::vector<Event> events_;
    double lastDt_ = 0.0;
    glm::vec3 lastTilt_{0.0f, 0.0f, -1.0f};
    glm::ivec2 lastScreen_{0, 0};
    glm::vec4 lastInsets_{0.0f};
    bool finished_ = false;
};

/// The replay's native shell: it answers nothing itself and hands over the recorded answers.
class TapeShell;

class SessionPlayer {
public:
    explicit SessionPlayer(std::shared_ptr<const Recording> recording);
    ~SessionPlayer();

    /// Puts the recording's shell in place of the game's and keeps the commands to run again.
    void attach(engine::Engine& engine, const ScriptCommands& commands);
    void detach();

    /// Before each frame: runs the kept commands still going, then this frame's before-frame
    /// events in their order, and queues its input.
    void beforeFrame(ScriptContext& ctx);
    /// The step of the frame about to run.
    double dt() const { return dt_; }
    /// After each frame: compares the state with the hash kept for it, when there is one.
    void afterFrame(const std::function<std::uint64_t()>& hash);
    bool finished() const { return frame_ >= recording_->endFrames; }

    std::int64_t frames() const { return frame_; }
    const Recording& recording() const { return *recording_; }
    /// The first frame whose state differed from the recording's, and the two hashes.
    struct Difference {
        std::int64_t frame = 0;
        std::uint64_t replayed = 0;
        std::uint64_t recorded = 0;
    };
    const std::optional<Difference>& firstDifference() const { return difference_; }

private:
    std::shared_ptr<const Recording> recording_;
    engine::Engine* engine_ = nullptr;
    const ScriptCommands* commands_ = nullptr;
    TapeShell* shell_ = nullptr;  ///< owned by the shell bridge
    std::size_t next_ = 0;        ///< the next entry of recording_->frames
    std::int64_t frame_ = 0;
    double dt_;
    std::vector<std::unique_ptr<ScriptStep>> running_;
    std::optional<Difference> difference_;
};

}  // namespace replay
