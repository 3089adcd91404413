// A headless run of the real game from the start-up scene into the menu.

#include <benchmark/benchmark.h>

#include "Game.h"
#include "headless/HeadlessRunner.h"
#include "platform/engine/Log.h"

namespace {

void BM_HeadlessStartToMenu(benchmark::State& state) {
    const int frames = static_cast<int>(state.range(0));
    const double dt = 1.0 / 60.0;
    double simulated = 0;
    for (auto _ : state) {
        GameOptions options;
        options.contentRoot = DRIVESIM_CONTENT_DIR;
        options.dataDir = std::filesystem::temp_directory_path() / "drivesim-bench-data";
        options.deterministicLoads = true;
        auto game = Game::create(options);
        if (!game) {
            state.SkipWithError(game.error().message.c_str());
            return;
        }
        (*game)->start();
        for (int i = 0; i < frames; ++i) (*game)->engine().frame(dt);
        simulated += frames * dt;
    }
    state.counters["simulated_s_per_wall_s"] = benchmark::Counter(simulated, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HeadlessStartToMenu)->Arg(10000)->Unit(benchmark::kMillisecond);

/// The runner as `drivesim --headless --frames N --dt 1` runs it (nothing mixed, the UI undrawn),
/// start-up included: the menu idling, simulated seconds per wall second.
void BM_HeadlessRunnerMenuIdle(benchmark::State& state) {
    const std::int64_t frames = state.range(0);
    double simulated = 0;
    for (auto _ : state) {
        HeadlessOptions options;
        options.frames = frames;
        options.dt = 1.0;
        options.game.contentRoot = DRIVESIM_CONTENT_DIR;
        options.game.dataDir = std::filesystem::temp_directory_path() / "drivesim-bench-data";
        HeadlessRunner runner(std::move(options));
        if (runner.run() != HeadlessRunner::Success) {
            state.SkipWithError(runner.failure().c_str());
            return;
        }
        simulated += static_cast<double>(frames);
    }
    state.counters["simulated_s_per_wall_s"] = benchmark::Counter(simulated, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HeadlessRunnerMenuIdle)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
