#pragma once
// The remote configuration file's constants, the bucket of the running variant and the two
// stored values: the refresh period in hours and the date of the last received file.
//
// Dates are kept in the platform's two-field encoding, a signed 64-bit number written as decimal
// text: bits 0–61 count 100-nanosecond ticks since 0001-01-01 00:00:00, bits 62–63 hold the kind
// of the date (1 = UTC, the only kind written). The default "0" is 0001-01-01, so the first start
// after installation always refreshes.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/services/ProtectedString.h"

namespace services {
class KeyValueStore;
}

class Config_RemoteConfiguration : public engine::Component {
public:
    static constexpr const char* CONFIGURATION_PREFIX = "REMOTECONFIG";
    static constexpr const char* KEY_REFRESH_PERIOD = "rp";
    static constexpr const char* KEY_ADS_OFFSET_TIME = "adsTime";
    static constexpr const char* KEY_LAST_REFRESH_DATE = "lastRefresh";
    static constexpr const char* KEY_PROMO_MENU = "promoMenu";
    static constexpr const char* KEY_PROMO_PAUSE = "promoPause";
    static constexpr const char* CONFIG_FILENAME = "gameconfig";
    static constexpr const char* CONFIG_FILENAME_SUFFIX = "";
    static constexpr const char* CONFIG_FILENAME_DEBUG_SUFFIX = "_DEV";
    static constexpr const char* CONFIG_FILENAME_EXTENSION = ".json";
    static constexpr int REFRESH_PERIOD_DEFAULT = 48;     ///< hours
    static constexpr int REFRESH_PERIOD_MAX_VALUE = 720;  ///< hours (30 days)
    static constexpr int FALLBACK_PROMOS = -1;
    static constexpr int FALLBACK_MOREGAMES_1 = 0;
    static inline const std::vector<int> FALLBACK_MOREGAMES_2{0};
    static constexpr const char* FALLBACK_LATEST_VERSION = "0.0";

    /// "REMOTECONFIG_rp" and "REMOTECONFIG_lastRefresh".
    static std::string storedKey(const char* suffix) { return std::string(CONFIGURATION_PREFIX) + "_" + suffix; }

    /// The storage bucket of the running variant; set in the scene, obfuscated in memory.
    services::ProtectedString BUCKET_NAME;

    /// Hours; 48 when never stored.
    int refreshPeriod() const;
    void setRefreshPeriod(int hours);
    /// UTC ticks of the last received file; 0 (0001-01-01) when never stored or unreadable.
    std::int64_t lastRefresh() const;
    void setLastRefresh(std::int64_t utcTicks);

    // ---- the date encoding ----
    static constexpr std::int64_t kTicksPerSecond = 10'000'000;
    /// Ticks from 0001-01-01 to 1970-01-01.
    static constexpr std::int64_t kUnixEpochTicks = 621'355'968'000'000'000;
    static constexpr std::int64_t kTicksMask = (std::int64_t{1} << 62) - 1;
    static constexpr std::int64_t kKindUtc = std::int64_t{1} << 62;
    /// The stored number for UTC ticks, and the ticks of a stored number (its kind dropped).
    static std::int64_t encodeDate(std::int64_t utcTicks) { return (utcTicks & kTicksMask) | kKindUtc; }
    static std::int64_t decodeDate(std::int64_t stored) { return stored & kTicksMask; }
    static std::int64_t ticksOf(std::chrono::system_clock::time_point time);
    /// "2026-12-26T04:24:19Z" (whole seconds, UTC); "0001-01-01T00:00:00Z" for 0.
    static std::string iso8601(std::int64_t utcTicks);

    static void describe(engine::ComponentType<Config_RemoteConfiguration>& type);

private:
    services::KeyValueStore* store() const;
};
