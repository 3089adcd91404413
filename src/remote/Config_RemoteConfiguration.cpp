/*
 * Keeps the refresh period and the last refresh date in the protected store and converts dates
 * between clock time, ticks and text. Each accessor asks store() anew; without a store the getters
 * return their defaults and the setters do nothing. A date is written through encodeDate as
 * decimal text and read back through decodeDate.
 */
#include "remote/Config_RemoteConfiguration.h"

#include <charconv>
#include <cstdio>

#include "core/RunStatics.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/services/Stores.h"

void Config_RemoteConfiguration::describe(engine::ComponentType<Config_RemoteConfiguration>& type) {
    // Registered through a setter because the member is a protected string, which takes its value
    // by set().
    type.property<std::string>("BUCKET_NAME", [](Config_RemoteConfiguration& c, const std::string& name) { c.BUCKET_NAME.set(name); });
}

services::KeyValueStore* Config_RemoteConfiguration::store() const {
    if (auto* stores = engine().service<services::Stores>()) return &stores->protectedPrefs();
    struct Warned {
        bool done = false;
    };
    // The flag belongs to the run, not to the component, so repeated accessor calls log the error
    // once.
    if (bool& done = runStatics<Warned>().done; !done) {
        done = true;
        engine::logError("The protected store is not open: the remote configuration's values are not kept");
    }
    return nullptr;
}

int Config_RemoteConfiguration::refreshPeriod() const {
    auto* s = store();
    return s ? s->getInt(storedKey(KEY_REFRESH_PERIOD), REFRESH_PERIOD_DEFAULT) : REFRESH_PERIOD_DEFAULT;
}

void Config_RemoteConfiguration::setRefreshPeriod(int hours) {
    if (auto* s = store()) s->setInt(storedKey(KEY_REFRESH_PERIOD), hours);
}

std::int64_t Config_RemoteConfiguration::lastRefresh() const {
    auto* s = store();
    if (!s) return 0;
    const std::string text = s->getText(storedKey(KEY_LAST_REFRESH_DATE), "0");
    std::int64_t stored = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), stored);
    // from_chars stops at the first non-digit, so "123abc" would pass as 123 without the end test.
    // Empty or overflowing text is caught by the error code.
    if (error != std::errc() || end != text.data() + text.size()) {
        // Unreadable: counts as never refreshed, so the next start fetches and rewrites it.
        engine::logWarning("RemoteConfiguration: the stored date of the last refresh is unreadable; a refresh is due");
        return 0;
    }
    return decodeDate(stored);
}

void Config_RemoteConfiguration::setLastRefresh(std::int64_t utcTicks) {
    if (auto* s = store()) s->setText(storedKey(KEY_LAST_REFRESH_DATE), std::to_string(encodeDate(utcTicks)));
}

std::int64_t Config_RemoteConfiguration::ticksOf(std::chrono::system_clock::time_point time) {
    // Converted to 100-nanosecond units before the offset is added: one second after 1970 gives
    // 621355968010000000.
    const auto since = std::chrono::duration_cast<std::chrono::duration<std::int64_t, std::ratio<1, kTicksPerSecond>>>(
        time.time_since_epoch());
    return kUnixEpochTicks + since.count();
}

std::string Config_RemoteConfiguration::iso8601(std::int64_t utcTicks) {
    // Civil date from a day count (days since 0001-01-01, proleptic Gregorian).
    std::int64_t seconds = utcTicks / kTicksPerSecond;
    std::int64_t days = seconds / 86400;
    const std::int64_t secondOfDay = seconds % 86400;
    // Shift to days since 1970-01-01 and use the well-known civil-from-days algorithm.
    days -= kUnixEpochTicks / kTicksPerSecond / 86400;
    // Moves day zero to 0000-03-01. With years starting in March the leap day comes last, which
    // keeps the month formula regular.
    days += 719468;
    // An era is 400 years, or 146097 days; the adjustment makes the division round down for
    // negative day counts.
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t doe = days - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    std::int64_t year = yoe + era * 400;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months counted from March, 0 to 11. For tick 0 the shifted day is 306, so mp is 10, the day
    // 1 and the month 10 - 9 = 1.
    const std::int64_t mp = (5 * doy + 2) / 153;
    const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
    const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
    // January and February belong to the March-based year before; for tick 0 this turns year 0
    // into 0001.
    if (month <= 2) ++year;
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%04lld-%02lld-%02lldT%02lld:%02lld:%02lldZ", static_cast<long long>(year),
                  static_cast<long long>(month), static_cast<long long>(day), static_cast<long long>(secondOfDay / 3600),
                  static_cast<long long>(secondOfDay / 60 % 60), static_cast<long long>(secondOfDay % 60));
    return buffer;
}
