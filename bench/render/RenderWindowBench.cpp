// Frames per second of the window front end: on the generated city, with the camera driving down a
// street at 12 m/s, or with --game on the real game (the content folder, a game mode started once
// the menu has loaded, as `drivesim --mode` does). Prints the run's median frame time and 1 % low
// when it ends, then the CPU time per frame of the whole process (Mesa's rasteriser threads
// included) and of the main thread, and the machine's load: frame times only mean something on an
// otherwise idle machine, CPU times hardly depend on it. Writes the last frame to --screenshot.
//
//   xvfb-run -a -s "-screen 0 1920x1080x24" env LIBGL_ALWAYS_SOFTWARE=1 bench_render_window --seconds 20
//   xvfb-run -a -s "-screen 0 1920x1080x24" env LIBGL_ALWAYS_SOFTWARE=1 bench_render_window --game traffic --seconds 12

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <thread>

#include <CLI/CLI.hpp>
#include <unistd.h>

#include "CityScene.h"
#include "Game.h"
#include "headless/GameReport.h"
#include "platform/engine/RenderComponents.h"
#include "window/Window.h"

namespace {

class BenchCity final : public engine::Component {
public:
    void onStart() override {
        const auto stats = bench::buildCity(engine(), options);
        std::printf("bench city: %d renderers on %d entities\n", stats.renderers, stats.entities);
    }
    void onFrame() override {
        metres += 12.0f * static_cast<float>(engine().time().deltaTime);
        bench::placeStreetCamera(engine(), options, metres);
    }
    bench::CityOptions options;
    float metres = 0.0f;
};

double cpuMilliseconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

/// CPU time over the frames after the warm-up ones (which upload meshes and compile shaders).
struct CpuMeter {
    static constexpr std::int64_t kWarmUpFrames = 30;
    std::int64_t frames = 0;
    double process0 = 0, thread0 = 0, process = 0, thread = 0;
    void afterFrame() {
        ++frames;
        if (frames == kWarmUpFrames) {
            process0 = cpuMilliseconds(CLOCK_PROCESS_CPUTIME_ID);
            thread0 = cpuMilliseconds(CLOCK_THREAD_CPUTIME_ID);
        } else if (frames > kWarmUpFrames) {
            process = cpuMilliseconds(CLOCK_PROCESS_CPUTIME_ID);
            thread = cpuMilliseconds(CLOCK_THREAD_CPUTIME_ID);
        }
    }
    void print(double loadBefore) const {
        const double measured = static_cast<double>(frames - kWarmUpFrames);
        if (measured <= 0) return;
        std::printf("bench_render_window: CPU per frame %.2f ms (all threads), %.2f ms (main thread), over %.0f frames\n",
                    (process - process0) / measured, (thread - thread0) / measured, measured);
        double load[1] = {0.0};
        const double loadAfter = getloadavg(load, 1) == 1 ? load[0] : -1.0;
        // A quarter of the cores busy with something else already shows in the frame times.
        const double busy = std::max(1.0, static_cast<double>(std::thread::hardware_concurrency()) / 4.0);
        std::printf("bench_render_window: load average %.1f before, %.1f after%s\n", loadBefore, loadAfter,
                    std::max(loadBefore, loadAfter) > busy ? " - the machine was busy: the frame times are not this program's alone" : "");
    }
};

}  // namespace

int main(int argc, char** argv) {
    CLI::App cli{"bench_render_window - frames per second on a generated city"};
    double seconds = 20.0;
    std::string shot = (std::filesystem::temp_directory_path() / "bench_render_window.png").string();
    window::WindowOptions options;
    options.vsync = false;
    cli.add_option("--seconds", seconds, "Length of the run")->check(CLI::PositiveNumber);
    cli.add_option("--screenshot", shot, "Where the last frame goes");
    cli.add_flag("--overlay", options.overlay, "Show the F3 overlay");
    std::string mode;
    cli.add_option("--game", mode, "Measure the real game in this mode instead of the bench city")
        ->check(CLI::IsMember({"free", "traffic", "checkpoint"}));
    cli.add_option_function<std::string>("--size", [&](const std::string& s) {
        if (auto size = window::parseSize(s)) options.size = *size;
    });
    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return cli.exit(e);
    }
    options.screenshot = shot;
    options.screenshotAt = seconds;

    GameOptions game;
    if (mode.empty()) game.contentRoot = DRIVESIM_BENCH_CONTENT_DIR;  // else the game's own content
    const auto data = std::filesystem::temp_directory_path() / ("drivesim-bench-render-" + std::to_string(::getpid()));
    game.dataDir = data;
    window::WindowHooks hooks;
    if (mode.empty()) {
        hooks.beforeStart = [](Game& g) {
            engine::registerRenderComponents(g.engine().registry());
            g.engine().registry().add<BenchCity>("BenchCity");
        };
    } else {
        const auto gameMode = mode == "free"      ? Manager_ScenarioLoader::GameMode::Free
                              : mode == "traffic" ? Manager_ScenarioLoader::GameMode::Traffic
                                                  : Manager_ScenarioLoader::GameMode::Checkpoint;
        hooks.beforeStart = [gameMode](Game& g) { startGameModeWhenMenuLoads(g.engine(), gameMode); };
    }
    CpuMeter cpu;
    hooks.afterFrame = [&cpu](Game&) { cpu.afterFrame(); };
    double load[1] = {0.0};
    const double loadBefore = getloadavg(load, 1) == 1 ? load[0] : -1.0;
    const int status = window::runWindow(options, game, hooks);
    cpu.print(loadBefore);
    std::filesystem::remove_all(data);
    return status;
}
