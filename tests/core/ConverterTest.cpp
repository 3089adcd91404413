// Unit and time texts: conversions, rounding, absent inputs, and the unit switch.

#include <gtest/gtest.h>

#include <initializer_list>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "core/Converter.h"
#include "support/EngineFixture.h"

namespace {

using Units = Converter::Units;

struct SpeedCase {
    std::optional<float> metersPerSecond;
    const char* kmh;       ///< MSToStringKMH without units
    const char* kmhUnits;  ///< with units
    const char* mph;
    const char* mphUnits;
};

}  // namespace

TEST(Converter, SpeedTexts) {
    const std::vector<SpeedCase> cases = {
        {10.0f, "36", "36 KM/H", "22", "22 MPH"},        // 22.37 mph rounds down
        {-10.0f, "36", "36 KM/H", "22", "22 MPH"},       // driving backwards shows the magnitude
        {std::nullopt, "---", "--- KM/H", "---", "--- MPH"},
        {0.0f, "0", "0 KM/H", "0", "0 MPH"},
        {-0.0f, "0", "0 KM/H", "0", "0 MPH"},
        {0.1f, "0", "0 KM/H", "0", "0 MPH"},
        {27.78f, "100", "100 KM/H", "62", "62 MPH"},
        {100.0f, "360", "360 KM/H", "224", "224 MPH"},  // 223.7 mph rounds up
    };
    for (const SpeedCase& c : cases) {
        SCOPED_TRACE(c.metersPerSecond ? std::to_string(*c.metersPerSecond) : "absent");
        EXPECT_EQ(Converter::MSToStringKMH(c.metersPerSecond, false), c.kmh);
        EXPECT_EQ(Converter::MSToStringKMH(c.metersPerSecond, true), c.kmhUnits);
        EXPECT_EQ(Converter::MSToStringMPH(c.metersPerSecond, false), c.mph);
        EXPECT_EQ(Converter::MSToStringMPH(c.metersPerSecond, true), c.mphUnits);
    }
}

TEST(Converter, NumericConversionsAreSinglePrecisionMagnitudesAndMinusOneWhenAbsent) {
    // Bit-exact against the float products.
    EXPECT_EQ(Converter::MSToKMH(10.0f), 10.0f * 3.6f);
    EXPECT_EQ(Converter::MSToKMH(0x1.f1c71ep-1f), 3.5f);  // with a double 3.6: 3.50000024
    EXPECT_EQ(Converter::MSToKMH(-7.3f), -(-7.3f * 3.6f));
    EXPECT_EQ(Converter::MSToMPH(10.0f), 10.0f * 2.237f);
    EXPECT_EQ(Converter::MetersToKM(1234.0f), 1234.0f * 0.001f);
    EXPECT_EQ(Converter::MetersToMI(-1609.0f), 1609.0f * 0.0006213712f);
    for (float absent : {Converter::MSToKMH(std::nullopt), Converter::MSToMPH(std::nullopt),
                         Converter::MetersToKM(std::nullopt), Converter::MetersToMI(std::nullopt)}) {
        EXPECT_EQ(absent, -1.0f);
    }
}

TEST(Converter, IntegerTextsRoundHalfToEven) {
    // Inputs whose single-precision product lands exactly on a half: ties go to the even
    // neighbour, up or down (rounding half away from zero would show 3, 5 and 37).
    struct Case {
        float metersPerSecond;
        float kmh;  ///< the exact float product
        const char* text;
    };
    const std::vector<Case> speeds = {
        {0x1.638e3ap-1f, 2.5f, "2"},
        {0x1.f1c71ep-1f, 3.5f, "4"},
        {1.25f, 4.5f, "4"},
        {0x1.4471c8p+3f, 36.5f, "36"},
        {0x1.4d5556p+3f, 37.5f, "38"},
    };
    for (const Case& c : speeds) {
        SCOPED_TRACE(c.kmh);
        ASSERT_EQ(c.metersPerSecond * 3.6f, c.kmh);
        EXPECT_EQ(Converter::MSToStringKMH(c.metersPerSecond, false), c.text);
    }
    // Distances without decimals use the same rounding: 500, 2500 and 4500 m are exactly 0.5,
    // 2.5 and 4.5 km in float.
    EXPECT_EQ(Converter::MetersToStringKM(500.0f, false, false), "0");
    EXPECT_EQ(Converter::MetersToStringKM(2500.0f, false, false), "2");
    EXPECT_EQ(Converter::MetersToStringKM(4500.0f, true, false), "4 KM");
    // Values beyond the 32-bit range are written in full, not wrapped.
    EXPECT_EQ(Converter::MetersToStringKM(5e12f, false, false), "5000000000");
}

TEST(Converter, DistanceTexts) {
    struct Case {
        std::optional<float> meters;
        bool includeUnits;
        bool includeDecimals;
        const char* km;
        const char* mi;
    };
    const std::vector<Case> cases = {
        {1234.0f, false, true, "1.23", "0.77"},
        {1234.0f, false, false, "1", "1"},
        {1234.0f, true, true, "1.23 KM", "0.77 MI"},
        {1234.0f, true, false, "1 KM", "1 MI"},
        {-1234.0f, true, true, "1.23 KM", "0.77 MI"},
        {0.0f, false, true, "0.00", "0.00"},
        {5.0f, false, true, "0.01", "0.00"},  // 0.005f is just above 0.005: rounds up
        {42195.0f, true, true, "42.20 KM", "26.22 MI"},
        {std::nullopt, false, true, "---", "---"},
        {std::nullopt, true, false, "--- KM", "--- MI"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.meters ? std::to_string(*c.meters) : "absent");
        EXPECT_EQ(Converter::MetersToStringKM(c.meters, c.includeUnits, c.includeDecimals), c.km);
        EXPECT_EQ(Converter::MetersToStringMI(c.meters, c.includeUnits, c.includeDecimals), c.mi);
    }
}

TEST(Converter, TimeTexts) {
    struct Case {
        std::optional<float> seconds;
        const char* raceWithMilis;
        const char* race;
    };
    const std::vector<Case> race = {
        {75.5f, "1:15:500", "1:15"},
        {5.0f, "0:05:000", "0:05"},
        {60.0f, "1:00:000", "1:00"},
        {0.0f, "0:00:000", "0:00"},
        {59.999f, "0:59:999", "0:59"},  // integer parts toward zero, never rounded up
        {3725.25f, "62:05:250", "62:05"},  // minutes do not wrap into hours
        {std::nullopt, "-:--:---", "-:--:---"},
        {std::numeric_limits<float>::quiet_NaN(), "-:--:---", "-:--:---"},
        {std::numeric_limits<float>::infinity(), "-:--:---", "-:--:---"},
    };
    for (const Case& c : race) {
        SCOPED_TRACE(c.seconds ? std::to_string(*c.seconds) : "absent");
        EXPECT_EQ(Converter::GetRaceTimeFromSeconds(c.seconds, true), c.raceWithMilis);
        EXPECT_EQ(Converter::GetRaceTimeFromSeconds(c.seconds, false), c.race);
    }

    EXPECT_EQ(Converter::SecondsToMmSs(125.7f), "02:05");
    EXPECT_EQ(Converter::SecondsToMmSs(60.0f), "01:00");
    EXPECT_EQ(Converter::SecondsToMmSs(59.9f), "00:59");
    EXPECT_EQ(Converter::SecondsToMmSs(3725.0f), "62:05");
    EXPECT_EQ(Converter::SecondsToMmSs(6000.0f), "100:00");
    EXPECT_EQ(Converter::SecondsToHhMmSs(3725.0f), "1 h 02:05");
    EXPECT_EQ(Converter::SecondsToHhMmSs(59.0f), "0 h 00:59");
    EXPECT_EQ(Converter::SecondsToHhMmSs(90061.0f), "25 h 01:01");
}

TEST(Converter, NegativeDurationsFollowTheTowardZeroRule) {
    // Not produced by the game, but well defined: each part keeps its sign in front of the padding.
    EXPECT_EQ(Converter::GetRaceTimeFromSeconds(-75.5f, true), "-1:-15:-500");
    EXPECT_EQ(Converter::SecondsToMmSs(-125.0f), "-02:-05");
}

TEST(Converter, ExplicitUnitSelectsMilesOnlyForMph) {
    EXPECT_EQ(Converter::MSToCurrentUnits(10.0f, true, Units::KMH), "36 KM/H");
    EXPECT_EQ(Converter::MSToCurrentUnits(10.0f, true, Units::MPH), "22 MPH");
    EXPECT_EQ(Converter::MSToCurrentUnits(std::nullopt, true, Units::MPH), "--- MPH");
    EXPECT_EQ(Converter::MetersToCurrentUnits(1234.0f, true, true, Units::KMH), "1.23 KM");
    EXPECT_EQ(Converter::MetersToCurrentUnits(1234.0f, true, true, Units::MPH), "0.77 MI");
    // Any value other than MPH counts as kilometres.
    const auto unknown = static_cast<Units>(7);
    EXPECT_EQ(Converter::MSToCurrentUnits(10.0f, true, unknown), "36 KM/H");
    EXPECT_EQ(Converter::MetersToCurrentUnits(1234.0f, false, false, unknown), "1");

    EXPECT_EQ(Converter::CurrentUnitsToMetersPerSecond(36.0f, Units::KMH), 36.0f * 0.2777778f);
    EXPECT_EQ(Converter::CurrentUnitsToMetersPerSecond(22.0f, Units::MPH), 22.0f * 0.44704f);
    EXPECT_EQ(Converter::CurrentUnitsToMetersPerSecond(10.0f, unknown), 10.0f * 0.2777778f);
    // A multiplication by the float nearest 1 / 3.6, not a division by 3.6 (which gives 25).
    EXPECT_EQ(Converter::CurrentUnitsToMetersPerSecond(90.0f, Units::KMH), 25.0000019f);
    // The miles factor is 0.44704, not 1 / 2.237 (which would give 0.447027...).
    EXPECT_NE(Converter::CurrentUnitsToMetersPerSecond(1.0f, Units::MPH), 1.0f / 2.237f);
    EXPECT_EQ(Converter::CurrentUnitsToKMH(22.0f, Units::MPH), 22.0f * 1.609344f);
    EXPECT_EQ(Converter::CurrentUnitsToKMH(36.0f, Units::KMH), 36.0f);
    EXPECT_EQ(Converter::CurrentUnitsToKMH(36.0f, unknown), 36.0f);
}

using ConverterWithoutSettings = EngineFixture;

TEST_F(ConverterWithoutSettings, UsesKilometresAndLogsNothing) {
    ASSERT_EQ(Manager_PlayerSettings::instance(), nullptr);
    EXPECT_EQ(Converter::CurrentUnits(), Units::KMH);
    EXPECT_EQ(Converter::MSToCurrentUnits(10.0f, true), "36 KM/H");
    EXPECT_EQ(Converter::MetersToCurrentUnits(1234.0f, true, true), "1.23 KM");
    EXPECT_EQ(Converter::CurrentUnitsToMetersPerSecond(36.0f), 36.0f * 0.2777778f);
    EXPECT_EQ(Converter::CurrentUnitsToKMH(36.0f), 36.0f);
    EXPECT_TRUE(log().entries().empty());
}
