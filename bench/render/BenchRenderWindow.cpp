// Frames per second of the window front end on the generated city, with the camera driving down
// a street at 12 m/s. Prints the run's median frame time and 1 % low when it ends; writes the last
// frame to the --screenshot file.
//
//   xvfb-run -a -s "-screen 0 1920x1080x24" env LIBGL_ALWAYS_SOFTWARE=1 bench_render_window --seconds 20

#include <cstdio>
#include <filesystem>

#include <CLI/CLI.hpp>
#include <unistd.h>

#include "CityScene.h"
#include "Game.h"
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
    game.contentRoot = DRIVESIM_BENCH_CONTENT_DIR;
    const auto data = std::filesystem::temp_directory_path() / ("drivesim-bench-render-" + std::to_string(::getpid()));
    game.dataDir = data;
    window::WindowHooks hooks;
    hooks.beforeStart = [](Game& g) {
        engine::registerRenderComponents(g.engine().registry());
        g.engine().registry().add<BenchCity>("BenchCity");
    };
    const int status = window::runWindow(options, game, hooks);
    std::filesystem::remove_all(data);
    return status;
}
