#pragma once
// The car's combustion engine: a full-throttle torque curve over rpm, an idle speed, a rev limiter
// and engine braking. `Motor` adds the running state (rpm, load) to its settings.

#include <vector>

namespace vehicle {

struct TorquePoint {
    float rpm = 0.0f;     ///< engine speed (rpm)
    float torque = 0.0f;  ///< full-throttle torque at that speed (N m)
};

struct MotorSettings {
    /// Full-throttle torque over rpm, rpm strictly increasing; linear between points, flat beyond the ends.
    std::vector<TorquePoint> torqueCurve = {{1000, 100}, {2000, 128}, {3000, 143}, {4000, 150},
                                            {5000, 146}, {6000, 133}, {6500, 120}};
    float idleRpm = 800.0f;       ///< engine speed with the clutch open and no throttle (rpm)
    float maxRpm = 6500.0f;       ///< rev limiter: no drive torque above this (rpm)
    float gearUpRpm = 5800.0f;    ///< the automatic gearbox shifts up here (rpm); also the rev gauge's end
    float inertia = 0.15f;        ///< engine and flywheel (kg m^2); sets how fast it revs with the clutch open
    float brakingTorque = 45.0f;  ///< engine braking at max rpm with the throttle closed (N m), linear from idle
};

class Motor {
public:
    explicit Motor(const MotorSettings& settings) : settings_(&settings), rpm_(settings.idleRpm) {}

    /// Full-throttle torque (N m) at `rpm`.
    float fullTorque(float rpm) const;
    /// Highest value of the torque curve (N m).
    float peakTorque() const;
    /// Net crank torque (N m) at `rpm` with throttle 0 … 1: drive minus engine braking, 0 above the limiter.
    float torque(float rpm, float throttle) const;

    /// Moves the rpm towards `targetRpm` no faster than the engine's inertia allows (dt in s).
    void revTowards(float targetRpm, float dt);
    /// Sets the rpm directly (clutch locked to the wheels); kept within idle … max + 200.
    void setRpm(float rpm);

    float rpm() const { return rpm_; }
    /// Drive load 0 … 1: share of the full torque asked for in the last step.
    float load() const { return load_; }
    void setLoad(float load) { load_ = load; }
    const MotorSettings& settings() const { return *settings_; }

private:
    const MotorSettings* settings_;
    float rpm_;
    float load_ = 0.0f;
};

}  // namespace vehicle
