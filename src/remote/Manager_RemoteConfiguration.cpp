/*
 * Fetches a JSON file from object storage when the last refresh is longer ago than the stored
 * period, and applies a refresh period and two promotion ids from it. onStart decides,
 * RequestConfigurationFile starts the read and then applies the fallback, and
 * OnConfigurationFileReceived later overwrites that with the file's values. One retry follows if
 * no file was received by the end of the wait. Failures before the read throw and are caught in
 * RequestConfigurationFile; a failed read is recorded in lastFailure.
 */
#include "remote/Manager_RemoteConfiguration.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <stdexcept>
#include <exception>
#include <optional>

#include <nlohmann/json.hpp>

#include "platform/engine/Engine.h"
#include "platform/engine/JsonFile.h"
#include "platform/services/WallClockService.h"
#include "platform/engine/Log.h"
#include "platform/services/ObjectStorage.h"
#include "publisher/DepotInfo.h"
#include "remote/Manager_CrossPromotion.h"

namespace {

constexpr const char* kLoadError = "Error al cargar archivo de configuración remoto. Cargando configuración por defecto";

// Writes the shortest digits that read back as the same double: 1.5 is logged as 1.5, not
// 1.500000.
std::string hoursText(double hours) {
    char buffer[32];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, hours);
    return error == std::errc() ? std::string(buffer, end) : std::to_string(hours);
}

/// The key's value as a 64-bit integer with its low 32 bits taken, or why it is not one. A number
/// with a fraction point is a floating-point value and does not count.
std::optional<int> integerAt(const nlohmann::json* file, const char* key, std::string& reason) {
    if (!file) {
        reason = "the remote file holds no JSON object";
        return std::nullopt;
    }
    const auto it = file->find(key);
    if (it == file->end()) {
        reason = std::string("the key \"") + key + "\" is missing";
        return std::nullopt;
    }
    std::int64_t value = 0;
    // Must come before the signed test: is_number_integer is also true for unsigned values, and a
    // number above INT64_MAX would then be read as a negative one.
    if (it->is_number_unsigned()) {
        const std::uint64_t u = it->get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(INT64_MAX)) {
            reason = std::string("\"") + key + "\" is past the 64-bit integer range";
            return std::nullopt;
        }
        value = static_cast<std::int64_t>(u);
    } else if (it->is_number_integer()) {
        value = it->get<std::int64_t>();
    } else {
        // Also reached by whole numbers too large for 64 bits, which the parser keeps as floating
        // point.
        reason = std::string("\"") + key + "\" is not an integer (" + std::string(it->type_name()) + ")";
        return std::nullopt;
    }
    // 4294967301, which is 2^32 + 5, gives 5, and 2147483648 gives -2147483648.
    return static_cast<int>(static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(value))));
}

}  // namespace

std::int64_t Manager_RemoteConfiguration::nowTicks() const {
    // A clock set on the component wins over both the run's and the system's.
    if (clock) return Config_RemoteConfiguration::ticksOf(clock());
    // The run's own clock when it keeps one (a headless run, a replay), else the system's.
    const services::WallClockService* wall = engine().service<services::WallClockService>();
    return Config_RemoteConfiguration::ticksOf(wall && wall->now ? wall->now() : std::chrono::system_clock::now());
}

// A difference of 5400 seconds gives 1.5. Without a configuration the count starts at tick 0. A
// stored time ahead of the clock gives a negative figure, which does not exceed a period of 0 or
// more, so no refresh is due then.
double Manager_RemoteConfiguration::elapsedHours() {
    Config_RemoteConfiguration* config = configuration();
    const std::int64_t last = config ? config->lastRefresh() : 0;
    return static_cast<double>(nowTicks() - last) / (3600.0 * Config_RemoteConfiguration::kTicksPerSecond);
}

// The suffix depends on the kind of build, so development builds can read an object of their own
// from the same bucket.
std::string Manager_RemoteConfiguration::ObjectName() const {
    return std::string(Config_RemoteConfiguration::CONFIG_FILENAME) +
           (engine().application().isDevelopmentBuild() ? Config_RemoteConfiguration::CONFIG_FILENAME_DEBUG_SUFFIX
                                                         : Config_RemoteConfiguration::CONFIG_FILENAME_SUFFIX) +
           Config_RemoteConfiguration::CONFIG_FILENAME_EXTENSION;
}

void Manager_RemoteConfiguration::onStart() {
    // The steady clock serves the later duration because it does not jump when the system time is
    // set.
    startedAt_ = std::chrono::steady_clock::now();
    // Both flags are cleared before a request, since WaitAndCheckOneMoreTime reads this one and
    // RequestConfigurationFile the next.
    configurationReceivedSucessful = false;
    secondAttempt = false;
    services::ObjectStorage* storage = engine().service<services::ObjectStorage>();
    if (!storage || !storage->configured()) {
        // No store in this build or run: nothing to fetch, so no request, no retry and no wait;
        // a due refresh leaves the fallback in force, as an unreachable store would.
        Config_RemoteConfiguration* config = configuration();
        if (config && elapsedHours() > config->refreshPeriod()) {
            engine::logInfo("RemoteConfiguration: no remote store is configured; the fallback values apply");
            LoadFallbackConfiguration();
        }
        return;
    }
    if (IsTimeToRefresh()) RequestConfigurationFile();
}

// The period must be exceeded, not just reached: with a period of 12, 12.0 hours are not due and
// 12.1 are. The line is logged whether or not a refresh is due.
bool Manager_RemoteConfiguration::IsTimeToRefresh() {
    Config_RemoteConfiguration* config = configuration();
    const int period = config ? config->refreshPeriod() : Config_RemoteConfiguration::REFRESH_PERIOD_DEFAULT;
    const double elapsed = elapsedHours();
    engine::logWarning("RemoteConfiguration. Hora local. Tenian que pasar como minimo " + std::to_string(period) +
                       " horas y han pasado " + hoursText(elapsed) + " horas.");
    return elapsed > period;
}

namespace {
/// Adds the wall time of its scope to a total: what the manager's work costs the frame.
class MainThreadTime {
public:
    // Keeps a reference to the total and adds to it on destruction, so the total must outlive the
    // object.
    explicit MainThreadTime(double& totalMs) : totalMs_(totalMs), start_(std::chrono::steady_clock::now()) {}
    ~MainThreadTime() { totalMs_ += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start_).count(); }
    // A copy would add the same stretch of time twice.
    MainThreadTime(const MainThreadTime&) = delete;
    MainThreadTime& operator=(const MainThreadTime&) = delete;

private:
    double& totalMs_;
    std::chrono::steady_clock::time_point start_;
};
}  // namespace

// Counts as a request even when it fails before the read. Missing parts are turned into exceptions
// so that they share one log path and skip the retry, which is started only after LoadJson
// returns. The fallback is applied on both paths.
void Manager_RemoteConfiguration::RequestConfigurationFile() {
    MainThreadTime timed(mainThreadMs);
    ++requestsMade;
    try {
        DepotInfo* depot = entity().getComponentInChildren<DepotInfo>(true);
        if (!depot) throw std::runtime_error("there is no DepotInfo on the manager's object or its children");
        auto id = depot->Decrypt();
        if (!id) throw std::runtime_error(id.error().message);
        const std::string objectName = ObjectName();
        Config_RemoteConfiguration* config = configuration();
        if (!config) throw std::runtime_error("there is no Config_RemoteConfiguration on the manager's object");
        const std::string bucket = config->BUCKET_NAME.get();
        if (bucket.empty()) throw std::runtime_error("the bucket name is empty");
        // The bare this is valid because LoadJson runs the callback only after its own Ref has
        // shown that the manager is still there.
        LoadJson(*id, bucket, objectName, [this](const std::string& text) { return OnConfigurationFileReceived(text); });
        // secondAttempt is already true when the retry comes through here, so the retry does not
        // schedule another one.
        if (!secondAttempt) startTask(WaitAndCheckOneMoreTime());
    } catch (const std::exception& e) {
        engine::logError(kLoadError);
        engine::logError(e.what());
    }
    // Puts known values in force until the answer arrives. The order relies on the answer coming
    // after LoadJson returns; one delivered inside it would be overwritten here.
    LoadFallbackConfiguration();
}

// Throws when there is no store, so the call belongs inside the caller's try block. The outcome of
// the read comes through the handler. No response and a response without content both end there:
// they set lastFailure and leave the received flag and the refresh time as they were, which lets a
// pending retry go ahead.
void Manager_RemoteConfiguration::LoadJson(const std::string& id, const std::string& bucket, const std::string& file,
                                           std::function<std::string(const std::string&)> callback) {
    services::ObjectStorage* storage = engine().service<services::ObjectStorage>();
    if (!storage) throw std::runtime_error("there is no object store");
    storage->read({id, bucket, file},
                  [self = engine::Ref<Manager_RemoteConfiguration>(this), callback = std::move(callback)](
                      const services::ObjectReadResult& result) {
                      Manager_RemoteConfiguration* manager = self.get();
                      if (!manager) return;  // the answer came after the manager went
                      // Placed after the null test because it refers to a member of the manager.
                      // Its scope also takes in the parsing done by the callback.
                      MainThreadTime timed(manager->mainThreadMs);
                      if (!result.hasResponse) {
                          // Nothing is applied; the retry covers it.
                          manager->lastFailure = result.error;
                          engine::logWarning("RemoteConfiguration: the remote file was not read: " + result.error);
                          return;
                      }
                      if (!result.content) {
                          manager->lastFailure = "the response has no content stream";
                          engine::logError("NullReferenceException: the remote configuration's response has no content stream");
                          return;
                      }
                      manager->lastFailure.clear();
                      (void)callback(*result.content);
                  });
}

// Applies the file and stamps the refresh time, also when an exception sent it to the fallback. A
// text that is too large, too deep or not an object does not throw: file stays null, the parsers
// log the failure and use their defaults, and the answer still counts as received, so no retry
// follows. The text is returned unchanged.
std::string Manager_RemoteConfiguration::OnConfigurationFileReceived(const std::string& text) {
    try {
        nlohmann::json parsed;
        // Points into parsed once set, so it must not be kept beyond this block.
        const nlohmann::json* file = nullptr;
        if (text.size() > kMaxFileBytes) {
            engine::logWarning("RemoteConfiguration: the remote file is over " + std::to_string(kMaxFileBytes) + " bytes; read as no object");
        } else if (engine::jsonNestingDepth(text, kMaxFileDepth) > kMaxFileDepth) {
            engine::logWarning("RemoteConfiguration: the remote file nests too deep; read as no object");
        } else {
            parsed = nlohmann::json::parse(text, nullptr, false);
            if (parsed.is_object()) file = &parsed;
        }
        const int period = ParseRefreshPeriod(file);
        if (Config_RemoteConfiguration* config = configuration()) config->setRefreshPeriod(period);
        ParsePromoMenuID(file);
        ParsePromoPauseID(file);
        ParseAdsOffsetTime(file);
        // Set after the parsers, so an exception in one of them leaves the flag false and a
        // pending retry still asks again.
        configurationReceivedSucessful = true;
        source = Source::Remote;
        engine::logInfo("Archivo de configuración remoto actualizado y cargado correctamente");
        // Measured from onStart, so it includes the retry wait when the second answer is the one
        // applied.
        startToAppliedMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - startedAt_).count();
    } catch (const std::exception& e) {
        LoadFallbackConfiguration();
        engine::logError(kLoadError);
        engine::logError(e.what());
    }
    // Stands outside the try block so that both outcomes start a new period.
    if (Config_RemoteConfiguration* config = configuration()) config->setLastRefresh(nowTicks());
    return text;
}

// Gives the file's period limited to the range from 0 to the maximum, so -3 becomes 0. The clamp
// comes last and therefore covers the default too.
int Manager_RemoteConfiguration::ParseRefreshPeriod(const nlohmann::json* file) {
    std::string reason;
    int period = Config_RemoteConfiguration::REFRESH_PERIOD_DEFAULT;
    if (const auto value = integerAt(file, Config_RemoteConfiguration::KEY_REFRESH_PERIOD, reason)) {
        period = *value;
    } else {
        engine::logError("Error al parsear el parametro Config_RemoteConfiguration.KEY_REFRESH_PERIOD");
        engine::logError(reason);
    }
    return std::clamp(period, 0, Config_RemoteConfiguration::REFRESH_PERIOD_MAX_VALUE);
}

// A missing or unusable key stores the fallback id and does not keep the old one. As the fallback
// was already applied when the request was made, a slot that held 7 and gets 7 again changes
// twice, away from 7 and back, and subscribers are called both times.
void Manager_RemoteConfiguration::ParsePromoMenuID(const nlohmann::json* file) {
    std::string reason;
    int id = Config_RemoteConfiguration::FALLBACK_PROMOS;
    if (const auto value = integerAt(file, Config_RemoteConfiguration::KEY_PROMO_MENU, reason)) {
        id = *value;
    } else {
        engine::logError("Error al parsear el parametro Config_RemoteConfiguration.KEY_PROMO");
        engine::logError(reason);
    }
    if (Manager_CrossPromotion* promotion = Manager_CrossPromotion::instance()) promotion->SetPromoMenuID(id);
}

// Takes the same steps as ParsePromoMenuID for the pause slot. Each key has its own reason and
// fallback, so a bad value in one leaves the other's result alone.
void Manager_RemoteConfiguration::ParsePromoPauseID(const nlohmann::json* file) {
    std::string reason;
    int id = Config_RemoteConfiguration::FALLBACK_PROMOS;
    if (const auto value = integerAt(file, Config_RemoteConfiguration::KEY_PROMO_PAUSE, reason)) {
        id = *value;
    } else {
        engine::logError("Error al parsear el parametro Config_RemoteConfiguration.KEY_PROMO");
        engine::logError(reason);
    }
    if (Manager_CrossPromotion* promotion = Manager_CrossPromotion::instance()) promotion->SetPromoPauseID(id);
}

void Manager_RemoteConfiguration::ParseAdsOffsetTime(const nlohmann::json* file) {
    // Only the key's presence is looked at: the value is not applied.
    if (file && file->contains(Config_RemoteConfiguration::KEY_ADS_OFFSET_TIME)) return;
    engine::logError("Error al parsear el parametro Config_RemoteConfiguration.FALLBACK_ADS_OFFSET_TIME");
    engine::logError(file ? "the key \"adsTime\" is missing" : "the remote file holds no JSON object");
}

// Resets the period and both slots but does not stamp the refresh time, so applying the fallback
// does not by itself count as a refresh.
void Manager_RemoteConfiguration::LoadFallbackConfiguration() {
    if (Config_RemoteConfiguration* config = configuration()) config->setRefreshPeriod(Config_RemoteConfiguration::REFRESH_PERIOD_DEFAULT);
    if (Manager_CrossPromotion* promotion = Manager_CrossPromotion::instance()) {
        promotion->SetPromoMenuID(Config_RemoteConfiguration::FALLBACK_PROMOS);
        promotion->SetPromoPauseID(Config_RemoteConfiguration::FALLBACK_PROMOS);
    }
    if (source != Source::Remote) source = Source::Fallback;
}

engine::FrameTask Manager_RemoteConfiguration::WaitAndCheckOneMoreTime() {
    co_await engine::waitSeconds(kRetryDelaySeconds);
    // Tested after the wait because the answer may have come during it.
    if (configurationReceivedSucessful) co_return;
    engine::logWarning("RemoteConfig. Segunda comprobacion");
    // Set before the request: RequestConfigurationFile starts this wait again while the flag is
    // false, so without it the attempts would go on for as long as no file came.
    secondAttempt = true;
    RequestConfigurationFile();
}
