#pragma once
// Boots the game on an engine: opens the stores of the data directory, loads the localisation,
// registers every component type, and loads the start-up scene.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/engine/Engine.h"
#include "platform/engine/Result.h"
#include "platform/services/LocalNotificationService.h"
#include "platform/services/ads/AdNetworks.h"
#include "platform/services/TimeZone.h"

struct GameOptions {
    std::filesystem::path contentRoot;            ///< empty: the default content folder
    std::optional<std::filesystem::path> dataDir; ///< empty: the XDG data directory
    /// `--development`: shorter waits for developers (the weekly reminder is due in a minute).
    bool developmentBuild = false;
    /// The wall clock of the local notifications' due times; empty: the system clock (or the
    /// simulated one below).
    services::WallClock wallClock;
    /// The wall clock at the start plus the engine's real time, which headless runs simulate:
    /// a notification due in a minute falls due after a minute of the run.
    bool simulatedWallClock = false;
    /// Where the simulated wall clock starts; empty: the system clock at the start (a replay
    /// starts it where its recording did).
    std::optional<std::chrono::system_clock::time_point> wallClockStart;
    /// `--seed N`: mixed into the traffic's seed (scenario/GameSeed.h); empty: the content's seeds.
    std::optional<std::uint32_t> seed;
    /// Where the ad draws (MyADManager::ShowAdByRandom) start.
    std::uint32_t drawSeed = 0;
    bool deterministicLoads = false;  ///< see engine::EngineOptions
    std::string shell = "embedded";   ///< the native shell: embedded, none or exec:COMMAND (GameShell.h)
    std::optional<int> trafficCars;   ///< overrides the traffic manager's car count (0…200)
    std::optional<services::AdFill> ads;  ///< `--ads`: every simulated ad load's outcome (GameAds.h)
    /// `--timezone`: the device's time zone as the game sees it; empty: the system's.
    std::optional<services::TimeZoneNow> timeZone;
    /// The object store of the remote configuration (`--remote-endpoint`, path-style base URL)
    /// and its identity service (`--identity-endpoint`); both empty: no store, no request.
    std::string remoteEndpoint;
    std::string identityEndpoint;
};

class Game {
public:
    /// Fails, with a message for the player, when the data directory is in use by another
    /// drivesim or cannot be used.
    static engine::Result<std::unique_ptr<Game>> create(GameOptions options);
    /// Shuts the engine down; the stores write what is left before the directory is released.
    ~Game();
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    engine::Engine& engine() { return *engine_; }
    /// Requests the start-up scene (build index 0); it loads at the start of the first frame.
    bool start();

    /// The content folder to use when none is given: $DRIVESIM_CONTENT, the folder installed next
    /// to the executable, or the source tree's content folder.
    static std::filesystem::path defaultContentRoot();

private:
    Game() = default;
    std::unique_ptr<engine::Engine> engine_;
};

/// Registers every component type that scene files may name.
void registerGameComponents(engine::ComponentRegistry& registry);
