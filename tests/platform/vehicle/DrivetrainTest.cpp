// Engine, gearbox and tyre curves on their own.

#include <gtest/gtest.h>

#include <cmath>

#include "platform/vehicle/model/ContactSolver.h"
#include "platform/vehicle/model/Gearbox.h"
#include "platform/vehicle/model/Motor.h"
#include "platform/vehicle/model/Tyre.h"

namespace vehicle {
namespace {

// At 2000 rpm the curve is halfway between its two points, so the torque is 100 + (200 - 100) *
// 0.5 = 150, and full throttle passes that value on unchanged. At maxRpm even full throttle must
// give no driving torque.
TEST(Motor, InterpolatesItsCurveAndStopsDrivingAtTheLimiter) {
    MotorSettings s;
    s.torqueCurve = {{1000, 100}, {3000, 200}};
    s.maxRpm = 6000;
    const Motor engine(s);
    EXPECT_FLOAT_EQ(engine.fullTorque(500), 100);   // flat before the first point
    EXPECT_FLOAT_EQ(engine.fullTorque(2000), 150);
    EXPECT_FLOAT_EQ(engine.fullTorque(5000), 200);  // flat after the last
    EXPECT_FLOAT_EQ(engine.torque(2000, 1.0f), 150);
    EXPECT_LE(engine.torque(6000, 1.0f), 0.0f);
    EXPECT_LT(engine.torque(5000, 0.0f), 0.0f);      // engine braking with the throttle closed
    // The comparison is with exactly zero, so the closed-throttle braking seen at 5000 rpm has to
    // be gone by idleRpm.
    EXPECT_FLOAT_EQ(engine.torque(s.idleRpm, 0.0f), 0.0f);
}

// Drives a Gearbox alone, with road speed and engine speed passed in separately, so that a test
// can make them disagree as spinning wheels would. Each test opens with update(1, 0, 0), which
// leaves the box in first.
class GearboxTest : public ::testing::Test {
protected:
    /// One step at road speed `speed` (m/s) with the engine at `rpm`.
    void update(float throttle, float speed, float rpm) { box.update(0.02f, throttle, speed, speed / kRadius, rpm, engine); }
    /// Engine speed (rpm) in `gear` with the wheels rolling at `speed` (m/s).
    float rpmAt(int gear, float speed) const { return speed / kRadius * box.ratioOf(gear) * Gearbox::kRadPerSecToRpm; }
    // Steps until the shift ends, however many steps that takes; a box that never finished would
    // hang the test here.
    void finishShift(float speed) {
        while (box.shifting()) update(1.0f, speed, 3000.0f);
    }
    // Turns road speed into wheel speed: 12 m/s becomes 12 / 0.31, about 38.7 rad/s.
    static constexpr float kRadius = 0.31f;
    MotorSettings engine;
    GearboxSettings settings;
    // Has to stay below settings: members are initialised in the order they are declared, and this
    // one is built from settings.
    Gearbox box{settings};
};

TEST_F(GearboxTest, ShiftsUpAtGearUpRpmAfterTheShiftTime) {
    update(1.0f, 0.0f, 0.0f);
    ASSERT_EQ(box.gear(), 1);
    // One rpm under the threshold and then one over it, at the same road speed, so that only the
    // engine speed can set off the shift.
    update(1.0f, 12.0f, engine.gearUpRpm - 1.0f);
    EXPECT_FALSE(box.shifting());
    update(1.0f, 12.0f, engine.gearUpRpm + 1.0f);
    EXPECT_TRUE(box.shifting());
    EXPECT_EQ(box.targetGear(), 2);
    int steps = 0;
    while (box.shifting()) {
        update(1.0f, 12.0f, 3000.0f);
        ++steps;
    }
    EXPECT_EQ(box.gear(), 2);
    // The shift can only end on a whole step of 0.02 s, so the tolerance is one step plus a little
    // for rounding.
    EXPECT_NEAR(steps * 0.02f, settings.shiftTime, 0.021f);
}

TEST_F(GearboxTest, SpinningWheelsDoNotShiftUpUntilTheRoadSpeedSuitsTheNextGear) {
    update(1.0f, 0.0f, 0.0f);
    // The engine on the limiter with the wheels spinning: first gear holds while the road speed
    // would leave the engine too slow in second.
    float speed = 1.0f;
    // Speed creeps up by 0.05 m/s until second gear would turn at downshiftRpm plus the hysteresis
    // or more. The loop leaves speed at the first value that passes, and the update after it must
    // start the shift.
    for (; rpmAt(2, speed) < settings.downshiftRpm + settings.shiftHysteresisRpm; speed += 0.05f) {
        update(1.0f, speed, engine.maxRpm);
        ASSERT_EQ(box.gear(), 1) << speed;
        ASSERT_FALSE(box.shifting()) << speed;
    }
    update(1.0f, speed, engine.maxRpm);
    EXPECT_EQ(box.targetGear(), 2);
    finishShift(speed);
    // Just up in second, the road speed does not ask for first again.
    for (int i = 0; i < 50; ++i) update(0.0f, speed, rpmAt(2, speed));
    // The engine speed in second is still at least shiftHysteresisRpm above the downshift point,
    // so a second of coasting (50 steps of 0.02 s) must not bring first back.
    EXPECT_EQ(box.gear(), 2);
}

TEST_F(GearboxTest, ShiftsDownBelowDownshiftRpmButNotBelowFirst) {
    update(1.0f, 0.0f, 0.0f);
    // Two rounds of starting an upshift and waiting for it take the box from first to third.
    for (int g = 1; g < 3; ++g) {
        update(1.0f, 20.0f, engine.gearUpRpm + 1.0f);
        finishShift(20.0f);
    }
    ASSERT_EQ(box.gear(), 3);
    // Engine speed alone does not shift down: the road speed does.
    for (int i = 0; i < 50; ++i) update(0.0f, 20.0f, settings.downshiftRpm - 100.0f);
    EXPECT_EQ(box.gear(), 3);
    // At 2 m/s the road speed itself calls for a lower gear. The 200 steps last 4 s, which leaves
    // time for both downshifts and then for a wrong one below first to show.
    for (int i = 0; i < 200; ++i) update(0.0f, 2.0f, settings.downshiftRpm - 100.0f);
    EXPECT_EQ(box.gear(), 1);
}

TEST_F(GearboxTest, SelectsReverseOnlyNearStandstill) {
    update(1.0f, 0.0f, 0.0f);
    update(-1.0f, 10.0f, 3000.0f);  // still rolling forwards: stays in drive
    EXPECT_EQ(box.gear(), 1);
    // The same negative throttle that was refused at 10 m/s is accepted at 0.5 m/s.
    update(-1.0f, 0.5f, 300.0f);
    EXPECT_EQ(box.gear(), -1);
    EXPECT_LT(box.ratio(), 0.0f);
    update(1.0f, -5.0f, 3000.0f);  // rolling backwards fast: stays in reverse
    EXPECT_EQ(box.gear(), -1);
}

TEST(Tyre, PeaksAtThePeakSlipAndSlidesBeyond) {
    const TyreSettings t;
    const float load = 4000.0f;
    // The peak slip comes from the settings, so the checks at half and at one and a half times
    // that slip stay on either side of the peak if the defaults are tuned.
    const float peak = tyreForce(t, t.longitudinalPeakSlip, 0.0f, load).longitudinal;
    EXPECT_NEAR(peak, t.longitudinalFriction * load, 1.0f);
    EXPECT_LT(tyreForce(t, t.longitudinalPeakSlip * 0.5f, 0.0f, load).longitudinal, peak);
    EXPECT_LT(tyreForce(t, t.longitudinalPeakSlip * 1.5f, 0.0f, load).longitudinal, peak);
    // At a slip ratio of 1 or -1 only sliding friction is left, with the sign following the slip.
    EXPECT_NEAR(tyreForce(t, 1.0f, 0.0f, load).longitudinal, t.slidingFriction * load, 1.0f);
    EXPECT_NEAR(tyreForce(t, -1.0f, 0.0f, load).longitudinal, -t.slidingFriction * load, 1.0f);
    // lateralPeakSlip is in degrees, while tyreForce takes the slip angle in radians.
    const float angle = t.lateralPeakSlip * 3.14159265f / 180.0f;
    EXPECT_NEAR(tyreForce(t, 0.0f, angle, load).lateral, t.lateralFriction * load, 1.0f);
    // Without load there is no force, whatever the slip.
    EXPECT_FLOAT_EQ(tyreForce(t, 0.1f, 0.1f, 0.0f).longitudinal, 0.0f);
}

TEST(Tyre, CombinedSlipSharesOneFrictionCircle) {
    const TyreSettings t;
    const float load = 4000.0f;
    const float angle = t.lateralPeakSlip * 3.14159265f / 180.0f;
    const TyreForce both = tyreForce(t, t.longitudinalPeakSlip, angle, load);
    EXPECT_LT(both.lateral, tyreForce(t, 0.0f, angle, load).lateral);
    // Each slip alone would reach its own peak force; together their resultant must stay within
    // longitudinalFriction * load, give or take 1 N.
    EXPECT_LE(std::hypot(both.longitudinal, both.lateral), t.longitudinalFriction * load + 1.0f);
}

TEST(ContactSolver, BrakedWheelHoldsTheCarWithStaticFriction) {
    const TyreSettings tyre;
    const AidsSettings aids;
    ContactInput in;
    in.load = 3000.0f;
    in.forwardVelocity = 0.02f;  // creeping
    in.sideVelocity = -0.01f;
    in.forwardMass = in.sideMass = 400.0f;
    in.brakeTorque = 1000.0f;
    const ContactResult out = solveContact(tyre, aids, in);
    // The impulse is just what stops the creeping mass in one step: -0.02 m/s * 400 kg = -8 N s
    // forwards, and 0.01 * 400 = 4 N s against the sideways creep.
    EXPECT_NEAR(out.forwardImpulse, -0.02f * 400.0f, 1e-3f);
    EXPECT_NEAR(out.sideImpulse, 0.01f * 400.0f, 1e-3f);
    EXPECT_FLOAT_EQ(out.angularVelocity, 0.0f);
}

TEST(ContactSolver, StrongBrakeLocksWithoutAbsAndNotWithIt) {
    const TyreSettings tyre;
    const AidsSettings aids;
    ContactInput in;
    in.load = 4000.0f;
    in.forwardVelocity = 25.0f;
    in.forwardMass = in.sideMass = 400.0f;
    // The wheel starts out rolling without slip, so any slip that follows comes from the brake.
    in.angularVelocity = 25.0f / in.radius;
    in.brakeTorque = 3000.0f;
    for (const bool abs : {false, true}) {
        in.abs = abs;
        // Works on a copy, so both passes start from the same speed and spin.
        ContactInput step = in;
        ContactResult out;
        for (int i = 0; i < 25; ++i) {
            out = solveContact(tyre, aids, step);
            step.angularVelocity = out.angularVelocity;
            // Scaling by 0.05 makes the chassis act like 400 / 0.05 = 8000 kg. It slows little
            // over the 25 steps, and the wheel's behaviour is not blurred by the car coming to a
            // stop.
            step.forwardVelocity += out.forwardImpulse / step.forwardMass * 0.05f;  // a heavier chassis
        }
        if (abs) {
            EXPECT_GT(out.angularVelocity, 1.0f);
            // Slip is negative under braking, hence the minus sign.
            EXPECT_NEAR(out.slipRatio, -aids.absSlip, 0.06f);
            EXPECT_TRUE(out.absActive);
        } else {
            EXPECT_FLOAT_EQ(out.angularVelocity, 0.0f);
        }
    }
}

TEST(ContactSolver, FreeWheelSpinsUpAndTheBrakeNeverTurnsItBack) {
    // 100 * 0.02 adds 2 to a wheel at rest. In the next line the brake takes 2 from 10.
    EXPECT_FLOAT_EQ(spinFreeWheel(0.0f, 1.0f, 100.0f, 0.0f, 0.02f), 2.0f);
    EXPECT_FLOAT_EQ(spinFreeWheel(10.0f, 1.0f, 0.0f, 100.0f, 0.02f), 8.0f);
    // The brake could take 1000 * 0.02 = 20 from a wheel turning at 1, but has to stop at 0 rather
    // than reach -19. The next line checks the same from the other direction.
    EXPECT_FLOAT_EQ(spinFreeWheel(1.0f, 1.0f, 0.0f, 1000.0f, 0.02f), 0.0f);
    EXPECT_FLOAT_EQ(spinFreeWheel(-1.0f, 1.0f, 0.0f, 1000.0f, 0.02f), 0.0f);
}

}  // namespace
}  // namespace vehicle
