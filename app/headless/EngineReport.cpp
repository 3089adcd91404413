/*
 * Counts what the engine holds at a moment (live entities and components, physics, tasks, voices,
 * memory) and gives the figures out as JSON, as a report section or as lines appended to a sample
 * file. Both outputs take their figures from one function, so a sample line can be compared with
 * the final report. The two script steps differ in timing: one writes a single line when it runs,
 * while the other empties its file, leaves a hook in the engine and ends, and the hook then writes
 * lines by simulated time.
 */
#include "headless/EngineReport.h"

#include <cmath>
#include <fstream>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <memory>
#include <string>

#include "platform/engine/AudioMixer.h"
#include "platform/engine/AudioSource.h"
#include "platform/engine/Entity.h"
#include "platform/engine/Scene.h"
#include "platform/physics/PhysicsWorld.h"

using engine::makeError;
using engine::Result;
using Status = ScriptStep::Status;
using Outcome = ScriptStep::Outcome;

std::int64_t residentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) != 0) continue;
        try {
            // For "VmRSS:   5120 kB" the text after the six-character label is "   5120 kB"; stoll
            // skips the blanks and stops at the unit, giving 5120. Text without a number, or one
            // too large, throws and becomes -1.
            return std::stoll(line.substr(6));
        } catch (const std::exception&) {
            return -1;
        }
    }
    return -1;
}

std::int64_t heapInUseKiB() {
#if defined(__GLIBC__)
    const struct mallinfo2 info = mallinfo2();
    // Both fields are in bytes and do not overlap, so they are added before the division:
    // 3,000,000 in blocks plus 1,096,000 mapped gives 4000 KiB.
    return static_cast<std::int64_t>((info.uordblks + info.hblkhd) / 1024);
#else
    return -1;
#endif
}

nlohmann::json engineCounts(engine::Engine& engine) {
    std::size_t entities = 0;
    std::size_t components = 0;
    std::size_t audioSources = 0;
    const std::vector<engine::SceneRecord*> records = engine.scenes().allRecords();
    for (const engine::SceneRecord* record : records) {
        for (const auto& entity : record->entities()) {
            // An entity that is no longer alive is skipped together with its components, even if
            // it is still in the scene's list.
            if (!entity->isAlive()) continue;
            ++entities;
            for (const auto& c : entity->components()) {
                if (!c->isAlive()) continue;
                ++components;
                // The cast also matches classes derived from AudioSource. A source is counted here
                // in addition to its place in the component count.
                if (dynamic_cast<const engine::AudioSource*>(c.get())) ++audioSources;
            }
        }
    }
    nlohmann::json out = {{"entities", entities},   {"components", components},
                          {"scenes", records.size()}, {"audioSources", audioSources}};
    const physics::PhysicsWorld* world = physics::findWorld(engine);
    // Without a physics world the counts are those of a default Stats, so the keys below are
    // present in every sample.
    const physics::PhysicsWorld::Stats stats = world ? world->stats() : physics::PhysicsWorld::Stats{};
    out["bodies"] = stats.bodies;
    out["colliders"] = stats.colliders;
    out["pairs"] = stats.pairs;
    out["frameTasks"] = engine.tasks().runningCount();
    out["voices"] = engine.audio().mixer().voiceCount();
    out["rssKb"] = residentKiB();
    out["heapKb"] = heapInUseKiB();
    return out;
}

void addEngineReport(Report& report, engine::Engine& engine) {
    // The counts are taken when the section is built, not when it is added. The engine is captured
    // by reference and must still exist then.
    report.addSection("engine", [&engine]() -> nlohmann::json { return engineCounts(engine); });
}

namespace {

/// One line of samples: the time, the frame, the loaded scenes, the counts and the log's counts.
nlohmann::json sampleLine(engine::Engine& engine) {
    nlohmann::json scenes = nlohmann::json::array();
    for (const engine::SceneRecord* record : engine.scenes().allRecords()) {
        // Records without a name are left out of this list but are included in the "scenes" count,
        // so that count can be larger than the list.
        if (!record->name().empty()) scenes.push_back(record->name());
    }
    const auto& log = engine::Log::get();
    return {{"simulatedSeconds", engine.time().realTime},
            {"frame", engine.frameCount()},
            {"scenes", std::move(scenes)},
            {"engine", engineCounts(engine)},
            {"logCounts",
             {{"info", log.count(engine::LogLevel::Info)},
              {"warning", log.count(engine::LogLevel::Warning)},
              {"error", log.count(engine::LogLevel::Error)}}}};
}

bool appendLine(const std::filesystem::path& file, const nlohmann::json& line) {
    // Opened and closed for each line, so no file handle is held between samples and earlier lines
    // are kept.
    std::ofstream append(file, std::ios::binary | std::ios::app);
    append << toJsonText(line) << '\n';
    return static_cast<bool>(append);
}

/// The sampler lives in an end-of-frame hook of the engine, so it samples on time whatever the
/// script is waiting for (a drive, a wait-until); the engine drops it when it shuts down.
struct Sampler {
    std::filesystem::path file;
    double every = 600.0;
    double next = 0.0;
};

class SampleEvery final : public ScriptStep {
public:
    SampleEvery(double every, std::filesystem::path file) : every_(every), file_(std::move(file)) {}
    Outcome run(ScriptContext& ctx) override {
        // Empties the file left by an earlier run and shows at once whether it can be written,
        // before any hook is added. The hook only appends.
        std::ofstream out(file_, std::ios::binary | std::ios::trunc);
        if (!out) return {Status::Failed, "sample-every: cannot write " + file_.string()};
        // The hook shares ownership of this state, because it goes on running after the step has
        // returned and may have been destroyed.
        auto sampler = std::make_shared<Sampler>();
        sampler->file = file_;
        sampler->every = every_;
        const double started = ctx.engine.time().realTime;
        // The first multiple strictly after the present time: started at 1250 with S = 600 gives
        // (2 + 1) * 600 = 1800. The small addition makes a start at 1200, give or take rounding,
        // count as having reached 1200, so the first sample is again at 1800.
        sampler->next = (std::floor(started / every_ + 1e-9) + 1.0) * every_;
        engine::Engine* engine = &ctx.engine;
        engine->addEndOfFrameHook([engine, sampler] {
            const double now = engine->time().realTime;
            // The same tolerance lets a frame that lands a rounding error short of the due time
            // count as on it. The loop below then moves past every multiple already reached, so
            // one long frame gives one line and not several.
            if (now + 1e-9 < sampler->next) return;
            while (sampler->next <= now + 1e-9) sampler->next += sampler->every;
            nlohmann::json sample = sampleLine(*engine);
            sample["kind"] = "every";
            appendLine(sampler->file, sample);
        });
        return {};
    }

private:
    double every_;
    std::filesystem::path file_;
};

class SampleNow final : public ScriptStep {
public:
    SampleNow(std::string tag, std::filesystem::path file) : tag_(std::move(tag)), file_(std::move(file)) {}
    Outcome run(ScriptContext& ctx) override {
        nlohmann::json sample = sampleLine(ctx.engine);
        sample["kind"] = tag_;
        if (!appendLine(file_, sample)) return {Status::Failed, "sample: cannot write " + file_.string()};
        return {};
    }

private:
    std::string tag_;
    std::filesystem::path file_;
};

}  // namespace

void registerSampleCommand(ScriptCommands& commands) {
    commands.add("sample-every", [](const ScriptLine& line) -> Result<std::unique_ptr<ScriptStep>> {
        double seconds = 0.0;
        // The lower limit also keeps the interval above zero, which the step needs: it divides by
        // it, and the hook's catch-up loop ends only because each turn moves the due time forward.
        if (line.words.size() != 3 || !parseScriptSeconds(line.words[1], seconds) || seconds < 1.0) {
            return makeError("expected sample-every Ss FILE (at least 1s apart)");
        }
        const std::string file = unquoteScriptWord(line.words[2]);
        // Checked after unquoting, since a pair of quotes with nothing between them is still a
        // word and passes the count above.
        if (file.empty()) return makeError("sample-every: the file name is empty");
        return std::unique_ptr<ScriptStep>(new SampleEvery(seconds, file));
    });
    commands.add("sample", [](const ScriptLine& line) -> Result<std::unique_ptr<ScriptStep>> {
        if (line.words.size() != 3) return makeError("expected sample TAG FILE");
        const std::string file = unquoteScriptWord(line.words[2]);
        if (file.empty()) return makeError("sample: the file name is empty");
        return std::unique_ptr<ScriptStep>(new SampleNow(unquoteScriptWord(line.words[1]), file));
    });
}
