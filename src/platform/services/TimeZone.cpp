/*
 * Answers what the local offset from UTC is, either from the C library or from an option's text.
 * timeZoneOf picks the service to ask, while parseTimeZone reads the text from left to right, with
 * `at` marking how far it has come.
 */
#include "platform/services/TimeZone.h"

#include <ctime>

#include "platform/engine/Engine.h"

namespace services {

TimeZoneNow SystemTimeZone::now() const {
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    if (!localtime_r(&t, &local)) return {};
    // tm_gmtoff is in seconds east of UTC: 19800 / 3600 gives 5.5. A negative tm_isdst means
    // unknown and reads as no daylight saving.
    return {static_cast<double>(local.tm_gmtoff) / 3600.0, local.tm_isdst > 0};
}

const TimeZoneService& timeZoneOf(const engine::Engine& engine) {
    // Static, so the returned reference outlives the call.
    static const SystemTimeZone system;
    if (const TimeZoneService* provided = engine.service<TimeZoneService>()) return *provided;
    return system;
}

namespace {

/// One or two decimal digits at `at`; advances it.
std::optional<int> digits(std::string_view text, std::size_t& at) {
    int value = 0;
    std::size_t n = 0;
    // Stops after two digits and leaves the rest to the caller: "123" gives 12, and parseTimeZone
    // then refuses the "3".
    while (at < text.size() && n < 2 && text[at] >= '0' && text[at] <= '9') {
        value = value * 10 + (text[at] - '0');
        ++at;
        ++n;
    }
    if (n == 0) return std::nullopt;
    return value;
}

std::optional<TimeZoneNow> refuse(std::string* error, std::string text) {
    if (error) *error = std::move(text);
    return std::nullopt;
}

}  // namespace

std::optional<TimeZoneNow> parseTimeZone(std::string_view text, std::string* error) {
    constexpr std::size_t kMaxBytes = 32;
    const char* expected = "expected an offset from UTC such as +1, -1, 0, +3:30 or +5:30, then optionally ,dst";
    if (text.empty() || text.size() > kMaxBytes) return refuse(error, expected);
    std::size_t at = 0;
    int sign = 1;
    if (text[at] == '+' || text[at] == '-') {
        sign = text[at] == '-' ? -1 : 1;
        ++at;
    }
    auto hours = digits(text, at);
    if (!hours) return refuse(error, expected);
    int minutes = 0;
    if (at < text.size() && text[at] == ':') {
        ++at;
        const std::size_t start = at;
        auto m = digits(text, at);
        // The distance moved tells "5" from "05", which have the same value: "+3:5" is refused,
        // "+3:05" accepted.
        if (!m || at - start != 2 || *m > 59) return refuse(error, "the minutes of an offset are 00 to 59");
        minutes = *m;
    }
    bool dst = false;
    if (at < text.size()) {
        if (text.substr(at) != ",dst") return refuse(error, expected);
        dst = true;
    }
    // Compared in minutes and without the sign, so both directions share the limit: 14:00 is 840
    // and passes, 14:01 is 841 and fails.
    if (*hours * 60 + minutes > 14 * 60) return refuse(error, "an offset from UTC is at most 14 hours either way");
    // The sign applies to the whole sum: "-9:30" gives -(9 + 0.5) = -9.5. Kept apart from the
    // hours, it also survives in "-0:30", which gives -0.5.
    return TimeZoneNow{sign * (*hours + minutes / 60.0), dst};
}

}  // namespace services
