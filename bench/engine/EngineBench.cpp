// Engine costs: per-frame calls, frame-task resumption, and building a scene from its file.

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include "platform/engine/Engine.h"
#include "platform/engine/SceneBuild.h"
#include "platform/engine/Log.h"

namespace {

// The hook only increments a member, so a frame full of these measures mostly the cost of reaching
// each component, not work done inside it.
struct Ticker : engine::Component {
    int ticks = 0;
    void onFrame() override { ++ticks; }
};

// Has no onFrame, so as a task host it adds no hook of its own to the frame; its one field gives
// the scene benchmarks something to read from the file.
struct Marker : engine::Component {
    float value = 0;
};

/// One frame of N components with an onFrame call; reported per component.
void BM_FrameCallPerComponent(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    engine::Engine e;
    for (int i = 0; i < count; ++i) e.createEntity("T")->addComponent<Ticker>();
    // Runs once untimed, so that first-frame work for the new entities stays out of the figure.
    e.frame(1.0 / 60.0);
    for (auto _ : state) e.frame(1.0 / 60.0);
    state.SetItemsProcessed(state.iterations() * count);
    // Rate plus invert yields seconds per component: 10,000 components in a 50 us frame give 5e-9,
    // which the console shows with an n suffix.
    state.counters["ns_per_component"] =
        benchmark::Counter(static_cast<double>(state.iterations() * count), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FrameCallPerComponent)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Never finishes: each resume runs to the next co_await, so the number of waiting tasks stays the
// same through all timed frames.
engine::FrameTask waitFramesForever() {
    for (;;) co_await engine::nextFrame();
}

/// One frame in which N tasks each resume once; reported per task.
void BM_FrameTaskResume(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    engine::Engine e;
    auto* host = e.createEntity("Host")->addComponent<Marker>();
    for (int i = 0; i < count; ++i) host->startTask(waitFramesForever());
    e.frame(1.0 / 60.0);
    for (auto _ : state) e.frame(1.0 / 60.0);
    state.counters["ns_per_task"] =
        benchmark::Counter(static_cast<double>(state.iterations() * count), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FrameTaskResume)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Ids start at 1 and entities fill rows of 100 along x: i = 250 gets id 251, position (50, 0, 2),
// yaw 250 and value 125.
std::string sceneText(int entities) {
    nlohmann::json list = nlohmann::json::array();
    for (int i = 0; i < entities; ++i) {
        list.push_back({{"id", i + 1},
                        {"name", "Prop" + std::to_string(i)},
                        {"transform", {{"position", {i % 100, 0, i / 100}}, {"rotation", {0, i % 360, 0}}}},
                        {"components", {{{"type", "Marker"}, {"fields", {{"value", i * 0.5}}}}}}});
    }
    return nlohmann::json{{"entities", list}}.dump();
}

// The caller owns the returned engine. Marker is registered under the same type and field names
// that sceneText writes; the two must change together.
engine::Engine* makeEngine() {
    auto* e = new engine::Engine();
    e->registry().add<Marker>("Marker").field("value", &Marker::value);
    return e;
}

/// Reading a 5,000-entity scene file into descriptions (the part a worker thread does).
void BM_SceneParse(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    // Built before the loop, so generating the JSON is not counted as parsing.
    const std::string text = sceneText(count);
    std::unique_ptr<engine::Engine> e(makeEngine());
    for (auto _ : state) {
        auto desc = e->templates().parseScene(text, "bench.json");
        benchmark::DoNotOptimize(desc);
    }
    state.counters["entities_per_s"] = benchmark::Counter(static_cast<double>(state.iterations() * count), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SceneParse)->Arg(5000)->Unit(benchmark::kMillisecond);

/// Creating the entities of a parsed 5,000-entity scene and running their hooks (the main thread's part).
void BM_SceneInstantiate(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const std::string text = sceneText(count);
    std::unique_ptr<engine::Engine> e(makeEngine());
    auto desc = e->templates().parseScene(text, "bench.json");
    if (!desc) {
        state.SkipWithError(desc.error().message.c_str());
        return;
    }
    for (auto _ : state) {
        // Record and list are new each round, so one round's entities never mix with the next; the
        // parsed description is reused.
        engine::SceneRecord record(99, "Bench", "bench.json");
        std::vector<engine::Entity*> created;
        auto ok = engine::SceneBuilder(*e).prepare(*desc, record, created);
        engine::SceneBuilder(*e).activate(created);
        benchmark::DoNotOptimize(ok);
        // Teardown and the zero-length frame after it are untimed; only prepare and activate
        // count.
        state.PauseTiming();
        engine::SceneBuilder(*e).destroyRecord(record);
        e->frame(0.0);
        state.ResumeTiming();
    }
    state.counters["entities_per_s"] = benchmark::Counter(static_cast<double>(state.iterations() * count), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SceneInstantiate)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
