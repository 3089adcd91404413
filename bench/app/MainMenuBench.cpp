// From the main menu's traffic button to the game scene's announcement (OnGameSceneLoaded): the
// wall time and the frames a player waits, with frames paced at 60 per second and scenes loading
// in the background as the window does. The start-up and the menu are not timed.

#include <chrono>
#include <filesystem>
#include <thread>

#include <benchmark/benchmark.h>

#include "Game.h"
#include "menus/GUI_MainMenu.h"
#include "menus/GUI_MainMenuButtons.h"
#include "menus/Manager_MainMenu.h"
#include "scenario/Manager_ScenarioLoader.h"

namespace {

constexpr double kDt = 1.0 / 60.0;

/// One frame, lasting at least kDt of wall time (the window's vsync).
void pacedFrame(engine::Engine& engine) {
    const auto start = std::chrono::steady_clock::now();
    engine.frame(kDt);
    std::this_thread::sleep_until(start + std::chrono::duration<double>(kDt));
}

/// The menu's button with this value, shown or not; null before the menu's screen is there.
GUI_MainMenuButtons* menuButton(MainMenuButton value) {
    Manager_MainMenu* manager = Manager_MainMenu::instance();
    GUI_MainMenu* screen = manager ? manager->guiMainMenu.get() : nullptr;
    if (!screen) return nullptr;
    for (GUI_MainMenuButtons* button : screen->entity().getComponentsInChildren<GUI_MainMenuButtons>(true)) {
        if (button->mainMenuButton == value) return button;
    }
    return nullptr;
}

void BM_MenuTrafficButtonToGameSceneLoaded(benchmark::State& state) {
    double totalFrames = 0;
    for (auto _ : state) {
        GameOptions options;
        options.contentRoot = DRIVESIM_CONTENT_DIR;
        options.dataDir = std::filesystem::temp_directory_path() / "drivesim-bench-menu";
        options.timeZone = services::TimeZoneNow{5.5, false};
        auto game = Game::create(options);
        if (!game) {
            state.SkipWithError(game.error().message.c_str());
            return;
        }
        engine::Engine& e = (*game)->engine();
        (*game)->start();
        GUI_MainMenuButtons* drive = nullptr;
        for (int i = 0; i < 600 && !drive; ++i) {
            pacedFrame(e);
            drive = menuButton(MainMenuButton::DRIVE);
        }
        for (int i = 0; i < 10; ++i) pacedFrame(e);  // the menu settles (its first frames start it)
        if (!drive || !drive->guiMainMenu) {
            state.SkipWithError("the menu's drive button never came");
            return;
        }
        drive->OnClick();  // the game-mode panel, as the player opens it
        for (int i = 0; i < 10; ++i) pacedFrame(e);
        GUI_MainMenuButtons* button = menuButton(MainMenuButton::TRAFFIC_MODE);
        if (!button || !button->guiMainMenu) {
            state.SkipWithError("the menu's traffic button never started");
            return;
        }
        bool loaded = false;
        Manager_ScenarioLoader::instance()->OnGameSceneLoaded.subscribe([&loaded] { loaded = true; });
        const auto start = std::chrono::steady_clock::now();
        button->OnClick();
        int frames = 0;
        while (!loaded && frames < 3000) {
            pacedFrame(e);
            ++frames;
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!loaded) {
            state.SkipWithError("the game scene was never announced");
            return;
        }
        state.SetIterationTime(seconds);
        totalFrames += frames;
    }
    state.counters["frames"] = benchmark::Counter(totalFrames, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_MenuTrafficButtonToGameSceneLoaded)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
