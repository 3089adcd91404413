/*
 * Decides gears in a fixed order: a running shift finishes first, then the throttle may pick a
 * direction, and only then do the forward gears shift by rpm. A direction change takes effect in
 * the same step, while a timed shift keeps the old gear in place until its timer runs out.
 */
#include "platform/vehicle/model/Gearbox.h"

namespace vehicle {

float Gearbox::ratioOf(int gear) const {
    if (gear == 0) return 0.0f;
    if (gear < 0) return -settings_->reverseRatio * settings_->finalDrive;
    return settings_->forwardRatios[static_cast<std::size_t>(gear - 1)] * settings_->finalDrive;
}

void Gearbox::startShift(int to) {
    targetGear_ = to;
    shiftTimer_ = settings_->shiftTime;
    // Without a shift time `update` would not see a running timer, so the gear has to change here.
    if (shiftTimer_ <= 0.0f) gear_ = to;
}

void Gearbox::reset() {
    gear_ = targetGear_ = 0;
    shiftTimer_ = 0.0f;
}

void Gearbox::update(float dt, float throttle, float forwardSpeed, float rollingSpeed, float engineRpm,
                     const MotorSettings& engine) {
    if (shiftTimer_ > 0.0f) {
        shiftTimer_ -= dt;
        if (shiftTimer_ > 0.0f) return;
        shiftTimer_ = 0.0f;
        gear_ = targetGear_;
    }
    constexpr float kPressed = 0.05f;
    const float slow = settings_->reverseSpeed;
    // Direction: engaging drive or reverse from neutral (or from the other direction) happens only
    // near standstill; the clutch takes it up at once.
    if (throttle > kPressed && gear_ <= 0 && forwardSpeed > -slow) {
        gear_ = targetGear_ = 1;
        return;
    }
    if (throttle < -kPressed && gear_ >= 0 && forwardSpeed < slow) {
        gear_ = targetGear_ = -1;
        return;
    }
    if (gear_ <= 0) return;
    const float margin = settings_->shiftHysteresisRpm;
    // With the default settings, 5800 rpm in first gear without wheelspin becomes about 3190 in
    // second, above the 2800 needed.
    if (gear_ < forwardGears() && engineRpm >= engine.gearUpRpm &&
        roadRpm(gear_ + 1, rollingSpeed) >= settings_->downshiftRpm + margin) {
        startShift(gear_ + 1);
    } else if (gear_ > 1 && roadRpm(gear_, rollingSpeed) < settings_->downshiftRpm &&
               roadRpm(gear_ - 1, rollingSpeed) < engine.gearUpRpm - margin) {
        startShift(gear_ - 1);
    }
}

}  // namespace vehicle
