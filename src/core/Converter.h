#pragma once
// Turns physics values (speeds in m/s, distances in metres, durations in seconds) into the
// numbers and short texts the HUD and menus show, in the speed unit the player chose.
//
// All arithmetic is single precision. Integer texts are the value rounded to the nearest integer,
// an exact half going to the even neighbour (2.5 -> "2", 3.5 -> "4"). Every "integer part" of a
// duration is taken toward zero. An absent input converts to -1, which the text forms show as
// EMPTY_SPEED; a negative speed or distance is shown as its magnitude (driving backwards shows a
// positive speed).
//
// The chosen unit is the settings manager's; `MPH` selects miles and any other value kilometres.
// Each unit-dependent operation also takes the unit explicitly, for callers that already hold it.

#include <optional>
#include <string>
#include <string_view>

#include "core/Manager_PlayerSettings.h"

class Converter {
public:
    using Units = Manager_PlayerSettings::Units;

    Converter() = delete;

    static constexpr std::string_view EMPTY_SPEED = "---";        ///< speed or distance of an absent input
    static constexpr std::string_view EMPTY_TIME = "-:--:---";    ///< race time of an absent input
    static constexpr std::string_view RACE_TIME_SEPARATOR = ":";
    static constexpr float METERS_PER_SECOND_TO_KMH = 3.6f;
    static constexpr float METERS_PER_SECOND_TO_MPH = 2.237f;     ///< 2.237, not 2.2369
    static constexpr float METERS_TO_KM = 0.001f;
    static constexpr float METERS_TO_MI = 0.0006213712f;
    /// Unit names; appended to a number after one blank ("36 KM/H").
    static constexpr std::string_view UNITS_KMH = "KM/H";
    static constexpr std::string_view UNITS_MPH = "MPH";
    static constexpr std::string_view UNITS_KM = "KM";
    static constexpr std::string_view UNITS_MI = "MI";

    /// |v * factor|, or -1 when the input is absent.
    static float MSToKMH(std::optional<float> metersPerSecond);
    static float MSToMPH(std::optional<float> metersPerSecond);
    static float MetersToKM(std::optional<float> meters);
    static float MetersToMI(std::optional<float> meters);

    /// Rounded integer speed ("36"), EMPTY_SPEED when absent; " KM/H" / " MPH" appended on request.
    static std::string MSToStringKMH(std::optional<float> metersPerSecond, bool includeUnits);
    static std::string MSToStringMPH(std::optional<float> metersPerSecond, bool includeUnits);
    /// Rounded integer ("1") or two decimals ("1.23"), EMPTY_SPEED when absent; " KM" / " MI" on
    /// request. The decimal separator is always a point (see Converter.cpp).
    static std::string MetersToStringKM(std::optional<float> meters, bool includeUnits, bool includeDecimals);
    static std::string MetersToStringMI(std::optional<float> meters, bool includeUnits, bool includeDecimals);

    /// The speed text in the chosen unit (kilometres per hour or miles per hour).
    static std::string MSToCurrentUnits(std::optional<float> metersPerSecond, bool includeUnits);
    static std::string MSToCurrentUnits(std::optional<float> metersPerSecond, bool includeUnits, Units units);
    /// The distance text in the chosen unit (kilometres or miles).
    static std::string MetersToCurrentUnits(std::optional<float> meters, bool includeUnits, bool includeDecimals);
    static std::string MetersToCurrentUnits(std::optional<float> meters, bool includeUnits, bool includeDecimals,
                                            Units units);

    /// A speed in the chosen unit (km/h or mph) as m/s: x 0.2777778 for km/h, x 0.44704 for mph
    /// (the miles factor is not the reciprocal of METERS_PER_SECOND_TO_MPH).
    static float CurrentUnitsToMetersPerSecond(float speed);
    static float CurrentUnitsToMetersPerSecond(float speed, Units units);
    /// A speed in the chosen unit as km/h: x 1.609344 for mph, unchanged for km/h.
    static float CurrentUnitsToKMH(float speed);
    static float CurrentUnitsToKMH(float speed, Units units);

    /// "m:ss" or "m:ss:mmm" (75.5 s -> "1:15:500"); minutes are not wrapped into hours.
    /// EMPTY_TIME when the input is absent, NaN or infinite.
    static std::string GetRaceTimeFromSeconds(std::optional<float> seconds, bool withMilis);
    /// "h h mm:ss" (3725 s -> "1 h 02:05").
    static std::string SecondsToHhMmSs(float seconds);
    /// "mm:ss" (125.7 s -> "02:05"); minutes are not wrapped into hours (3725 s -> "62:05").
    static std::string SecondsToMmSs(float seconds);

    /// The unit the player chose, or KMH (the unit of a fresh install) while there is no
    /// settings manager.
    static Units CurrentUnits();

private:
    static constexpr float KMH_TO_METERS_PER_SECOND = 0.2777778f;  ///< nearest float to 1 / 3.6
    static constexpr float MPH_TO_METERS_PER_SECOND = 0.44704f;
    static constexpr float MPH_TO_KMH = 1.609344f;
};
