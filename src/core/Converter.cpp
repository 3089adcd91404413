#include "core/Converter.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

constexpr float kAbsent = -1.0f;

float magnitudeOrAbsent(std::optional<float> value, float factor) {
    // The magnitude is taken after the multiplication.
    return value ? std::fabs(*value * factor) : kAbsent;
}

/// Nearest integer, an exact half going to the even neighbour. Computed by hand rather than
/// with nearbyint so that the result does not depend on the floating-point rounding mode.
float roundHalfToEven(float x) {
    const float lower = std::floor(x);
    const float fraction = x - lower;  // exact for every float
    if (fraction < 0.5f) return lower;
    if (fraction > 0.5f) return lower + 1.0f;
    return std::fmod(lower, 2.0f) == 0.0f ? lower : lower + 1.0f;
}

/// Fixed-point text with `decimals` digits after the point, correctly rounded from the float's
/// exact value (an exact tie, such as 0.125, goes to the even digit).
///
/// The decimal separator is a point. The text follows the runtime's number-format conventions,
/// and the game runs with the "C" locale; std::to_chars never consults the locale, so a library
/// that switches the process locale later cannot turn it into a comma.
void appendFixed(std::string& out, float value, int decimals) {
    char buffer[64];  // the largest float has 39 integer digits
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    out.append(buffer, result.ptr);
}

/// Integer part toward zero. NaN reads as 0; values beyond the 64-bit range saturate.
std::int64_t wholePart(float x) {
    constexpr float kLimit = 9223372036854775808.0f;  // 2^63, exact in single precision
    if (std::isnan(x)) return 0;
    if (x >= kLimit) return std::numeric_limits<std::int64_t>::max();
    if (x < -kLimit) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(x);
}

/// Decimal digits padded with zeros to `width`, the sign in front of the padding ("-05").
void appendPadded(std::string& out, std::int64_t value, int width) {
    char buffer[24];
    std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, magnitude);
    const auto digits = static_cast<int>(result.ptr - buffer);
    if (value < 0) out.push_back('-');
    if (digits < width) out.append(static_cast<std::size_t>(width - digits), '0');
    out.append(buffer, result.ptr);
}

std::string speedText(float converted, bool includeUnits, std::string_view unit) {
    std::string text;
    if (converted >= 0.0f) {
        appendFixed(text, roundHalfToEven(converted), 0);
    } else {
        text = Converter::EMPTY_SPEED;  // absent input (NaN lands here too)
    }
    if (includeUnits) {
        text.push_back(' ');
        text.append(unit);
    }
    return text;
}

std::string distanceText(float converted, bool includeUnits, bool includeDecimals, std::string_view unit) {
    std::string text;
    if (converted >= 0.0f) {
        if (includeDecimals) {
            appendFixed(text, converted, 2);
        } else {
            appendFixed(text, roundHalfToEven(converted), 0);
        }
    } else {
        text = Converter::EMPTY_SPEED;
    }
    if (includeUnits) {
        text.push_back(' ');
        text.append(unit);
    }
    return text;
}

bool isMiles(Converter::Units units) { return units == Converter::Units::MPH; }

}  // namespace

float Converter::MSToKMH(std::optional<float> metersPerSecond) {
    return magnitudeOrAbsent(metersPerSecond, METERS_PER_SECOND_TO_KMH);
}

float Converter::MSToMPH(std::optional<float> metersPerSecond) {
    return magnitudeOrAbsent(metersPerSecond, METERS_PER_SECOND_TO_MPH);
}

float Converter::MetersToKM(std::optional<float> meters) { return magnitudeOrAbsent(meters, METERS_TO_KM); }

float Converter::MetersToMI(std::optional<float> meters) { return magnitudeOrAbsent(meters, METERS_TO_MI); }

std::string Converter::MSToStringKMH(std::optional<float> metersPerSecond, bool includeUnits) {
    return speedText(MSToKMH(metersPerSecond), includeUnits, UNITS_KMH);
}

std::string Converter::MSToStringMPH(std::optional<float> metersPerSecond, bool includeUnits) {
    return speedText(MSToMPH(metersPerSecond), includeUnits, UNITS_MPH);
}

std::string Converter::MetersToStringKM(std::optional<float> meters, bool includeUnits, bool includeDecimals) {
    return distanceText(MetersToKM(meters), includeUnits, includeDecimals, UNITS_KM);
}

std::string Converter::MetersToStringMI(std::optional<float> meters, bool includeUnits, bool includeDecimals) {
    return distanceText(MetersToMI(meters), includeUnits, includeDecimals, UNITS_MI);
}

std::string Converter::MSToCurrentUnits(std::optional<float> metersPerSecond, bool includeUnits) {
    return MSToCurrentUnits(metersPerSecond, includeUnits, CurrentUnits());
}

std::string Converter::MSToCurrentUnits(std::optional<float> metersPerSecond, bool includeUnits, Units units) {
    return isMiles(units) ? MSToStringMPH(metersPerSecond, includeUnits) : MSToStringKMH(metersPerSecond, includeUnits);
}

std::string Converter::MetersToCurrentUnits(std::optional<float> meters, bool includeUnits, bool includeDecimals) {
    return MetersToCurrentUnits(meters, includeUnits, includeDecimals, CurrentUnits());
}

std::string Converter::MetersToCurrentUnits(std::optional<float> meters, bool includeUnits, bool includeDecimals,
                                            Units units) {
    return isMiles(units) ? MetersToStringMI(meters, includeUnits, includeDecimals)
                          : MetersToStringKM(meters, includeUnits, includeDecimals);
}

float Converter::CurrentUnitsToMetersPerSecond(float speed) { return CurrentUnitsToMetersPerSecond(speed, CurrentUnits()); }

float Converter::CurrentUnitsToMetersPerSecond(float speed, Units units) {
    return speed * (isMiles(units) ? MPH_TO_METERS_PER_SECOND : KMH_TO_METERS_PER_SECOND);
}

float Converter::CurrentUnitsToKMH(float speed) { return CurrentUnitsToKMH(speed, CurrentUnits()); }

float Converter::CurrentUnitsToKMH(float speed, Units units) { return isMiles(units) ? speed * MPH_TO_KMH : speed; }

std::string Converter::GetRaceTimeFromSeconds(std::optional<float> seconds, bool withMilis) {
    if (!seconds || !std::isfinite(*seconds)) return std::string(EMPTY_TIME);
    const float s = *seconds;
    const std::int64_t minutes = wholePart(s) / 60;
    std::string text;
    appendPadded(text, minutes, 1);
    text.append(RACE_TIME_SEPARATOR);
    const float rest = s - static_cast<float>(minutes * 60);
    const std::int64_t wholeRest = wholePart(rest);
    appendPadded(text, wholeRest, 2);
    if (withMilis) {
        text.append(RACE_TIME_SEPARATOR);
        appendPadded(text, wholePart((rest - static_cast<float>(wholeRest)) * 1000.0f), 3);
    }
    return text;
}

std::string Converter::SecondsToHhMmSs(float seconds) {
    std::string text;
    appendPadded(text, wholePart(seconds) / 3600, 1);
    text.append(" h ");
    text.append(SecondsToMmSs(std::fmod(seconds, 3600.0f)));
    return text;
}

std::string Converter::SecondsToMmSs(float seconds) {
    std::string text;
    appendPadded(text, wholePart(seconds) / 60, 2);
    text.push_back(':');
    appendPadded(text, wholePart(std::fmod(seconds, 60.0f)), 2);
    return text;
}

Converter::Units Converter::CurrentUnits() {
    // Without a settings manager (tests, tools, a scene started on its own) the texts use the
    // unit a fresh install has. Nothing is logged: the HUD calls this every frame, and the screens
    // that need the manager already report its absence themselves ("Modulo Player Settings no
    // encontrado").
    Manager_PlayerSettings* settings = Manager_PlayerSettings::instance();
    return settings ? settings->GetUnits() : Units::KMH;
}
