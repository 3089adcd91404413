#pragma once
// One wheel's tyre contact over one physics step: wheel spin, brake, drive torque, ABS and TC
// against the ground, in substeps. The chassis is seen through its effective masses at the
// contact; the caller applies the returned impulses to the bodies.
//
// Each substep is linearly implicit in the slip velocities, so the stiff tyre (its force saturates
// within centimetres per second of slip at low speed) stays stable at any step length. Brakes are
// Coulomb friction on the wheel: they hold it, or slip at their full torque. Below the tyre's
// stick speed a braked or sideways-loaded contact holds with static friction, so a parked car
// neither creeps nor slides.

#include "platform/vehicle/model/Aids.h"
#include "platform/vehicle/model/Tyre.h"

namespace vehicle {

struct ContactInput {
    float dt = 0.02f;           ///< s
    int substeps = 4;           ///< >= 1
    float load = 0.0f;          ///< N pressing the tyre on the ground
    float friction = 1.0f;      ///< surface grip factor
    float forwardVelocity = 0.0f;  ///< contact point over the ground along the wheel (m/s)
    float sideVelocity = 0.0f;     ///< … across the wheel, positive to its right (m/s)
    float forwardMass = 0.0f;   ///< chassis effective mass at the contact along the wheel (kg)
    float sideMass = 0.0f;      ///< … across the wheel (kg)
    float angularVelocity = 0.0f;  ///< wheel spin (rad/s), positive rolling forwards
    float radius = 0.3f;        ///< m
    float inertia = 1.0f;       ///< kg m^2
    float driveTorque = 0.0f;   ///< from the drivetrain (N m), signed
    float brakeTorque = 0.0f;   ///< pedal and ESP brake (N m, >= 0); ABS may reduce it
    float fixedBrakeTorque = 0.0f;  ///< handbrake and rolling resistance (N m, >= 0); never reduced
    bool abs = false;
    bool tc = false;
};

struct ContactResult {
    float forwardImpulse = 0.0f;  ///< on the chassis along the wheel (N s)
    float sideImpulse = 0.0f;     ///< on the chassis across the wheel (N s)
    float angularVelocity = 0.0f; ///< wheel spin at the end of the step (rad/s)
    float slipRatio = 0.0f;       ///< at the end of the step
    float slipAngle = 0.0f;       ///< rad, at the end of the step
    float driveTorque = 0.0f;     ///< mean applied over the step (N m)
    float brakeTorque = 0.0f;     ///< mean available over the step (N m)
    bool absActive = false;
    bool tcActive = false;
    bool held = false;            ///< the last substep held the wheel and the contact still (brake and static friction)
    bool stuck = false;           ///< the last substep held the contact sideways with static friction
};

ContactResult solveContact(const TyreSettings& tyre, const AidsSettings& aids, const ContactInput& in);

/// Spin of a wheel off the ground over `dt`: drive torque, then the brake as friction towards 0.
float spinFreeWheel(float angularVelocity, float inertia, float driveTorque, float brakeTorque, float dt);

}  // namespace vehicle
