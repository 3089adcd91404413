/*
 * Checks one car's tuning numbers and estimates how high the car stands at rest. The check goes
 * through the settings group by group and returns at the first failure, so a later check can rely
 * on the earlier ones: the gearbox limits are compared with engine speeds whose own order is
 * already proved. The height estimate repeats none of these checks and divides by each wheel's
 * spring rate, so it needs settings that have passed them. Neither function changes the settings
 * or keeps state between calls.
 */
#include "platform/vehicle/model/VehicleSettings.h"

#include <algorithm>
#include <string>

namespace vehicle {

// Float checks are written as `!(wanted condition)` because a comparison with NaN is false: a NaN
// mass fails `mass > 0` and is reported, while the shorter `mass <= 0` would let it through. Keep
// that form when adding a field. The message starts with the field's path, such as
// "wheels[2].radius: must be > 0 m".
engine::Result<void> validate(const VehicleSettings& s) {
    const auto fail = [](const std::string& field, const std::string& what) { return engine::Error{field + ": " + what}; };
    if (!(s.mass > 0.0f)) return fail("mass", "must be > 0 kg");
    if (!(s.halfExtents.x > 0.0f && s.halfExtents.y > 0.0f && s.halfExtents.z > 0.0f))
        return fail("halfExtents", "each half size must be > 0 m");
    if (!(s.maxSteerAngle >= 0.0f && s.maxSteerAngle < 89.0f)) return fail("maxSteerAngle", "must be 0 … 89 deg");
    if (!(s.dragArea >= 0.0f)) return fail("dragArea", "must be >= 0 m^2");
    if (!(s.airDensity >= 0.0f)) return fail("airDensity", "must be >= 0 kg/m^3");
    // An integer cannot be NaN, so plain comparisons are enough here.
    if (s.substeps < 1 || s.substeps > 64) return fail("substeps", "must be 1 … 64");
    if (!(s.sleepSpeed >= 0.0f)) return fail("sleepSpeed", "must be >= 0 m/s");
    if (!(s.sleepTime >= 0.0f)) return fail("sleepTime", "must be >= 0 s");

    const MotorSettings& e = s.engine;
    // Has to come before the loop, which would accept an empty curve because it has nothing to
    // look at.
    if (e.torqueCurve.empty()) return fail("engine.torqueCurve", "needs at least one point");
    for (std::size_t i = 0; i < e.torqueCurve.size(); ++i) {
        const std::string at = "engine.torqueCurve[" + std::to_string(i) + "]";
        if (!(e.torqueCurve[i].torque >= 0.0f)) return fail(at + ".torque", "must be >= 0 N m");
        // Strictly rising, so neighbouring points always have a gap in rpm between them. Points at
        // 1000, 3000 and 3000 rpm fail at torqueCurve[2]. The first point has no predecessor and
        // its rpm is not checked.
        if (i > 0 && !(e.torqueCurve[i].rpm > e.torqueCurve[i - 1].rpm)) return fail(at + ".rpm", "must be above the previous point's rpm");
    }
    if (!(e.idleRpm > 0.0f)) return fail("engine.idleRpm", "must be > 0 rpm");
    if (!(e.maxRpm > e.idleRpm)) return fail("engine.maxRpm", "must be above engine.idleRpm");
    // Shifting up exactly at maxRpm is allowed, exactly at idleRpm is not. The range cannot be
    // empty, since maxRpm was just found to be above idleRpm.
    if (!(e.gearUpRpm > e.idleRpm && e.gearUpRpm <= e.maxRpm)) return fail("engine.gearUpRpm", "must be above idleRpm and at most maxRpm");
    if (!(e.inertia > 0.0f)) return fail("engine.inertia", "must be > 0 kg m^2");
    if (!(e.brakingTorque >= 0.0f)) return fail("engine.brakingTorque", "must be >= 0 N m");

    const GearboxSettings& g = s.gearbox;
    if (g.forwardRatios.empty()) return fail("gearbox.forwardRatios", "needs at least one gear");
    for (std::size_t i = 0; i < g.forwardRatios.size(); ++i) {
        if (!(g.forwardRatios[i] > 0.0f)) return fail("gearbox.forwardRatios[" + std::to_string(i) + "]", "must be > 0");
    }
    if (!(g.reverseRatio > 0.0f)) return fail("gearbox.reverseRatio", "must be > 0 (its magnitude)");
    if (!(g.finalDrive > 0.0f)) return fail("gearbox.finalDrive", "must be > 0");
    if (!(g.efficiency > 0.0f && g.efficiency <= 1.0f)) return fail("gearbox.efficiency", "must be in (0, 1]");
    if (!(g.shiftTime >= 0.0f)) return fail("gearbox.shiftTime", "must be >= 0 s");
    // The downshift point may equal idle but must stay below the upshift point, or one engine
    // speed could call for both shifts.
    if (!(g.downshiftRpm >= e.idleRpm && g.downshiftRpm < e.gearUpRpm)) return fail("gearbox.downshiftRpm", "must be between engine.idleRpm and engine.gearUpRpm");
    // The sum must stay strictly below the upshift point: with downshiftRpm 2000 and gearUpRpm
    // 6000, a hysteresis of 3999 passes and 4000 fails.
    if (!(g.shiftHysteresisRpm >= 0.0f && g.downshiftRpm + g.shiftHysteresisRpm < e.gearUpRpm))
        return fail("gearbox.shiftHysteresisRpm", "must be >= 0 rpm and keep downshiftRpm + shiftHysteresisRpm below engine.gearUpRpm");
    if (!(g.launchRpm >= e.idleRpm && g.launchRpm <= e.maxRpm)) return fail("gearbox.launchRpm", "must be between engine.idleRpm and engine.maxRpm");
    if (!(g.clutchEngageSpeed > 0.0f)) return fail("gearbox.clutchEngageSpeed", "must be > 0 m/s");
    if (!(g.reverseSpeed >= 0.0f)) return fail("gearbox.reverseSpeed", "must be >= 0 m/s");
    if (!(g.reverseTopSpeed > 0.0f)) return fail("gearbox.reverseTopSpeed", "must be > 0 m/s");

    const BrakeSettings& b = s.brakes;
    if (!(b.frontTorque >= 0.0f)) return fail("brakes.frontTorque", "must be >= 0 N m");
    if (!(b.rearTorque >= 0.0f)) return fail("brakes.rearTorque", "must be >= 0 N m");
    if (!(b.handbrakeTorque >= 0.0f)) return fail("brakes.handbrakeTorque", "must be >= 0 N m");

    const TyreSettings& t = s.tyre;
    if (!(t.longitudinalPeakSlip > 0.0f)) return fail("tyre.longitudinalPeakSlip", "must be > 0");
    if (!(t.lateralPeakSlip > 0.0f && t.lateralPeakSlip < 45.0f)) return fail("tyre.lateralPeakSlip", "must be 0 … 45 deg");
    if (!(t.longitudinalFriction > 0.0f)) return fail("tyre.longitudinalFriction", "must be > 0");
    if (!(t.lateralFriction > 0.0f)) return fail("tyre.lateralFriction", "must be > 0");
    // The lower of the two peaks is the limit: with peaks of 1.1 and 0.9, sliding friction may be
    // at most 0.9. So a sliding tyre is never set to grip better than one at its peak, in either
    // direction.
    if (!(t.slidingFriction > 0.0f && t.slidingFriction <= std::min(t.longitudinalFriction, t.lateralFriction)))
        return fail("tyre.slidingFriction", "must be > 0 and at most both peak frictions");
    // Counted in multiples of the peak slip, so 1 would put full sliding at the peak itself and
    // leave no range between the two.
    if (!(t.slidingSlip > 1.0f)) return fail("tyre.slidingSlip", "must be > 1 (multiples of the peak slip)");
    if (!(t.rollingResistance >= 0.0f)) return fail("tyre.rollingResistance", "must be >= 0");
    if (!(t.lowSpeed > 0.0f)) return fail("tyre.lowSpeed", "must be > 0 m/s");
    if (!(t.stickSpeed >= 0.0f)) return fail("tyre.stickSpeed", "must be >= 0 m/s");

    const AidsSettings& a = s.aids;
    if (!(a.absSlip > 0.0f)) return fail("aids.absSlip", "must be > 0");
    if (!(a.tcSlip > 0.0f)) return fail("aids.tcSlip", "must be > 0");
    if (!(a.controlGain >= 0.0f && a.controlGain <= 1.0f)) return fail("aids.controlGain", "must be 0 … 1");
    if (!(a.absMinSpeed >= 0.0f)) return fail("aids.absMinSpeed", "must be >= 0 m/s");
    if (!(a.espMinSpeed > 0.0f)) return fail("aids.espMinSpeed", "must be > 0 m/s");
    if (!(a.espThreshold >= 0.0f)) return fail("aids.espThreshold", "must be >= 0 rad/s");
    if (!(a.espGain >= 0.0f)) return fail("aids.espGain", "must be >= 0");
    if (!(a.espMaxTorque >= 0.0f)) return fail("aids.espMaxTorque", "must be >= 0 N m");
    if (!(a.espGripShare > 0.0f)) return fail("aids.espGripShare", "must be > 0");

    if (s.wheels.empty()) return fail("wheels", "needs at least one wheel");
    for (std::size_t i = 0; i < s.wheels.size(); ++i) {
        const WheelSettings& w = s.wheels[i];
        const std::string at = "wheels[" + std::to_string(i) + "].";
        if (!(w.radius > 0.0f)) return fail(at + "radius", "must be > 0 m");
        if (!(w.width >= 0.0f)) return fail(at + "width", "must be >= 0 m");
        if (!(w.inertia > 0.0f)) return fail(at + "inertia", "must be > 0 kg m^2");
        if (!(w.restLength > 0.0f)) return fail(at + "restLength", "must be > 0 m");
        // Travel beyond the rest length would make the fully compressed suspension length
        // negative. The defaults leave 0.30 - 0.20 = 0.10 m at the bump stop.
        if (!(w.maxTravel > 0.0f && w.maxTravel <= w.restLength)) return fail(at + "maxTravel", "must be > 0 and at most restLength");
        if (!(w.spring > 0.0f)) return fail(at + "spring", "must be > 0 N/m");
        if (!(w.damperCompression >= 0.0f)) return fail(at + "damperCompression", "must be >= 0 N s/m");
        if (!(w.damperRebound >= 0.0f)) return fail(at + "damperRebound", "must be >= 0 N s/m");
    }
    return {};
}

// For each wheel, adds the tyre radius to the compressed suspension length, which gives the
// mount's height, then subtracts the mount's offset to reach the reference point; the result is
// the mean. With 1200 kg, four default wheels and 9.81 m/s^2, the share is 2943 N, the sag 2943 /
// 35000 = 0.084 m and the height 0.31 + 0.216 - 0 = 0.526 m.
float restHeight(const VehicleSettings& s, float gravity) {
    // Without wheels the box lies on its underside, so its centre is half its height up. This also
    // keeps the division by the wheel count away from zero.
    if (s.wheels.empty()) return s.halfExtents.y;
    // Every wheel carries an equal share: close enough to spawn a car that then settles.
    float sum = 0.0f;
    for (const auto& w : s.wheels) {
        const float share = s.mass * gravity / static_cast<float>(s.wheels.size());
        // The bump stop limits the sag: a 10000 N/m spring under 2943 N would give 0.294 m, but
        // counts as 0.20 m with the default travel.
        const float sag = std::min(share / w.spring, w.maxTravel);
        // A mount below the reference point has a negative y and so raises the result: y = -0.1
        // adds 0.1 m.
        sum += w.radius + (w.restLength - sag) - w.position.y;
    }
    return sum / static_cast<float>(s.wheels.size());
}

}  // namespace vehicle
