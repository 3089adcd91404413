#pragma once
// Automatic gearbox with a launch clutch. Gears are -1 (reverse), 0 (neutral), 1 … n.
//
// Shifts are decided on the road speed, not on how fast the driven wheels spin, so a launch with
// spinning wheels does not shift up into a gear the car is too slow for (and straight back down).
// An up-shift needs the engine at MotorSettings::gearUpRpm and the road speed to turn the engine
// at least `downshiftRpm + shiftHysteresisRpm` in the next gear; a down-shift needs the road speed
// to turn the engine below `downshiftRpm` in this gear and below `gearUpRpm - shiftHysteresisRpm`
// in the next lower one. While a shift runs the clutch is open and no torque reaches the wheels.

#include <vector>

#include "platform/vehicle/model/Motor.h"

namespace vehicle {

struct GearboxSettings {
    std::vector<float> forwardRatios = {3.73f, 2.05f, 1.36f, 1.03f, 0.82f};  ///< gear 1 … n, each > 0
    float reverseRatio = 3.55f;   ///< magnitude of the reverse ratio (> 0)
    float finalDrive = 4.06f;     ///< differential ratio
    float efficiency = 0.90f;     ///< share of the crank torque that reaches the wheels, 0 … 1
    float shiftTime = 0.30f;      ///< clutch open during a shift (s)
    float downshiftRpm = 2400.0f; ///< shift down below this engine speed at the road speed (rpm), gears 2 … n
    float shiftHysteresisRpm = 400.0f;  ///< margin (rpm) that keeps a shift from being undone at once
    float launchRpm = 4000.0f;    ///< engine speed the slipping clutch holds at full throttle from standstill (rpm)
    float clutchEngageSpeed = 2.8f;  ///< driven wheels' rolling speed (m/s) by which the launch clutch is fully engaged
    float reverseSpeed = 1.0f;    ///< below this forward speed (m/s) a negative throttle selects reverse, and vice versa
    float reverseTopSpeed = 10.0f;   ///< the engine's drive fades out towards this backward speed (m/s)
};

class Gearbox {
public:
    static constexpr float kRadPerSecToRpm = 60.0f / (2.0f * 3.14159265f);

    explicit Gearbox(const GearboxSettings& settings) : settings_(&settings) {}

    /// -1 reverse, 0 neutral, 1 … n.
    int gear() const { return gear_; }
    /// The gear a running shift ends in (else the current gear).
    int targetGear() const { return targetGear_; }
    bool shifting() const { return shiftTimer_ > 0.0f; }
    /// Signed ratio from the wheels to the crank including the final drive; negative in reverse,
    /// 0 in neutral. While shifting: the ratio of the gear being left.
    float ratio() const { return ratioOf(gear_); }
    float ratioOf(int gear) const;
    int forwardGears() const { return static_cast<int>(settings_->forwardRatios.size()); }

    /// Once per step after the wheels moved: selects drive or reverse from the throttle's sign
    /// and the forward speed (m/s), and shifts by the road speed. `rollingSpeed` is the driven
    /// wheels' angular velocity (rad/s) were they rolling at the road speed; `engineRpm` the
    /// engine's speed.
    void update(float dt, float throttle, float forwardSpeed, float rollingSpeed, float engineRpm, const MotorSettings& engine);
    /// Neutral, no shift running.
    void reset();

private:
    void startShift(int to);
    /// Engine speed (rpm) in forward `gear` at the road speed.
    float roadRpm(int gear, float rollingSpeed) const { return rollingSpeed * ratioOf(gear) * kRadPerSecToRpm; }

    const GearboxSettings* settings_;
    int gear_ = 0;
    int targetGear_ = 0;
    float shiftTimer_ = 0.0f;
};

}  // namespace vehicle
