#pragma once
// Brakes and driving aids. The aids' switches live in the model (the game sets them from its
// settings); these are their tuning values and initial switch positions.

namespace vehicle {

struct BrakeSettings {
    float frontTorque = 1800.0f;     ///< per wheel ahead of the centre of mass, at full pedal (N m)
    float rearTorque = 900.0f;       ///< per wheel behind the centre of mass, at full pedal (N m)
    float handbrakeTorque = 1500.0f; ///< per handbrake wheel at full handbrake (N m); ABS never limits it
};

struct AidsSettings {
    bool abs = true;               ///< initial ABS switch
    bool tc = true;                ///< initial traction control switch
    bool esp = true;               ///< initial stability control switch
    float absSlip = 0.09f;         ///< ABS holds braked wheels at this slip ratio (magnitude)
    float absMinSpeed = 1.0f;      ///< ABS works above this contact speed (m/s)
    float tcSlip = 0.09f;          ///< TC holds driven wheels at this slip ratio
    float controlGain = 0.3f;      ///< share of the gap to the target wheel speed ABS/TC close per substep, 0 … 1
    float espMinSpeed = 5.0f;      ///< ESP works above this speed (m/s)
    float espThreshold = 0.06f;    ///< yaw-rate error ESP tolerates (rad/s)
    float espGain = 6000.0f;       ///< brake torque per yaw-rate error beyond the threshold (N m per rad/s)
    float espMaxTorque = 2500.0f;  ///< most brake torque ESP adds to one wheel (N m)
    float espGripShare = 0.85f;    ///< the yaw rate ESP allows is capped at this share of what the grip allows
};

}  // namespace vehicle
