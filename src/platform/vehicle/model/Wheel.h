#pragma once
// One raycast wheel: where its suspension sits on the body, how it springs, and what it does
// (steer, drive, handbrake). `WheelState` is what the model reports about it after each step.

#include <glm/vec3.hpp>

namespace vehicle {

struct WheelSettings {
    /// Suspension mount on the body (m), from the chassis reference point (the collision box's
    /// centre); x right, y up, z forward. The wheel centre hangs `restLength` below it when unloaded.
    glm::vec3 position{0.0f, 0.0f, 0.0f};
    float radius = 0.31f;              ///< m
    float width = 0.20f;               ///< m, for rendering only
    float inertia = 1.0f;              ///< wheel, disc and half shaft about the axle (kg m^2)
    float restLength = 0.30f;          ///< unloaded suspension length, mount to wheel centre (m)
    float maxTravel = 0.20f;           ///< compression from the rest length to the bump stop (m)
    float spring = 35000.0f;           ///< spring rate (N/m)
    float damperCompression = 2600.0f; ///< damping while compressing (N s/m)
    float damperRebound = 3400.0f;     ///< damping while extending (N s/m)
    bool steered = false;              ///< turned by the steering input
    bool driven = false;               ///< receives engine torque (open differential: equal shares)
    bool handbrake = false;            ///< braked by the handbrake input
};

struct WheelState {
    bool contact = false;          ///< the ray found ground within the suspension's reach
    float compression = 0.0f;      ///< m, 0 at the rest length … maxTravel at the bump stop
    float load = 0.0f;             ///< suspension force pressing the tyre on the ground (N)
    float slipRatio = 0.0f;        ///< (wheel speed - ground speed) / max(|ground speed|, tyre low speed)
    float slipAngle = 0.0f;        ///< deg, positive when the contact slides to the wheel's right
    float angularVelocity = 0.0f;  ///< rad/s about the axle, positive rolling forwards
    float rotation = 0.0f;         ///< accumulated spin angle (rad) for rendering, wrapped to 0 … 2 pi
    float steerAngle = 0.0f;       ///< deg, positive to the right
    float driveTorque = 0.0f;      ///< N m applied in the last step
    float brakeTorque = 0.0f;      ///< N m the brakes could apply in the last step: pedal after ABS, ESP, handbrake, rolling resistance
    bool locked = false;           ///< not turning while the ground slides under it (> 1 m/s)
    bool absActive = false;        ///< ABS held the brake back in the last step
    bool tcActive = false;         ///< TC cut the drive torque in the last step
    glm::vec3 contactPoint{0.0f};  ///< world (m), valid with contact
    glm::vec3 contactNormal{0.0f, 1.0f, 0.0f};  ///< world, valid with contact
};

}  // namespace vehicle
