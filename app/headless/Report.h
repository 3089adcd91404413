#pragma once
// The headless report: a JSON picture of the game's state. Scripts query it while the game runs
// (`expect game.playerCar.speed > 5`) and the runner writes it when the run ends.

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/engine/Engine.h"

/// The JSON text of a value. Never throws: text that is not UTF-8 (an entity name read from a
/// file, say) is written with U+FFFD in place of its bad bytes.
std::string toJsonText(const nlohmann::json& value, int indent = -1);

class Report {
public:
    using Section = std::function<nlohmann::json()>;

    /// The scene events kept: at least the last this many (at most twice as many), so that a
    /// report that lives as long as a session (the window's, an hours-long run) stays bounded.
    static constexpr std::size_t kSceneEventsKept = 1000;

    /// Starts recording the engine's scene events (at least the last `sceneEventsKept`).
    explicit Report(engine::Engine& engine, std::size_t sceneEventsKept = kSceneEventsKept);
    ~Report();
    Report(const Report&) = delete;
    Report& operator=(const Report&) = delete;

    /// Adds a top-level key whose value is computed each time the report is built.
    void addSection(std::string key, Section section);
    /// The report as it stands now.
    nlohmann::json build() const;
    /// As much of the report as holds `path`: only the section its first key names (or the
    /// engine's own keys), so that a check waiting on one value does not build every section
    /// each frame.
    nlohmann::json buildFor(const std::string& path) const;
    /// One section's value as it stands, without laying out the UI first (the state hash reads
    /// `game` every 60 frames of a recording; that must not change what the run does); null for
    /// an unknown key.
    nlohmann::json sectionValue(const std::string& key) const;
    double wallSeconds() const;

    /// The value at a dotted path ("scenes.0.name"); null when the path leads nowhere.
    static const nlohmann::json* lookup(const nlohmann::json& report, const std::string& path);

    /// Scene traffic so far, as in the report's `sceneEvents`.
    nlohmann::json sceneEvents() const;

private:
    /// A scene event as recorded: a few words, made into JSON only when the report is read.
    struct SceneEventRecord {
        std::int64_t frame;
        engine::SceneEvent::Kind kind;
        int buildIndex;
        std::string name;
        bool single;
        bool async;
    };
    /// The engine's keys; the scene events only when asked for (a check on `frames` each frame
    /// need not copy an hour's worth of them).
    nlohmann::json buildCore(bool withSceneEvents = true) const;
    void layOutUndrawnUi() const;

    engine::Engine& engine_;
    std::vector<SceneEventRecord> sceneEvents_;
    std::size_t sceneEventsKept_;
    std::size_t sceneEventsDropped_ = 0;
    std::vector<std::pair<std::string, Section>> sections_;
    std::chrono::steady_clock::time_point started_;
};
