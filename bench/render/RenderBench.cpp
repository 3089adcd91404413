// The CPU half of drawing a frame — culling, sorting and building the draw list — on a generated
// city of a few thousand renderers, seen from street level. Goal: ≤ 2 ms per frame. The builder
// batches the still renderers after its settling frames, so the per-frame figures are those of a
// batched city; in MovingCars the cars move and are culled one by one.

#include <benchmark/benchmark.h>

#include "CityScene.h"
#include "platform/engine/Engine.h"
#include "platform/engine/MeshRenderer.h"
#include "platform/engine/RenderWorld.h"
#include "platform/render/WorldDrawList.h"

namespace {

struct City {
    engine::Engine engine{engine::EngineOptions{.contentRoot = {}, .loadProjectFiles = false, .deterministicLoads = true}};
    bench::CityOptions options;
    bench::CityStats stats;
    City() {
        stats = bench::buildCity(engine, options);
        bench::placeStreetCamera(engine, options, 200.0f);
        engine.frame(1.0 / 60.0);
    }
    engine::RenderWorld* world() { return engine.service<engine::RenderWorld>(); }
};

void report(benchmark::State& state, const City& city, const render::FrameDrawList& list) {
    state.counters["renderers"] = static_cast<double>(city.stats.renderers);
    state.counters["visible"] = static_cast<double>(list.stats.renderers - list.stats.culled);
    state.counters["items"] = static_cast<double>(list.stats.items);
    state.counters["batched"] = static_cast<double>(list.stats.batches.batchedRenderers);
    state.counters["chunks"] = static_cast<double>(list.stats.chunks - list.stats.chunksCulled);
}

/// A still camera over a still city: cached placements, the common case.
void BM_DrawList_StreetView(benchmark::State& state) {
    City city;
    render::DrawListBuilder builder;
    render::FrameDrawList list;
    for (auto _ : state) {
        builder.build(city.world(), {1280, 720}, list);
        benchmark::DoNotOptimize(list.cameras.data());
    }
    report(state, city, list);
}
BENCHMARK(BM_DrawList_StreetView)->Unit(benchmark::kMicrosecond);

/// The camera drives down the street: the view changes every frame.
void BM_DrawList_DrivingCamera(benchmark::State& state) {
    City city;
    render::DrawListBuilder builder;
    render::FrameDrawList list;
    float metres = 0.0f;
    for (auto _ : state) {
        metres += 0.5f;
        bench::placeStreetCamera(city.engine, city.options, metres);
        builder.build(city.world(), {1280, 720}, list);
        benchmark::DoNotOptimize(list.cameras.data());
    }
    report(state, city, list);
}
BENCHMARK(BM_DrawList_DrivingCamera)->Unit(benchmark::kMicrosecond);

/// Every car moves every frame: their renderers recompute placement and bounds.
void BM_DrawList_MovingCars(benchmark::State& state) {
    City city;
    render::DrawListBuilder builder;
    render::FrameDrawList list;
    std::vector<engine::Entity*> cars = city.engine.findAllWithTag("Untagged");
    std::erase_if(cars, [](engine::Entity* e) { return e->name() != "Car"; });
    float step = 0.0f;
    for (auto _ : state) {
        step += 0.01f;
        for (engine::Entity* car : cars) {
            glm::vec3 p = car->transform().localPosition();
            p.z += step > 0.5f ? -0.1f : 0.1f;
            car->transform().setLocalPosition(p);
        }
        if (step > 1.0f) step = 0.0f;
        builder.build(city.world(), {1280, 720}, list);
        benchmark::DoNotOptimize(list.cameras.data());
    }
    report(state, city, list);
    state.counters["cars"] = static_cast<double>(cars.size());
}
BENCHMARK(BM_DrawList_MovingCars)->Unit(benchmark::kMicrosecond);

/// Batching the whole still city at once, as when a zone has just loaded and settled.
void BM_StaticBatches_BatchTheCity(benchmark::State& state) {
    City city;
    for (auto _ : state) {
        render::StaticBatches batches({.cellSize = 128.0f, .settleFrames = 1});
        batches.update(city.world());
        batches.update(city.world());
        benchmark::DoNotOptimize(batches.chunks().data());
        state.counters["batched"] = static_cast<double>(batches.stats().batchedRenderers);
        state.counters["chunks"] = static_cast<double>(batches.stats().chunks);
    }
}
BENCHMARK(BM_StaticBatches_BatchTheCity)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
