#pragma once
// The device's time zone as the game asks for it: the offset from UTC at the current local time
// and whether that local time is in daylight-saving time. `SystemTimeZone` asks the C library (the
// process's TZ); `FixedTimeZone` answers what it was given (the headless `--timezone` option,
// tests). Provided as an engine service; without one the system's applies. Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace engine {
class Engine;
}

namespace services {

/// The local time zone at one moment.
struct TimeZoneNow {
    double utcOffsetHours = 0.0;  ///< local time minus UTC, hours (+5.5 in India, -1 in the Azores)
    bool daylightSaving = false;  ///< the local time is in daylight-saving (summer) time
};

class TimeZoneService {
public:
    virtual ~TimeZoneService() = default;
    /// The zone's offset and daylight-saving state at the current local time.
    virtual TimeZoneNow now() const = 0;
};

/// The process's own time zone (localtime_r's offset and DST flag).
class SystemTimeZone final : public TimeZoneService {
public:
    TimeZoneNow now() const override;
};

/// Always the same answer.
class FixedTimeZone final : public TimeZoneService {
public:
    explicit FixedTimeZone(TimeZoneNow zone) : zone_(zone) {}
    TimeZoneNow now() const override { return zone_; }

private:
    TimeZoneNow zone_;
};

/// The engine's time-zone service, or the system's when none was provided.
const TimeZoneService& timeZoneOf(const engine::Engine& engine);

/// Reads a time-zone option: an offset "+1", "-1", "0", "+3:30", "+5:30", "-9:30" (hours, or
/// hours and minutes; -14:00 … +14:00, minutes 00 … 59), then optionally ",dst" for daylight-saving
/// time ("+3,dst"). Returns the error text for anything else (at most 32 bytes are read).
std::optional<TimeZoneNow> parseTimeZone(std::string_view text, std::string* error = nullptr);

}  // namespace services
