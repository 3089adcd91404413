#include "platform/vehicle/model/ContactSolver.h"

#include <algorithm>
#include <cmath>

namespace vehicle {

namespace {

float signOf(float v) { return v > 0.0f ? 1.0f : (v < 0.0f ? -1.0f : 0.0f); }

/// Longitudinal force magnitude (N, per unit friction) the tyre makes at slip ratio `slip` and the
/// current slip angle: the force that the aids aim for.
float forceAtSlip(const TyreSettings& tyre, float slip, float slipAngle, float load) {
    return std::abs(tyreForce(tyre, slip, slipAngle, load).longitudinal);
}

}  // namespace

float spinFreeWheel(float angularVelocity, float inertia, float driveTorque, float brakeTorque, float dt) {
    const float spun = angularVelocity + driveTorque * dt / inertia;
    const float stop = brakeTorque * dt / inertia;
    if (std::abs(spun) <= stop) return 0.0f;
    return spun - signOf(spun) * stop;
}

ContactResult solveContact(const TyreSettings& tyre, const AidsSettings& aids, const ContactInput& in) {
    ContactResult out;
    const int n = std::max(in.substeps, 1);
    const float h = in.dt / static_cast<float>(n);
    const float r = in.radius;
    const float inertia = in.inertia;
    const float load = std::max(in.load, 0.0f);
    const float mx = std::max(in.forwardMass, 1e-3f);
    const float my = std::max(in.sideMass, 1e-3f);
    const float grip = in.friction;
    const float peakX = tyre.longitudinalFriction * load * grip;  // N
    const float peakY = tyre.lateralFriction * load * grip;
    const float peak = std::max(peakX, peakY);

    float vx = in.forwardVelocity;
    float vy = in.sideVelocity;
    float w = in.angularVelocity;
    float impulseX = 0.0f;
    float impulseY = 0.0f;
    float driveSum = 0.0f;
    float brakeSum = 0.0f;

    for (int k = 0; k < n; ++k) {
        const float vd = std::max(std::abs(vx), tyre.lowSpeed);
        const float slipVelocity = w * r - vx;
        const float slipRatio = slipVelocity / vd;
        const float slipAngle = std::atan(vy / vd);
        const TyreForce force = tyreForce(tyre, slipRatio, slipAngle, load);
        const float fx = force.longitudinal * grip;             // along the slip velocity
        const float dfx = force.dLongitudinal * grip / vd;      // per m/s of slip velocity
        const float fy = -force.lateral * grip;                 // against the sideways velocity
        const float dAngle = (1.0f / vd) / (1.0f + (vy / vd) * (vy / vd));
        const float dfy = force.dLateral * grip * dAngle;       // per m/s of sideways velocity

        // ABS and TC: the torque that holds the wheel at the target slip (what the tyre carries
        // there) plus the torque that closes a share of the gap to the target wheel speed within
        // this substep. Below the target (ABS) or above it (TC) the cap stays out of the way.
        float brake = in.brakeTorque;
        if (in.abs && brake > 0.0f && std::abs(vx) > aids.absMinSpeed) {
            const float travel = signOf(vx);
            const float targetSpin = travel * (std::abs(vx) - aids.absSlip * vd) / r;
            const float faster = travel * (w - targetSpin);  // wheel speed above the target (rad/s)
            const float hold = r * grip * forceAtSlip(tyre, aids.absSlip, slipAngle, load);
            const float cap = std::max(0.0f, hold + aids.controlGain * inertia * faster / h);
            if (cap < brake) {
                brake = cap;
                out.absActive = true;
            }
        }
        float drive = in.driveTorque;
        if (in.tc && drive != 0.0f) {
            const float push = signOf(drive);
            const float targetSpin = (vx + push * aids.tcSlip * vd) / r;
            const float slower = push * (targetSpin - w);  // wheel speed below the target (rad/s)
            const float hold = r * grip * forceAtSlip(tyre, aids.tcSlip, slipAngle, load);
            const float cap = std::max(0.0f, hold + aids.controlGain * inertia * slower / h);
            if (cap < std::abs(drive)) {
                drive = push * cap;
                out.tcActive = true;
            }
        }
        const float brakeCap = brake + in.fixedBrakeTorque;  // N m
        driveSum += drive;
        brakeSum += brakeCap;

        // Longitudinal: forward impulse on the chassis p and the wheel's new spin w1.
        float p = 0.0f;
        float w1 = w;
        bool solved = false;
        bool rolled = false;  // w1 follows p (the wheel turns); else it is held at 0
        const bool slow = std::abs(vx) < tyre.stickSpeed && std::abs(w * r) < tyre.stickSpeed;
        if (brakeCap > 0.0f && slow) {
            // Static hold: the brake stops the wheel and the tyre stops the contact.
            const float hold = -mx * vx;
            const float needed = -inertia * w - drive * h + hold * r;
            if (std::abs(needed) <= brakeCap * h && std::abs(hold) <= peakX * h) {
                p = hold;
                w1 = 0.0f;
                solved = true;
            }
        }
        out.held = solved;
        if (!solved) {
            // Rolling with the brake slipping against rotation direction `turning`.
            const auto roll = [&](float turning) {
                const float torque = drive - brakeCap * turning;
                const float coupling = r * r / inertia + 1.0f / mx;
                const float accel = torque * h * r / inertia;
                const float dvs = (accel - coupling * h * fx) / (1.0f + coupling * h * dfx);
                p = std::clamp(h * (fx + dfx * dvs), -peak * h, peak * h);
                w1 = w + torque * h / inertia - p * r / inertia;
                rolled = true;
            };
            float turning = signOf(w) != 0.0f ? signOf(w) : signOf(drive);
            if (brakeCap <= 0.0f) {
                roll(0.0f);
            } else {
                bool accepted = false;
                if (turning != 0.0f) {
                    roll(turning);
                    accepted = w1 * turning >= 0.0f;
                }
                if (!accepted) {
                    // The brake stops the wheel within the substep: locked, the tyre slides.
                    const float lockRatio = -vx / vd;
                    const TyreForce locked = tyreForce(tyre, lockRatio, slipAngle, load);
                    const float fl = locked.longitudinal * grip;
                    const float dfl = locked.dLongitudinal * grip / vd;
                    const float pl = std::clamp(h * fl / (1.0f + h * dfl / mx), -peak * h, peak * h);
                    const float needed = -inertia * w - drive * h + pl * r;
                    if (std::abs(needed) <= brakeCap * h) {
                        p = pl;
                        w1 = 0.0f;
                        rolled = false;
                    } else {
                        turning = -signOf(needed);
                        roll(turning);
                        if (w1 * turning < 0.0f) w1 = 0.0f;
                    }
                }
            }
        }

        // Lateral: static friction when slow, else the slip curve, never reversing the slide.
        float q = 0.0f;
        out.stuck = std::abs(vx) < tyre.stickSpeed && std::abs(vy) < tyre.stickSpeed;
        if (out.stuck) {
            q = std::clamp(-my * vy, -peakY * h, peakY * h);
        } else {
            q = h * fy / (1.0f + h * dfy / my);
            const float stop = my * std::abs(vy);
            q = std::clamp(q, -stop, stop);
        }
        // Friction circle.
        const float total = std::sqrt(p * p + q * q);
        if (total > peak * h && total > 0.0f) {
            const float scale = peak * h / total;
            if (rolled) w1 += p * (1.0f - scale) * r / inertia;
            p *= scale;
            q *= scale;
        }

        vx += p / mx;
        vy += q / my;
        w = w1;
        impulseX += p;
        impulseY += q;
    }

    const float vd = std::max(std::abs(vx), tyre.lowSpeed);
    out.forwardImpulse = impulseX;
    out.sideImpulse = impulseY;
    out.angularVelocity = w;
    out.slipRatio = (w * r - vx) / vd;
    out.slipAngle = std::atan(vy / vd);
    out.driveTorque = driveSum / static_cast<float>(n);
    out.brakeTorque = brakeSum / static_cast<float>(n);
    return out;
}

}  // namespace vehicle
