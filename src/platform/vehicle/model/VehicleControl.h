#pragma once
// The one control value that every driver of a car writes: the player's input component, an
// autopilot, a replay. The model reads it once per physics step and clamps it first.

#include <algorithm>
#include <cmath>

namespace vehicle {

struct VehicleControl {
    float steer = 0.0f;      ///< -1 (full left) … 1 (full right), scaled by the maximum steer angle
    float throttle = 0.0f;   ///< -1 … 1; negative drives backwards (selects reverse near standstill)
    float brake = 0.0f;      ///< 0 … 1 of the full brake torque
    float handbrake = 0.0f;  ///< 0 … 1 of the handbrake torque on the handbrake wheels

    /// Every input inside its range; NaN reads as 0 (released).
    VehicleControl clamped() const {
        const auto fit = [](float v, float lo, float hi) { return std::isnan(v) ? 0.0f : std::clamp(v, lo, hi); };
        return {fit(steer, -1.0f, 1.0f), fit(throttle, -1.0f, 1.0f), fit(brake, 0.0f, 1.0f), fit(handbrake, 0.0f, 1.0f)};
    }
    bool operator==(const VehicleControl&) const = default;
};

}  // namespace vehicle
