#include "Game.h"

#include <cstdlib>
#include <unistd.h>

#include "core/CoreComponents.h"
#include "platform/engine/Log.h"
#include "scenario/ScenarioComponents.h"

#ifndef DRIVESIM_CONTENT_DIR
#define DRIVESIM_CONTENT_DIR "content"
#endif

void registerGameComponents(engine::ComponentRegistry& registry) {
    registerCoreComponents(registry);
    registerScenarioComponents(registry);
}

std::filesystem::path Game::defaultContentRoot() {
    if (const char* env = std::getenv("DRIVESIM_CONTENT"); env && *env) return env;
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        const auto installed = exe.parent_path().parent_path() / "share" / "drivesim" / "content";
        if (std::filesystem::exists(installed / "build.json", ec)) return installed;
    }
    return DRIVESIM_CONTENT_DIR;
}

Game::Game(GameOptions options) {
    engine::EngineOptions engineOptions;
    engineOptions.contentRoot = options.contentRoot.empty() ? defaultContentRoot() : options.contentRoot;
    engineOptions.deterministicLoads = options.deterministicLoads;
    engine_ = std::make_unique<engine::Engine>(engineOptions);
    registerGameComponents(engine_->registry());
    auto& app = engine_->application();
    app.setDevelopmentBuild(options.developmentBuild);
    if (options.dataDir) app.setDataDirectory(*options.dataDir);
}

Game::~Game() = default;

bool Game::start() { return engine_->scenes().loadScene(0, engine::LoadMode::Single); }
