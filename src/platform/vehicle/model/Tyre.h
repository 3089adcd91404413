#pragma once
// Slip-based tyre forces. Slip ratio and slip angle are normalised by their peak values and
// combined into one slip s (s = 1 at the peak); the friction coefficient follows a curve of s
// that rises to the peak, falls to the sliding value by `slidingSlip` and stays there. While the
// tyre grips the force is split between the two directions in proportion to their normalised
// slips; as it slides the split turns to the direction the contact patch slides in.

namespace vehicle {

struct TyreSettings {
    float longitudinalPeakSlip = 0.10f;  ///< slip ratio at the peak driving / braking force
    float lateralPeakSlip = 7.0f;        ///< slip angle at the peak cornering force (deg)
    float longitudinalFriction = 1.10f;  ///< peak friction coefficient along the wheel
    float lateralFriction = 1.05f;       ///< peak friction coefficient across the wheel
    float slidingFriction = 0.85f;       ///< friction coefficient of a fully sliding tyre, both directions
    float slidingSlip = 3.0f;            ///< combined slip (multiples of the peak) from which the tyre slides fully
    float rollingResistance = 0.012f;    ///< rolling resistance coefficient (force / load)
    float lowSpeed = 1.0f;               ///< slip ratio and angle are taken against no less than this speed (m/s)
    float stickSpeed = 0.3f;             ///< below this contact speed (m/s) the tyre holds with static (peak) friction
};

/// Forces of one tyre for a slip state, per unit of the surface's friction.
struct TyreForce {
    float longitudinal = 0.0f;  ///< along the wheel (N), in the direction of the slip ratio's sign
    float lateral = 0.0f;       ///< across the wheel (N), in the direction of the slip angle's sign
    float dLongitudinal = 0.0f; ///< d longitudinal / d slip ratio (N), >= 0 (the falling part reads 0)
    float dLateral = 0.0f;      ///< d lateral / d slip angle (N per rad), >= 0
};

/// `slipRatio` (wheel speed minus ground speed over ground speed), `slipAngle` (rad, its tangent is
/// the sideways over the forward speed) and the tyre's `load` (N, >= 0).
TyreForce tyreForce(const TyreSettings& settings, float slipRatio, float slipAngle, float load);

/// The friction curve over the combined slip, 0 at 0, 1 at the peak (s = 1), `slideRatio` from
/// `slidingSlip` on. `slope` receives its derivative.
float frictionShape(float s, float slideRatio, float slidingSlip, float* slope);

}  // namespace vehicle
