#include "Game.h"

#include <cstdlib>

#include "core/CoreComponents.h"
#include "drive/DriveComponents.h"
#include "menus/MenuComponents.h"
#include "notify/NotifyComponents.h"
#include "platform/physics/PhysicsComponents.h"
#include "platform/traffic/TrafficComponents.h"
#include "platform/traffic/TrafficManager.h"
#include "platform/vehicle/VehicleComponents.h"
#include "platform/engine/AudioComponents.h"
#include "platform/engine/Log.h"
#include "platform/engine/RenderComponents.h"
#include "platform/services/Stores.h"
#include "platform/ui/Localization.h"
#include "platform/ui/UiComponents.h"
#include "scenario/ScenarioComponents.h"
#include "vehicle/VehicleComponents.h"

#ifndef DRIVESIM_CONTENT_DIR
#define DRIVESIM_CONTENT_DIR "content"
#endif

void registerGameComponents(engine::ComponentRegistry& registry) {
    engine::registerRenderComponents(registry);
    engine::registerAudioComponents(registry);
    physics::registerPhysicsComponents(registry);
    ui::registerUiComponents(registry);
    traffic::registerTrafficComponents(registry);
    vehicle::registerVehicleComponents(registry);
    registerCoreComponents(registry);
    registerScenarioComponents(registry);
    registerVehicleComponents(registry);
    registerDriveComponents(registry);
    registerMenuComponents(registry);
    registerNotifyComponents(registry);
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

engine::Result<std::unique_ptr<Game>> Game::create(GameOptions options) {
    services::StoresSettings storeSettings;
    if (options.dataDir) storeSettings.dataDirectory = *options.dataDir;
    auto opened = services::Stores::open(storeSettings);
    if (!opened) return engine::makeError(opened.error().message);
    std::shared_ptr<services::Stores> stores = std::move(*opened);

    std::unique_ptr<Game> game(new Game());
    engine::EngineOptions engineOptions;
    engineOptions.contentRoot = options.contentRoot.empty() ? defaultContentRoot() : options.contentRoot;
    engineOptions.deterministicLoads = options.deterministicLoads;
    game->engine_ = std::make_unique<engine::Engine>(engineOptions);
    engine::Engine& e = *game->engine_;
    registerGameComponents(e.registry());

    auto& app = e.application();
    app.setDevelopmentBuild(options.developmentBuild);
    app.setDataDirectory(stores->dataDirectory());
    // The frame never waits for the disk: changes go to the writer at the end of each frame, and
    // are waited for only when the application pauses (it may be killed in the background).
    e.addEndOfFrameHook([raw = stores.get()] { raw->handOver(); });
    e.addPauseHook([raw = stores.get()](bool paused) {
        if (paused) (void)raw->flush();  // a failed write is logged by the writer
    });
    e.provide(stores);

    auto localization = std::make_shared<ui::Localization>();
    constexpr std::string_view languages[] = {"English", "Spanish", "Portuguese"};
    for (const engine::Error& error : localization->load(e.contentRoot() / "localisation", languages)) {
        engine::logError(error.message);
    }
    e.provide(localization);
    if (options.trafficCars) e.provide(std::make_shared<traffic::TrafficCarCountOverride>(traffic::TrafficCarCountOverride{*options.trafficCars}));
    return game;
}

Game::~Game() {
    if (engine_) engine_->shutdown();
}

bool Game::start() { return engine_->scenes().loadScene(0, engine::LoadMode::Single); }
