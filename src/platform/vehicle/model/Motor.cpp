/*
 * Interpolates the torque curve, blends drive with engine braking by throttle, and keeps the
 * running rpm. The torque queries take rpm as an argument and leave the stored one alone;
 * `revTowards` and `setRpm` change it, and both clamp it to the same range, from idle to 200 rpm
 * above the limiter.
 */
#include "platform/vehicle/model/Motor.h"

#include <algorithm>
#include <cmath>

namespace vehicle {

float Motor::fullTorque(float rpm) const {
    const auto& curve = settings_->torqueCurve;
    if (curve.empty()) return 0.0f;
    if (rpm <= curve.front().rpm) return curve.front().torque;
    if (rpm >= curve.back().rpm) return curve.back().torque;
    const auto upper = std::upper_bound(curve.begin(), curve.end(), rpm,
                                        [](float value, const TorquePoint& p) { return value < p.rpm; });
    // The two returns above keep `upper` off both ends of the curve, so `lower` exists. At 2500
    // rpm the default curve gives 128 + 0.5 * 15 = 135.5.
    const auto lower = upper - 1;
    const float t = (rpm - lower->rpm) / (upper->rpm - lower->rpm);
    return lower->torque + t * (upper->torque - lower->torque);
}

float Motor::peakTorque() const {
    float peak = 0.0f;
    for (const auto& p : settings_->torqueCurve) peak = std::max(peak, p.torque);
    return peak;
}

float Motor::torque(float rpm, float throttle) const {
    const auto& s = *settings_;
    const float drive = rpm >= s.maxRpm ? 0.0f : throttle * fullTorque(rpm);
    const float spread = std::max(s.maxRpm - s.idleRpm, 1.0f);
    const float braking = s.brakingTorque * std::clamp((rpm - s.idleRpm) / spread, 0.0f, 1.0f);
    return drive - (1.0f - throttle) * braking;
}

void Motor::revTowards(float targetRpm, float dt) {
    const auto& s = *settings_;
    // Free revving: peak torque against the inertia, converted from rad/s^2 to rpm/s.
    constexpr float kRadPerSecToRpm = 60.0f / (2.0f * 3.14159265f);
    // The defaults give 150 / 0.15 = 1000 rad/s^2, about 9550 rpm/s, so at most 191 rpm in 0.02 s.
    const float rate = peakTorque() / std::max(s.inertia, 1e-3f) * kRadPerSecToRpm;
    const float step = rate * dt;
    rpm_ += std::clamp(targetRpm - rpm_, -step, step);
    rpm_ = std::clamp(rpm_, s.idleRpm, s.maxRpm + 200.0f);
}

void Motor::setRpm(float rpm) { rpm_ = std::clamp(rpm, settings_->idleRpm, settings_->maxRpm + 200.0f); }

}  // namespace vehicle
