// The default car against the proving ground's targets.

#include <gtest/gtest.h>

#include "platform/vehicle/model/CompactCar.h"
#include "platform/vehicle/model/ProvingGround.h"

namespace vehicle {
namespace {

// The full run is done once for the suite and its figures are shared. Tests only read them through
// a const reference, so their order does not matter.
class ProvingGroundTest : public ::testing::Test {
protected:
    // GoogleTest calls this once before the suite's first test; until then figures_ holds only
    // default values.
    static void SetUpTestSuite() { figures_ = ProvingGround(compactCar()).run(); }
    static const ProvingGroundFigures& figures() { return figures_; }

private:
    static inline ProvingGroundFigures figures_;
};

TEST_F(ProvingGroundTest, ParkedCarStaysPut) {
    EXPECT_LT(figures().restDrift, 0.01f);
    EXPECT_LT(figures().slopeSlide, 0.01f);
}

// Uses a plain TEST under another suite name, since the shared figures come from a car that may
// sleep.
TEST(ProvingGround, HoldsStillWithoutSleepingToo) {
    // The tyres alone hold the car: no creep and no shaking before sleep would set in.
    VehicleSettings awake = compactCar();
    // Puts sleep out of reach for the length of these runs.
    awake.sleepTime = 1e9f;
    const ProvingGround ground(awake);
    EXPECT_LT(ground.restDrift(), 0.002f);
    EXPECT_LT(ground.slopeSlide(), 0.005f);
}

TEST_F(ProvingGroundTest, AcceleratesLikeACompactCar) {
    EXPECT_GE(figures().zeroTo100, 8.0f);
    EXPECT_LE(figures().zeroTo100, 13.0f);
    EXPECT_GE(figures().topSpeed, 160.0f);
    EXPECT_LE(figures().topSpeed, 200.0f);
    // Without traction control the launch spins the wheels, but the gearbox does not hunt.
    EXPECT_GT(figures().zeroTo100TcOff, figures().zeroTo100 * 0.95f);
    // Relative to the run with traction control: if that took 10 s, this one has to take between
    // 9.5 and 11.5 s.
    EXPECT_LE(figures().zeroTo100TcOff, figures().zeroTo100 * 1.15f);
}

TEST_F(ProvingGroundTest, AbsShortensTheStopAndKeepsSteering) {
    EXPECT_LE(figures().brake100Abs, 45.0f);
    EXPECT_GT(figures().brake100Abs, 25.0f);  // no better than the tyres allow
    EXPECT_LT(figures().brake100Abs, figures().brake100NoAbs);
    EXPECT_TRUE(figures().noAbsWheelsLocked);
    EXPECT_GT(figures().absHeadingChange, 20.0f);
}

TEST_F(ProvingGroundTest, LockedWheelsDoNotSteer) {
    const ProvingGround ground(compactCar());
    const BrakeRun locked = ground.brakeFrom100(false, 1.0f);
    EXPECT_TRUE(locked.anyLocked);
    // Compared with the ABS run rather than with a fixed angle: if that turned the car by 24
    // degrees, the locked run must stay under 12.
    EXPECT_LT(locked.headingChange, figures().absHeadingChange * 0.5f);
    EXPECT_FALSE(ground.brakeFrom100(true, 0.0f).anyLocked);
}

TEST_F(ProvingGroundTest, TractionControlLimitsWheelspin) {
    EXPECT_LT(figures().tcSlipOn, figures().tcSlipOff * 0.6f);
    // Both limits count. With a slip of 0.5 without the control, the first allows 0.3 and this one
    // is the tighter.
    EXPECT_LT(figures().tcSlipOn, 0.25f);
}

TEST_F(ProvingGroundTest, StabilityControlCatchesTheLaneChange) {
    EXPECT_LT(figures().espOvershootOn, figures().espOvershootOff);
    EXPECT_LT(figures().espOvershootOn, 10.0f);
}

TEST_F(ProvingGroundTest, ReversesAndResets) {
    EXPECT_TRUE(figures().reverseOk);
    EXPECT_GE(figures().reverseTop, 30.0f);
    EXPECT_LE(figures().reverseTop, 40.0f);
    EXPECT_TRUE(figures().resetUpright);
}

TEST_F(ProvingGroundTest, ReportsUnderTheAgreedKeys) {
    const nlohmann::json j = figures().toJson();
    for (const char* key : {"rest_drift_m", "slope_slide_m", "zero_to_100_s", "zero_to_100_tc_off_s", "top_speed_kmh",
                            "brake_100_abs_m", "brake_100_noabs_m", "abs_heading_change_deg", "noabs_wheels_locked",
                            "tc_slip_on", "tc_slip_off", "esp_overshoot_on_deg", "esp_overshoot_off_deg", "reverse_ok",
                            "reverse_top_kmh", "reset_upright"}) {
        EXPECT_TRUE(j.contains(key)) << key;
    }
    // All 16 keys above are present, so a size of 16 also rules out extra ones. Adding a figure
    // means extending the list and this number.
    EXPECT_EQ(j.size(), 16u);
    EXPECT_TRUE(j["reverse_ok"].is_boolean());
    // Widening a float to double is exact, so this fails if the value is rounded on its way into
    // the document.
    EXPECT_DOUBLE_EQ(j["zero_to_100_s"].get<double>(), figures().zeroTo100);
}

}  // namespace
}  // namespace vehicle
