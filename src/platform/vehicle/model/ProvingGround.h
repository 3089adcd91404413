#pragma once
// A headless test track for a car's settings: a flat ground and a 15 % slope in a Bullet world of
// its own, and the standard manoeuvres, each on a fresh world, at the game's 0.02 s physics step.
//
//   rest_drift_m            largest distance the resting car moves in 10 s, no input (after 1 s to settle)
//   slope_slide_m           the same on the slope, nose uphill, handbrake pulled
//   zero_to_100_s           full throttle from standstill to 100 km/h
//   zero_to_100_tc_off_s    the same with traction control off
//   top_speed_kmh           full throttle until the speed stops rising (at most 120 s)
//   brake_100_abs_m         full brake from 100 km/h to standstill, ABS on: distance travelled
//   brake_100_noabs_m       the same with ABS off
//   abs_heading_change_deg  heading change while braking from 100 km/h with full steering, ABS on
//   noabs_wheels_locked     during the stop without ABS every wheel locked
//   tc_slip_on/off          mean slip ratio of the driven wheels in a 3 s full-throttle launch
//   esp_overshoot_on/off_deg  lane change at 100 km/h: largest heading away from the original
//                           heading in the 3 s after the steering is straight again
//   reverse_ok              negative throttle at standstill drives backwards in reverse gear
//   reverse_top_kmh         full negative throttle from standstill: the highest backward speed (15 s)
//   reset_upright           a car dropped on its roof stands on its wheels after reset

#include <utility>

#include <nlohmann/json.hpp>

#include "platform/vehicle/model/VehicleSettings.h"

namespace vehicle {

struct ProvingGroundFigures {
    float restDrift = 0.0f;          ///< m
    float slopeSlide = 0.0f;         ///< m
    float zeroTo100 = 0.0f;          ///< s; the run's length (120 s) if never reached
    float zeroTo100TcOff = 0.0f;     ///< s, traction control off; as zeroTo100
    float topSpeed = 0.0f;           ///< km/h
    float brake100Abs = 0.0f;        ///< m
    float brake100NoAbs = 0.0f;      ///< m
    float absHeadingChange = 0.0f;   ///< deg
    bool noAbsWheelsLocked = false;
    float tcSlipOn = 0.0f;
    float tcSlipOff = 0.0f;
    float espOvershootOn = 0.0f;     ///< deg
    float espOvershootOff = 0.0f;    ///< deg
    bool reverseOk = false;
    float reverseTop = 0.0f;         ///< km/h, backwards (a positive number)
    bool resetUpright = false;

    /// The figures under the keys listed above.
    nlohmann::json toJson() const;
};

/// Outcome of one stop from 100 km/h.
struct BrakeRun {
    float distance = 0.0f;       ///< m travelled from the first braking step to standstill
    float headingChange = 0.0f;  ///< deg, absolute
    bool allLocked = false;      ///< every wheel was reported locked at some step
    bool anyLocked = false;      ///< some wheel was
};

class ProvingGround {
public:
    static constexpr float kStep = 0.02f;  ///< s, the game's physics step

    /// `settings` must pass validate().
    explicit ProvingGround(VehicleSettings settings);

    ProvingGroundFigures run() const;

    float restDrift() const;
    float slopeSlide() const;
    /// Seconds to 100 km/h (first) and top speed in km/h (second) of one full-throttle run.
    std::pair<float, float> acceleration(bool tc = true) const;
    BrakeRun brakeFrom100(bool abs, float steer) const;
    float launchSlip(bool tc) const;
    float laneChangeOvershoot(bool esp) const;
    bool reverse() const;
    /// Highest backward speed (km/h, positive) in 15 s of full negative throttle from standstill.
    float reverseTopSpeed() const;
    bool resetUpright() const;

    const VehicleSettings& settings() const { return settings_; }

private:
    VehicleSettings settings_;
};

}  // namespace vehicle
