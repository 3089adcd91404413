#pragma once
// Everything that tunes one car, apart from its running state. Plain numbers with defaults, so a
// car can be described in data (see SettingsJson.h) and a preset can change only what differs.

#include <vector>

#include <glm/vec3.hpp>

#include "platform/engine/Result.h"
#include "platform/vehicle/model/Aids.h"
#include "platform/vehicle/model/Motor.h"
#include "platform/vehicle/model/Gearbox.h"
#include "platform/vehicle/model/Tyre.h"
#include "platform/vehicle/model/Wheel.h"

namespace vehicle {

struct VehicleSettings {
    float mass = 1200.0f;                       ///< kg
    glm::vec3 halfExtents{0.85f, 0.40f, 2.0f};  ///< collision box half size (m); also the inertia's box
    glm::vec3 centreOfMass{0.0f, -0.10f, 0.25f};///< m, from the chassis reference point (the box centre)
    float maxSteerAngle = 35.0f;                ///< road-wheel angle at full steer input (deg)
    float dragArea = 0.68f;                     ///< drag coefficient times frontal area (m^2)
    float airDensity = 1.225f;                  ///< kg/m^3
    int substeps = 4;                           ///< tyre and wheel substeps per physics step, >= 1
    float sleepSpeed = 0.05f;                   ///< a car slower than this (m/s, and rad/s turning) may sleep
    float sleepTime = 0.5f;                     ///< … once it has stayed that slow for this long (s)
    MotorSettings engine;
    GearboxSettings gearbox;
    BrakeSettings brakes;
    TyreSettings tyre;
    AidsSettings aids;
    std::vector<WheelSettings> wheels;          ///< at least one; the default car has four
};

/// Checks ranges and consistency; the message names the first field to fix.
engine::Result<void> validate(const VehicleSettings& settings);

/// Height (m) of the chassis reference point above flat ground when the car rests on its wheels.
float restHeight(const VehicleSettings& settings, float gravity = 9.81f);

}  // namespace vehicle
