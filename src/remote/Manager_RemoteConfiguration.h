#pragma once
// Fetches the remote configuration file ("gameconfig[_DEV].json" in the variant's bucket) at
// most once per refresh period, when the manager starts, and applies what it holds: the refresh
// period and the two promotion slots. Every request applies the fallback at once (48 hours, no
// promotions); the file's values replace it when the file arrives, on the main thread. A request
// that brings nothing is tried once more after 60 seconds of game time.
//
// The identity-pool id comes from the DepotInfo on the manager's object or a child; the store is
// the engine's services::ObjectStorage. With no store configured the game makes no request: a
// due refresh applies the fallback at once, quietly (docs/remote.md).

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "core/Companion.h"
#include "core/Singleton.h"
#include "platform/services/LocalNotificationService.h"
#include "remote/Config_RemoteConfiguration.h"

class Manager_RemoteConfiguration : public Singleton<Manager_RemoteConfiguration> {
public:
    /// The largest remote file read, and its deepest nesting (the file is one flat object).
    static constexpr std::size_t kMaxFileBytes = 64 * 1024;
    static constexpr int kMaxFileDepth = 16;
    static constexpr double kRetryDelaySeconds = 60.0;

    Config_RemoteConfiguration* configuration() { return _configuration.get(*this); }

    bool configurationReceivedSucessful = false;
    bool secondAttempt = false;

    /// The wall clock for "now"; empty: the system clock. Tests set it.
    services::WallClock clock;

    // What the headless report shows.
    enum class Source { Stored, Fallback, Remote };
    Source source = Source::Stored;  ///< where the values in force came from in this run
    int requestsMade = 0;
    std::string lastFailure;         ///< why the last read brought nothing, empty otherwise
    /// Wall milliseconds from the manager's start to the remote file's values applied (steady
    /// clock), empty until a file is applied in this run: what a fetch costs the player.
    std::optional<double> startToAppliedMs;
    /// Wall milliseconds the requests and their answers took on the main thread in this run.
    double mainThreadMs = 0.0;

    void onStart() override;
    bool IsTimeToRefresh();
    void RequestConfigurationFile();
    void LoadJson(const std::string& id, const std::string& bucket, const std::string& file,
                  std::function<std::string(const std::string&)> callback);
    std::string OnConfigurationFileReceived(const std::string& text);
    void LoadFallbackConfiguration();
    /// The object name for this build: "gameconfig" + ("_DEV" in development builds) + ".json".
    std::string ObjectName() const;

private:
    int ParseRefreshPeriod(const nlohmann::json* file);
    void ParsePromoMenuID(const nlohmann::json* file);
    void ParsePromoPauseID(const nlohmann::json* file);
    void ParseAdsOffsetTime(const nlohmann::json* file);
    engine::FrameTask WaitAndCheckOneMoreTime();
    std::int64_t nowTicks() const;
    double elapsedHours();

    Companion<Config_RemoteConfiguration> _configuration;
    std::chrono::steady_clock::time_point startedAt_{};
};
