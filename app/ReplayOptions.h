#pragma once
// The command line's side of recordings (docs/replay.md): `--record FILE` notes how the session
// starts (options, seed, clock, time zone, the stored settings) before the game opens its data
// directory; `--replay FILE` reads a recording and starts the game as its session started, in a
// data directory of its own holding the recorded settings.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include <CLI/CLI.hpp>
#include <glm/glm.hpp>

#include "headless/HeadlessRunner.h"
#include "platform/engine/Result.h"

/// `--record FILE`, `--replay FILE` and `--seed N` (-1 when not given). A replay starts as its
/// recording did, so the options that would start it otherwise are refused with it.
void addReplayOptions(CLI::App& cli, std::string& record, std::string& replay, std::int64_t& seed);

/// The window's size for a replay: the screen the recording first saw, else `fallback`.
glm::ivec2 replayWindowSize(const replay::Recording& recording, glm::ivec2 fallback);

/// Fills options.recordStart for `file` and fixes what the session will see of the clock and
/// the time zone to what the recording says. `mode` and `ads` as given on the command line.
engine::Result<void> prepareRecording(HeadlessOptions& options, const std::filesystem::path& file, const std::string& mode,
                                      const std::string& ads);

/// A replay's own data directory, removed with it.
class ReplayDataDirectory {
public:
    ReplayDataDirectory() = default;
    ~ReplayDataDirectory();
    ReplayDataDirectory(ReplayDataDirectory&& other) noexcept : path_(std::move(other.path_)) { other.path_.clear(); }
    ReplayDataDirectory& operator=(ReplayDataDirectory&&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    friend engine::Result<ReplayDataDirectory> prepareReplay(HeadlessOptions& options, const std::filesystem::path& file);
    std::filesystem::path path_;
};

/// Reads the recording and sets `options` as its session started (mode, step, seeds, shell, ads,
/// traffic, time zone, clock) with a fresh data directory holding its stored settings.
engine::Result<ReplayDataDirectory> prepareReplay(HeadlessOptions& options, const std::filesystem::path& file);
