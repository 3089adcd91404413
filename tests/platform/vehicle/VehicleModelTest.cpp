// The model on a flat world: its control value, steering notices, gearbox, sleep, ray casting,
// reset and determinism.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "VehicleTestSupport.h"

namespace vehicle {
namespace {

using testing::CarOnFlat;
using testing::kDt;

// A control as given and as clamped() should return it.
struct ClampCase {
    VehicleControl in;
    VehicleControl out;
};

TEST(VehicleControl, ClampsEveryInputToItsRange) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The first two inputs range over -1..1 and the last two over 0..1, so {-2, -3, -4, -5}
    // becomes {-1, -1, 0, 0}. NaN turns into 0.
    const ClampCase cases[] = {
        {{0.5f, -0.25f, 0.5f, 0.75f}, {0.5f, -0.25f, 0.5f, 0.75f}},
        {{2.0f, 3.0f, 4.0f, 5.0f}, {1.0f, 1.0f, 1.0f, 1.0f}},
        {{-2.0f, -3.0f, -4.0f, -5.0f}, {-1.0f, -1.0f, 0.0f, 0.0f}},
        {{nan, nan, nan, nan}, {0.0f, 0.0f, 0.0f, 0.0f}},
    };
    for (const auto& c : cases) EXPECT_EQ(c.in.clamped(), c.out);
}

TEST(VehicleModel, TakesItsControlClamped) {
    CarOnFlat t;
    t.car->setControl({-3.0f, 2.0f, -1.0f, 9.0f});
    EXPECT_EQ(t.car->control(), (VehicleControl{-1.0f, 1.0f, 0.0f, 1.0f}));
}

TEST(VehicleModel, TellsTheSteerAngleOfEachSteeredWheelEveryStep) {
    CarOnFlat t;
    std::vector<std::pair<std::size_t, float>> calls;
    t.car->setSteerListener([&](std::size_t wheel, float angle) { calls.emplace_back(wheel, angle); });
    t.car->setControl({0.5f, 0.0f, 0.0f, 0.0f});
    t.run(3.0f);  // long enough to fall asleep: the notices go on
    ASSERT_TRUE(t.car->sleeping());
    // Drops the notices of the first three seconds, so that the count below belongs to one step of
    // a sleeping car.
    calls.clear();
    t.step();
    const float expected = 0.5f * t.car->settings().maxSteerAngle;
    ASSERT_EQ(calls.size(), 2u);  // the two front wheels
    EXPECT_EQ(calls[0].first, 0u);
    EXPECT_EQ(calls[1].first, 1u);
    // Both front wheels get the same angle, the steer input times the maximum, and the notice must
    // agree with the wheel state.
    for (const auto& [wheel, angle] : calls) {
        EXPECT_FLOAT_EQ(angle, expected);
        EXPECT_FLOAT_EQ(t.car->wheels()[wheel].steerAngle, expected);
    }
    EXPECT_FLOAT_EQ(t.car->wheels()[2].steerAngle, 0.0f);
}

TEST(VehicleModel, ClimbsTheGearsOneByOneUnderFullThrottle) {
    CarOnFlat t;
    EXPECT_EQ(t.car->gear(), 0);
    t.car->setControl({0.0f, 1.0f, 0.0f, 0.0f});
    std::vector<int> gears;
    float topRpm = 0.0f;
    for (int i = 0; i < static_cast<int>(30.0f / kDt); ++i) {
        t.step();
        // Notes a gear only when it differs from the last one, so the list is the sequence of
        // changes.
        if (gears.empty() || gears.back() != t.car->gear()) gears.push_back(t.car->gear());
        topRpm = std::max(topRpm, t.car->engineRpm());
    }
    ASSERT_GE(gears.size(), 4u);
    // The list must read 1, 2, 3, 4 and on: first gear after the very first step, no gear skipped,
    // no shift back down, and no neutral reported in between.
    for (std::size_t i = 0; i < gears.size(); ++i) EXPECT_EQ(gears[i], static_cast<int>(i) + 1);
    // The engine may overshoot its maximum by 200 rpm at most, and it must also come near the
    // shift point, so that the gears are not changed far too early.
    EXPECT_LE(topRpm, t.car->settings().engine.maxRpm + 200.0f);
    EXPECT_GT(topRpm, t.car->gearUpRpm() - 300.0f);
}

TEST(VehicleModel, BacksUpInReverseAndBrakesBeforeDrivingForwardsAgain) {
    CarOnFlat t;
    t.car->setControl({0.0f, -1.0f, 0.0f, 0.0f});
    t.run(3.0f);
    EXPECT_EQ(t.car->gear(), -1);
    EXPECT_LT(t.car->forwardSpeed(), -3.0f);
    EXPECT_LT(t.position().z(), -2.0);

    // Full throttle while rolling backwards: the car first brakes, then engages first gear.
    t.car->setControl({0.0f, 1.0f, 0.0f, 0.0f});
    t.step();
    EXPECT_EQ(t.car->gear(), -1);
    // The positive throttle is turned into brake torque on each wheel while the car still rolls
    // backwards; the gear changes later.
    for (const auto& w : t.car->wheels()) EXPECT_GT(w.brakeTorque, 100.0f);
    t.run(4.0f);
    EXPECT_EQ(t.car->gear(), 1);
    EXPECT_GT(t.car->forwardSpeed(), 2.0f);
}

TEST(VehicleModel, ALaunchWithoutTractionControlSpinsTheWheelsButClimbsTheGearsOnce) {
    // The gear sequence and the speed must hold with and without traction control, while wheel
    // spin is asked for only without it.
    for (const bool tc : {false, true}) {
        CarOnFlat t;
        t.car->setTc(tc);
        t.car->setControl({0.0f, 1.0f, 0.0f, 0.0f});
        std::vector<int> gears;
        float mostSlip = 0.0f;
        for (int i = 0; i < static_cast<int>(20.0f / kDt); ++i) {
            t.step();
            // Zero marks a shift in progress and is skipped, so the list holds engaged gears only
            // and a repeated gear would show up as hunting.
            const int gear = t.car->shifting() ? 0 : t.car->gear();
            if (gear != 0 && (gears.empty() || gears.back() != gear)) gears.push_back(gear);
            for (const auto& w : t.car->wheels()) mostSlip = std::max(mostSlip, w.slipRatio);
        }
        ASSERT_GE(gears.size(), 4u) << "tc " << tc;
        for (std::size_t i = 0; i < gears.size(); ++i) EXPECT_EQ(gears[i], static_cast<int>(i) + 1) << "tc " << tc;
        if (!tc) {
            EXPECT_GT(mostSlip, 0.5f);  // the wheels do spin
        }
        // 100 km/h, about 27.8 m/s, within the 20 s run.
        EXPECT_GT(t.car->forwardSpeed(), 100.0f / 3.6f) << "tc " << tc;
    }
}

TEST(VehicleModel, TheClutchIsInByTenKmhAndTheEngineThenTurnsWithTheRoadSpeed) {
    CarOnFlat t;
    t.car->setControl({0.0f, 1.0f, 0.0f, 0.0f});
    const auto& gearbox = t.car->settings().gearbox;
    // Turns the speed of the driven wheels into engine rpm in first gear. With a ratio of 3 and a
    // final drive of 4, for example, wheels at 10 rad/s would mean 120 rad/s at the engine, about
    // 1146 rpm.
    const float first = gearbox.forwardRatios[0] * gearbox.finalDrive * Gearbox::kRadPerSecToRpm;
    const float radius = t.car->settings().wheels[0].radius;
    // Takes the mean of the two driven front wheels, as they may turn at different speeds.
    const auto wheelRpm = [&] {
        const auto& w = t.car->wheels();
        return (w[0].angularVelocity + w[1].angularVelocity) * 0.5f * first;
    };
    float slip = 0.0f;  // most the engine ran ahead of the wheels (rpm)
    int coupledSamples = 0;
    // Ends at the first shift or at 40 km/h, whichever comes first, so the samples stay within
    // first gear.
    while (t.car->gear() <= 1 && !t.car->shifting() && t.car->forwardSpeed() < 40.0f / 3.6f) {
        // The driveline sets the engine's speed before the tyres move the wheels in the step.
        const float wheelsBefore = wheelRpm();
        t.step();
        const float kmh = t.car->forwardSpeed() * 3.6f;
        // Below 10 km/h the clutch may still slip, so here only the largest lead of the engine
        // over the wheels is recorded.
        if (kmh < 10.0f) {
            slip = std::max(slip, t.car->engineRpm() - wheelsBefore);
            continue;
        }
        // The step just taken may have begun a shift after the loop condition was tested.
        if (t.car->gear() != 1 || t.car->shifting()) continue;
        // Engaged: the engine turns with the driven wheels, which roll within the tyres' slip of the road.
        EXPECT_NEAR(t.car->engineRpm(), wheelsBefore, 1.0f) << kmh;
        // Road speed over wheel radius is the speed of a wheel that rolls freely; the 15 percent
        // leaves room for tyre slip.
        const float road = t.car->forwardSpeed() / radius * first;
        EXPECT_NEAR(t.car->engineRpm(), road, 0.15f * road) << kmh;
        ++coupledSamples;
    }
    EXPECT_GT(slip, 1500.0f);  // the launch flares the revs while the clutch slips
    // Without this the test could pass with no coupled step ever compared.
    EXPECT_GT(coupledSamples, 20);
}

TEST(VehicleModel, ReverseIsGovernedToItsTopSpeed) {
    CarOnFlat t;
    t.car->setControl({0.0f, -1.0f, 0.0f, 0.0f});
    float fastest = 0.0f;
    for (int i = 0; i < static_cast<int>(12.0f / kDt); ++i) {
        t.step();
        // Forward speed is negative in reverse, so the sign is turned to get a top speed.
        fastest = std::max(fastest, -t.car->forwardSpeed());
    }
    const float limit = t.car->settings().gearbox.reverseTopSpeed;
    EXPECT_EQ(t.car->gear(), -1);
    EXPECT_LE(fastest, limit + 0.1f);
    EXPECT_GT(-t.car->forwardSpeed(), limit - 1.0f);  // held there, not stalled
    // Shows that the speed limit holds the car back, with the engine still well below its maximum.
    EXPECT_LT(t.car->engineRpm(), t.car->settings().engine.maxRpm - 500.0f);  // not on the rev limiter
}

TEST(VehicleModel, ReportsIdleAndGearUpRpm) {
    CarOnFlat t;
    EXPECT_FLOAT_EQ(t.car->idleRpm(), t.car->settings().engine.idleRpm);
    EXPECT_FLOAT_EQ(t.car->gearUpRpm(), t.car->settings().engine.gearUpRpm);
    t.run(0.5f);
    EXPECT_FLOAT_EQ(t.car->engineRpm(), t.car->idleRpm());
}

TEST(VehicleModel, ParkedCarSleepsAndWakesOnThrottle) {
    CarOnFlat t;
    t.run(2.0f);
    ASSERT_TRUE(t.car->sleeping());
    // The model's sleep must also put the Bullet body to sleep; otherwise the solver would go on
    // moving it.
    EXPECT_EQ(t.car->chassis().getActivationState(), ISLAND_SLEEPING);
    const btVector3 parked = t.position();
    t.run(5.0f);
    // Exact equality is meant: a sleeping body is not integrated, so its position must not change
    // in a single bit.
    EXPECT_EQ(t.position(), parked);  // not a micrometre of creep

    // The new control is taken up by the next step, after which the car must be awake.
    t.car->setControl({0.0f, 0.5f, 0.0f, 0.0f});
    t.step();
    EXPECT_FALSE(t.car->sleeping());
    t.run(1.0f);
    EXPECT_GT(t.car->forwardSpeed(), 0.5f);
}

TEST(VehicleModel, SleepingCarWakesWhenSomethingHitsIt) {
    CarOnFlat t;
    t.run(2.0f);
    ASSERT_TRUE(t.car->sleeping());
    btBoxShape box(btVector3(0.3f, 0.3f, 0.3f));
    btVector3 inertia;
    box.calculateLocalInertia(200.0f, inertia);
    btRigidBody crate(200.0f, nullptr, &box, inertia);
    // The crate has no motion state, so its start is set on the body: 2 m above the car and a
    // little off its centre, to fall onto it.
    crate.setWorldTransform(btTransform(btQuaternion::getIdentity(), t.position() + btVector3(0.3f, 2.0f, 0.5f)));
    t.flat.world.addRigidBody(&crate);
    bool woke = false;
    // Waits at most 100 steps, which is 2 s, and stops as soon as the car wakes.
    for (int i = 0; i < 100 && !woke; ++i) {
        t.step();
        woke = !t.car->sleeping();
    }
    // The crate and its shape are locals that are destroyed before the world in t, so the body
    // must leave the world first.
    t.flat.world.removeRigidBody(&crate);
    EXPECT_TRUE(woke);
}

/// The world's ground, on a surface of the given grip; the chassis to skip is set once it exists.
class SurfaceCaster final : public RayCaster {
public:
    SurfaceCaster(const btCollisionWorld& world, float grip) : world_(&world), grip_(grip) {}
    RayHit castRay(const btVector3& from, const btVector3& to) override {
        ++casts;
        // The hit itself comes from the usual world caster, which is told which chassis to leave
        // out; only the friction is replaced. A new caster is made for each ray, so a chassis set
        // later is taken up.
        RayHit hit = WorldRayCaster(*world_, chassis).castRay(from, to);
        hit.friction = grip_;
        return hit;
    }
    const btCollisionObject* chassis = nullptr;
    int casts = 0;

private:
    const btCollisionWorld* world_;
    float grip_;
};

TEST(VehicleModel, WheelsFindTheGroundThroughTheGivenCaster) {
    // A caster that finds nothing: the car drops onto its body.
    struct Blind final : RayCaster {
        RayHit castRay(const btVector3&, const btVector3&) override { return {}; }
    } blind;
    // The model keeps using the caster, so it is declared before t and outlives it.
    CarOnFlat t(compactCar(), &blind);
    t.run(1.0f);
    for (const auto& w : t.car->wheels()) EXPECT_FALSE(w.contact);
    EXPECT_LT(t.position().y(), t.car->settings().halfExtents.y + 0.05f);
}

TEST(VehicleModel, SurfaceGripFromTheCasterScalesTheTyres) {
    // Brakes from 20 m/s to a stop on a surface of the given grip and returns the distance
    // covered.
    const auto stoppingDistance = [](float grip) {
        testing::FlatWorld flat;
        SurfaceCaster caster(flat.world, grip);
        const VehicleSettings settings = compactCar();
        Chassis chassis = createChassis(settings, btTransform(btQuaternion::getIdentity(), btVector3(0, restHeight(settings), 0)));
        // Must be set before the car takes its first step, or the rays from the wheels could hit
        // the car's own body.
        caster.chassis = chassis.body.get();
        flat.world.addRigidBody(chassis.body.get());
        float distance = 0.0f;
        {
            // The inner block ends the model's life before the body it refers to is taken out of
            // the world.
            VehicleModel car(flat.world, *chassis.body, settings, &caster);
            car.setForwardSpeed(20.0f);
            car.setControl({0.0f, 0.0f, 1.0f, 0.0f});
            const btVector3 start = car.referenceTransform().getOrigin();
            // The limit of 500 steps, 10 s, keeps the loop finite if the car does not come to a
            // stop.
            for (int i = 0; i < 500 && car.forwardSpeed() > 0.05f; ++i) {
                car.step(kDt);
                flat.world.stepSimulation(kDt, 0);
            }
            distance = static_cast<float>((car.referenceTransform().getOrigin() - start).length());
            EXPECT_GE(caster.casts, 4 * 10);  // one ray per wheel and step
        }
        flat.world.removeRigidBody(chassis.body.get());
        return distance;
    };
    const float dry = stoppingDistance(1.0f);
    const float wet = stoppingDistance(0.5f);
    // Sliding to a stop takes v² / (2µg): from 20 m/s about 20 m at grip 1 and about 41 m at 0.5.
    // The ratio should therefore be near 2, and the bounds leave room for load shift and
    // suspension.
    EXPECT_GT(wet, dry * 1.6f);
    EXPECT_LT(wet, dry * 2.4f);
}

TEST(VehicleModel, ResetStandsTheCarUpWhereItIs) {
    CarOnFlat t;
    // On its side, turned, a few metres away.
    const btQuaternion side = btQuaternion(btVector3(0, 1, 0), 0.5f) * btQuaternion(btVector3(0, 0, 1), 1.5f);
    btTransform placed(side, btVector3(5, 1.0f, 7));
    t.chassis.body->setWorldTransform(placed);
    // The body was moved directly, past the model, so the model has to be woken for the car to
    // fall from its new pose.
    t.car->wake();
    t.run(2.0f);
    const btVector3 before = t.position();
    const btVector3 facing = t.car->referenceTransform().getBasis().getColumn(2);
    // The heading is the angle of the forward axis seen from above, with 0 at +z; the reset must
    // keep it while it removes the tilt.
    const double heading = std::atan2(facing.x(), facing.z());
    t.car->reset();
    const btTransform after = t.car->referenceTransform();
    EXPECT_NEAR(after.getOrigin().x(), before.x(), 1e-4);
    EXPECT_NEAR(after.getOrigin().z(), before.z(), 1e-4);
    // The car is put down slightly above its rest height, so the wheels do not start inside the
    // ground and it drops the last bit.
    EXPECT_GT(after.getOrigin().y(), restHeight(t.car->settings()));
    EXPECT_NEAR(after.getBasis().getColumn(1).y(), 1.0, 1e-5);
    const btVector3 forward = after.getBasis().getColumn(2);
    EXPECT_NEAR(std::atan2(forward.x(), forward.z()), heading, 1e-4);
    EXPECT_EQ(t.car->chassis().getLinearVelocity(), btVector3(0, 0, 0));
    t.run(2.0f);
    for (const auto& w : t.car->wheels()) EXPECT_TRUE(w.contact);
}

// Folds the chassis pose, its velocities, the wheel states and the engine speed into one number.
// It works on the raw bytes, so a difference in the last bit of a value changes the result.
std::uint64_t hashState(const VehicleModel& car) {
    std::uint64_t h = 1469598103934665603ull;
    const auto mix = [&](const void* data, std::size_t size) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i) h = (h ^ bytes[i]) * 1099511628211ull;
    };
    const btTransform t = car.chassis().getWorldTransform();
    const btVector3 values[] = {t.getOrigin(), t.getBasis().getRow(0), t.getBasis().getRow(1), t.getBasis().getRow(2),
                                car.chassis().getLinearVelocity(), car.chassis().getAngularVelocity()};
    // Takes three scalars per vector: btVector3 has a fourth that carries no meaning here and
    // could differ between equal states.
    for (const auto& v : values) mix(v.m_floats, sizeof(btScalar) * 3);
    for (const auto& w : car.wheels()) {
        // The members are hashed one by one, so no padding bytes of the wheel struct get in.
        mix(&w.angularVelocity, sizeof w.angularVelocity);
        mix(&w.compression, sizeof w.compression);
        mix(&w.slipRatio, sizeof w.slipRatio);
    }
    const float rpm = car.engineRpm();
    mix(&rpm, sizeof rpm);
    return h;
}

// Drives a fixed 12 s pattern in a world of its own: weaving at full throttle up to 8 s, then
// slight reverse throttle, with the brake added after 9 s. It passes through shifts, tyre slip and
// braking, where a hidden dependence would show.
std::uint64_t drivePattern() {
    CarOnFlat t;
    for (int i = 0; i < 600; ++i) {
        const float s = static_cast<float>(i) * kDt;
        t.car->setControl({std::sin(s * 1.3f) * 0.6f, s < 8.0f ? 1.0f : -0.2f, s > 9.0f ? 0.7f : 0.0f, 0.0f});
        t.step();
    }
    return hashState(*t.car);
}

TEST(VehicleModel, SameInputsSameWorldSameState) {
    const std::uint64_t first = drivePattern();
    // The second run starts from new objects, so state left over from the first would break the
    // match.
    EXPECT_EQ(first, drivePattern());
}

}  // namespace
}  // namespace vehicle
