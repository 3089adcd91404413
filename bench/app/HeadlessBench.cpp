// A headless run of the real game from the start-up scene into the menu.

#include <benchmark/benchmark.h>

#include "Game.h"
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

}  // namespace

BENCHMARK_MAIN();
