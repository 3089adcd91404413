#include "Game.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>

#include "DueNotifications.h"
#include "GameAds.h"
#include "GameShell.h"

#include "ads/AdsComponents.h"
#include "core/CoreComponents.h"
#include "drive/DriveComponents.h"
#include "menus/MenuComponents.h"
#include "modes/ModesComponents.h"
#include "notify/NotifyComponents.h"
#include "publisher/DepotComponents.h"
#include "publisher/DepotSettings.h"
#include "publisher/Encryptation.h"
#include "publisher/MyADManager.h"
#include "publisher/PublisherComponents.h"
#include "remote/Config_CrossPromotion.h"
#include "remote/RemoteComponents.h"
#include "platform/physics/PhysicsComponents.h"
#include "platform/traffic/TrafficComponents.h"
#include "platform/traffic/TrafficManager.h"
#include "platform/vehicle/VehicleComponents.h"
#include "platform/engine/AudioComponents.h"
#include "platform/engine/Log.h"
#include "platform/engine/RenderComponents.h"
#include "platform/services/AdvertisingId.h"
#include "platform/services/DesktopLocalNotifications.h"
#include "platform/services/ImageFetch.h"
#include "platform/services/MainThreadQueue.h"
#include "platform/services/ObjectStorage.h"
#include "platform/services/ServiceComponents.h"
#include "platform/services/Stores.h"
#include "platform/services/WallClockService.h"
#include "platform/ui/Localization.h"
#include "platform/ui/UiComponents.h"
#include "scenario/GameSeed.h"
#include "scenario/MultigameResources.h"
#include "scenario/ScenarioComponents.h"
#include "vehicle/VehicleComponents.h"
#include "workshop/WorkshopComponents.h"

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
    registerModesComponents(registry);
    registerMenuComponents(registry);
    registerModesComponents(registry);
    registerWorkshopComponents(registry);
    registerNotifyComponents(registry);
    registerAdsComponents(registry);
    registerPublisherComponents(registry);
    registerDepotComponents(registry);
    services::registerServiceComponents(registry);
    registerRemoteComponents(registry);
    registerModesComponents(registry);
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

namespace {

/// The pending local notifications of the data directory (the stores hold its lock), provided as
/// the engine's LocalNotificationService, written like the stores, and shown as toasts when due.
void provideLocalNotifications(engine::Engine& e, const GameOptions& options) {
    services::WallClock clock = options.wallClock;
    if (!clock && options.simulatedWallClock) {
        // The wall clock at the start, moved on by the run's simulated real time.
        clock = [&e, start = options.wallClockStart.value_or(std::chrono::system_clock::now())] {
            return start + std::chrono::duration_cast<std::chrono::system_clock::duration>(
                               std::chrono::duration<double>(e.time().realTime));
        };
    }
    if (clock) e.provide(std::make_shared<services::WallClockService>(services::WallClockService{clock}));
    auto opened = services::DesktopLocalNotifications::open(e.application().dataDirectory(), clock);
    std::shared_ptr<services::DesktopLocalNotifications> notifications;
    if (opened) {
        notifications = std::move(*opened);
    } else {
        engine::logError(opened.error().message + " Notifications are kept in memory only in this run.");
        notifications = std::make_shared<services::DesktopLocalNotifications>(clock);
    }
    e.addEndOfFrameHook([raw = notifications.get()] { raw->handOver(); });
    e.addPauseHook([raw = notifications.get()](bool paused) {
        if (paused) (void)raw->flush();  // a failed write is logged by the writer
    });
    // Provided after the stores, so released before them: written while the directory is locked.
    e.provide<services::LocalNotificationService>(notifications);
    showDueNotificationsAsToasts(e);
}

/// The build's salt and password for its encrypted scene values, from the content's variants
/// file: the salt goes to Encryptation, the settings to the engine (TruckInfo takes the password).
/// A content folder without the file has none; a damaged file is logged.
void provideDepotSettings(engine::Engine& e) {
    auto settings = DepotSettings::Load(e.contentRoot() / MultigameResources::kVariantTextsFile);
    if (!settings) {
        if (settings.error().code != ENOENT) engine::logError(settings.error().message);
        return;
    }
    if (settings->salt) (void)Encryptation::UseSalt(*settings->salt);  // 8 bytes: checked by Load
    e.provide(std::make_shared<DepotSettings>(std::move(*settings)));
}

/// What workers hand to the main thread runs at the end of each frame; the desktop's advertising
/// identifier is read (or made) in the data directory on a worker.
std::shared_ptr<services::MainThreadQueue> provideAdvertisingId(engine::Engine& e, const std::filesystem::path& dataDirectory) {
    auto mainThread = std::make_shared<services::MainThreadQueue>();
    e.addEndOfFrameHook([raw = mainThread.get()] { raw->drain(); });
    e.provide(mainThread);
    e.provide<services::AdvertisingIdService>(std::make_shared<services::InstallAdvertisingId>(dataDirectory, mainThread));
    return mainThread;
}

/// The remote configuration's object store (on a worker; results through the main-thread queue)
/// and the variant's promotion table settings. Plain http is allowed only in development builds.
void provideRemoteConfiguration(engine::Engine& e, const GameOptions& options, std::shared_ptr<services::MainThreadQueue> mainThread) {
    services::ObjectStorageSettings settings;
    settings.storageEndpoint = options.remoteEndpoint;
    settings.identityEndpoint = options.identityEndpoint;
    settings.limits.allowedSchemes = options.developmentBuild ? std::vector<std::string>{"https", "http"}
                                                              : std::vector<std::string>{"https"};
    e.provide<services::ObjectStorage>(
        std::make_shared<services::CloudObjectStorage>(std::move(settings), std::move(mainThread)));
    auto promotion = CrossPromotionSettings::Load(e.contentRoot() / MultigameResources::kVariantTextsFile);
    if (!promotion) {
        if (promotion.error().code != ENOENT) engine::logError(promotion.error().message);
        return;
    }
    e.provide(std::make_shared<CrossPromotionSettings>(std::move(*promotion)));
}

/// Pictures fetched by address (the native-ad cards' images), on a worker, handed over through
/// the main-thread queue; file: addresses only inside the content folder.
void provideImageFetch(engine::Engine& e, std::shared_ptr<services::MainThreadQueue> mainThread) {
    services::ImageFetchSettings settings;
    settings.contentRoot = e.contentRoot();
    e.provide(std::make_shared<services::ImageFetch>(std::move(settings), std::move(mainThread)));
}

}  // namespace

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

    provideLocalNotifications(e, options);

    auto localization = std::make_shared<ui::Localization>();
    constexpr std::string_view languages[] = {"English", "Spanish", "Portuguese"};
    for (const engine::Error& error : localization->load(e.contentRoot() / "localisation", languages)) {
        engine::logError(error.message);
    }
    e.provide(localization);

    auto shell = parseShellChoice(options.shell);
    if (!shell) return engine::makeError("the native shell: " + shell.error().message);
    installNativeShell(e, *shell);

    provideDepotSettings(e);
    auto mainThread = provideAdvertisingId(e, stores->dataDirectory());
    provideImageFetch(e, mainThread);
    provideRemoteConfiguration(e, options, std::move(mainThread));
    installAdNetworks(e, options.ads);
    if (options.timeZone) e.provide<services::TimeZoneService>(std::make_shared<services::FixedTimeZone>(*options.timeZone));
    MyADManager::SeedDraws(options.drawSeed);
    if (options.seed) e.provide(std::make_shared<GameSeed>(GameSeed{*options.seed}));
    if (options.trafficCars) e.provide(std::make_shared<traffic::TrafficCarCountOverride>(traffic::TrafficCarCountOverride{*options.trafficCars}));
    return game;
}

Game::~Game() {
    if (engine_) engine_->shutdown();
}

bool Game::start() { return engine_->scenes().loadScene(0, engine::LoadMode::Single); }
