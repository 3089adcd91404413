#pragma once
// Automatic gearbox with a slipping launch clutch. Gears are -1 (reverse), 0 (neutral), 1 … n.
// Up-shifts happen at EngineSettings::gearUpRpm, down-shifts at `downshiftRpm`; while a shift
// runs the clutch is open and no torque reaches the wheels.

#include <vector>

#include "platform/vehicle/model/Engine.h"

namespace vehicle {

struct GearboxSettings {
    std::vector<float> forwardRatios = {3.73f, 2.05f, 1.36f, 1.03f, 0.82f};  ///< gear 1 … n, each > 0
    float reverseRatio = 3.20f;   ///< magnitude of the reverse ratio (> 0)
    float finalDrive = 4.06f;     ///< differential ratio
    float efficiency = 0.90f;     ///< share of the crank torque that reaches the wheels, 0 … 1
    float shiftTime = 0.30f;      ///< clutch open during a shift (s)
    float downshiftRpm = 2400.0f; ///< shift down below this engine speed (rpm), gears 2 … n
    float launchRpm = 4000.0f;    ///< engine speed the slipping clutch holds at full throttle from standstill (rpm)
    float reverseSpeed = 1.0f;    ///< below this forward speed (m/s) a negative throttle selects reverse, and vice versa
};

class Gearbox {
public:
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
    /// and the forward speed (m/s), and shifts by the engine speed (rpm) the wheels turn it at.
    void update(float dt, float throttle, float forwardSpeed, float coupledRpm, const EngineSettings& engine);
    /// Neutral, no shift running.
    void reset();

private:
    void startShift(int to);

    const GearboxSettings* settings_;
    int gear_ = 0;
    int targetGear_ = 0;
    float shiftTimer_ = 0.0f;
};

}  // namespace vehicle
