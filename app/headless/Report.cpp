/*
 * Turns engine state into JSON on demand: counters, clocks, loaded scenes and log counts are read
 * when a report is built, and registered section callbacks supply further top-level keys. Scene
 * events are recorded as they happen, through a listener the constructor installs and the
 * destructor removes. The listener captures this object and the report keeps a reference to the
 * engine, so the engine must outlive the report. A caller builds the whole report or just the part
 * a path needs, then walks the result by dotted path.
 */
#include "headless/Report.h"

#include "platform/ui/UiRegistry.h"
#include "platform/ui/UiRoot.h"

#include <algorithm>
#include <cstdlib>

#include "platform/engine/Log.h"

std::string toJsonText(const nlohmann::json& value, int indent) {
    return value.dump(indent, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Keeping zero events would make the trimming below erase nothing while records piled up, so the
// count is raised to at least 1.
Report::Report(engine::Engine& engine, std::size_t sceneEventsKept)
    : engine_(engine), sceneEventsKept_(std::max<std::size_t>(sceneEventsKept, 1)), started_(std::chrono::steady_clock::now()) {
    engine_.scenes().setEventListener([this](const engine::SceneEvent& e) {
        // Trimming in blocks avoids shifting the vector for every event. With 1000 kept, the
        // 2001st event finds 2000 records, drops the oldest 1000 and leaves 1001 after the push.
        if (sceneEvents_.size() >= 2 * sceneEventsKept_) {
            sceneEvents_.erase(sceneEvents_.begin(), sceneEvents_.begin() + static_cast<std::ptrdiff_t>(sceneEventsKept_));
            sceneEventsDropped_ += sceneEventsKept_;
        }
        sceneEvents_.push_back({e.frame, e.kind, e.buildIndex, e.name, e.mode == engine::LoadMode::Single, e.async});
    });
}

Report::~Report() { engine_.scenes().setEventListener(nullptr); }

void Report::addSection(std::string key, Section section) { sections_.emplace_back(std::move(key), std::move(section)); }

double Report::wallSeconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
}

void Report::layOutUndrawnUi() const {
    // An undrawn UI (headless) is laid out only when something reads what it shows.
    const ui::UiRegistry* registry = ui::UiRegistry::find(engine_);
    if (registry && !registry->drawn) ui::UiRoot::layoutActive(engine_);
}

nlohmann::json Report::build() const {
    layOutUndrawnUi();
    nlohmann::json r = buildCore();
    // Sections go in after the engine's keys, so a section with the same key replaces the engine's
    // value. buildFor searches the sections first for the same result.
    for (const auto& [key, section] : sections_) r[key] = section();
    return r;
}

nlohmann::json Report::sectionValue(const std::string& key) const {
    for (const auto& [name, section] : sections_) {
        if (name == key) return section();
    }
    return nullptr;
}

nlohmann::json Report::buildFor(const std::string& path) const {
    const std::string first = path.substr(0, path.find('.'));
    for (const auto& [key, section] : sections_) {
        if (key != first) continue;
        layOutUndrawnUi();
        return {{key, section()}};
    }
    // The prefix test matches both sceneEvents and sceneEventsDropped, the two keys buildCore adds
    // on request.
    return buildCore(first.rfind("sceneEvents", 0) == 0);
}

nlohmann::json Report::sceneEvents() const {
    nlohmann::json out = nlohmann::json::array();
    for (const SceneEventRecord& e : sceneEvents_) {
        out.push_back({{"frame", e.frame},
                       {"event", std::string(engine::toString(e.kind))},
                       {"index", e.buildIndex},
                       {"name", e.name},
                       {"mode", e.single ? "single" : "additive"},
                       {"async", e.async}});
    }
    return out;
}

nlohmann::json Report::buildCore(bool withSceneEvents) const {
    nlohmann::json r;
    const engine::Time& t = engine_.time();
    r["frames"] = t.frameCount;
    r["simulatedSeconds"] = t.realTime;
    r["gameSeconds"] = t.time;
    r["wallSeconds"] = wallSeconds();
    r["timeScale"] = t.timeScale;
    nlohmann::json scenes = nlohmann::json::array();
    for (const engine::Scene& s : engine_.scenes().loadedScenes()) scenes.push_back({{"index", s.buildIndex()}, {"name", s.name()}});
    r["scenes"] = scenes;
    if (withSceneEvents) {
        r["sceneEvents"] = sceneEvents();
        r["sceneEventsDropped"] = sceneEventsDropped_;
    }
    const auto& log = engine::Log::get();
    r["logCounts"] = {{"info", log.count(engine::LogLevel::Info)},
                      {"warning", log.count(engine::LogLevel::Warning)},
                      {"error", log.count(engine::LogLevel::Error)}};
    return r;
}

// The result points into `report`, so it is valid while that object lives unchanged. For
// "scenes.0.name" the walk takes object key scenes, array index 0, then object key name.
const nlohmann::json* Report::lookup(const nlohmann::json& report, const std::string& path) {
    const nlohmann::json* at = &report;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t dot = path.find('.', start);
        const std::string part = path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        if (at->is_object()) {
            auto it = at->find(part);
            if (it == at->end()) return nullptr;
            at = &*it;
        } else if (at->is_array()) {
            char* end = nullptr;
            const long index = std::strtol(part.c_str(), &end, 10);
            // The part must be a whole number inside the array: "1x" stops strtol early, and an
            // empty part would otherwise read as 0.
            if (part.empty() || *end != '\0' || index < 0 || static_cast<std::size_t>(index) >= at->size()) return nullptr;
            at = &(*at)[static_cast<std::size_t>(index)];
        } else {
            return nullptr;
        }
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    return at;
}
