#pragma once
// A raycast-wheel car on a Bullet rigid body: suspension, slip-based tyres, engine, automatic
// gearbox, brakes, handbrake, ABS, TC and ESP. The step is documented in README.md beside this file.
//
// Call `step(dt)` once per physics step, before the world steps. The model applies impulses to the
// chassis (and to dynamic bodies the wheels stand on); Bullet integrates them with everything else.
// While the car rests it puts the chassis to sleep, so a parked car does not creep or shake; it
// wakes on throttle, on releasing the brakes where they held it, when Bullet wakes the body
// (something hit it) or when the ground under a wheel changes.

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "platform/vehicle/model/Gearbox.h"
#include "platform/vehicle/model/Motor.h"
#include "platform/vehicle/model/RayCaster.h"
#include "platform/vehicle/model/VehicleControl.h"
#include "platform/vehicle/model/VehicleSettings.h"
#include "platform/vehicle/model/Wheel.h"

namespace vehicle {

class VehicleModel {
public:
    /// Told each step about each steered wheel: its index and its steer angle (deg).
    using SteerListener = std::function<void(std::size_t wheel, float steerAngle)>;

    /// `settings` must pass validate(). `chassis` is in `world` (see createChassis) and outlives
    /// the model; its gravity is the one the model works against. Without `caster` the wheels use
    /// a WorldRayCaster on `world` that ignores the chassis; a given caster must outlive the model.
    VehicleModel(btDynamicsWorld& world, btRigidBody& chassis, VehicleSettings settings, RayCaster* caster = nullptr);
    VehicleModel(const VehicleModel&) = delete;
    VehicleModel& operator=(const VehicleModel&) = delete;
    ~VehicleModel();

    /// Takes the inputs for the next steps; out-of-range values are clamped.
    void setControl(const VehicleControl& control) { control_ = control.clamped(); }
    const VehicleControl& control() const { return control_; }

    /// One physics step of `dt` seconds (> 0), before the world steps.
    void step(float dt);
    /// Upright where it stands: same x/z, set on the ground below plus `lift` metres, same
    /// heading, no velocity, wheels stopped, awake.
    void reset(float lift = 0.2f);
    /// Leaves sleep at once (call after moving the chassis from outside).
    void wake();
    /// Sets the chassis moving along its forward axis at `speed` (m/s, negative backwards) with
    /// the wheels rolling along and no turning: for cars that enter the world already driving.
    void setForwardSpeed(float speed);

    void setAbs(bool on) { abs_ = on; }
    void setTc(bool on) { tc_ = on; }
    void setEsp(bool on) { esp_ = on; }
    bool abs() const { return abs_; }
    bool tc() const { return tc_; }
    bool esp() const { return esp_; }

    /// Chassis velocity along its forward axis (m/s), positive forwards.
    float forwardSpeed() const;
    float engineRpm() const { return motor_.rpm(); }
    /// 0 … 1, share of the engine's peak torque it delivers.
    float engineLoad() const { return motor_.load(); }
    /// -1 reverse, 0 neutral, 1 … n.
    int gear() const { return gearbox_.gear(); }
    bool shifting() const { return gearbox_.shifting(); }
    float idleRpm() const { return settings_.engine.idleRpm; }
    float gearUpRpm() const { return settings_.engine.gearUpRpm; }
    const std::vector<WheelState>& wheels() const { return wheels_; }
    bool sleeping() const { return sleeping_; }

    void setSteerListener(SteerListener listener) { steerListener_ = std::move(listener); }

    const VehicleSettings& settings() const { return settings_; }
    btRigidBody& chassis() const { return *chassis_; }
    /// Placement of the chassis reference point (the collision box's centre).
    btTransform referenceTransform() const;

private:
    struct Contact {
        bool valid = false;
        bool bottomed = false;
        btVector3 point{0, 0, 0};
        btVector3 normal{0, 1, 0};
        btVector3 arm{0, 0, 0};  // from the centre of mass to the contact
        btScalar alongSuspension = 1;  // normal · chassis up
        const btCollisionObject* ground = nullptr;
        float friction = 1.0f;
        // Set by the tyre pass for the static pass.
        btVector3 along{0, 0, 1};
        btVector3 across{1, 0, 0};
        float forwardImpulse = 0.0f;
        float sideImpulse = 0.0f;
        float frictionLimit = 0.0f;  // N s the tyre can hold in this step
        float brakeLimit = 0.0f;     // N s at the contact the brake can hold in this step
        bool held = false;
        bool stuck = false;
    };

    void stepAwake(float dt);
    void holdStatic();
    void castWheels();
    void applySuspension(float dt);
    void computeEsp(float* extraBrake) const;
    void driveline(float dt, float* pedal);  // fills wheelTorque_
    bool updateSleep(float dt);  // true: fell asleep
    bool wantsToWake();
    void fallAsleep();
    void notifySteering();
    btVector3 groundVelocity(const Contact& contact) const;
    btScalar effectiveMass(const btVector3& arm, const btVector3& direction) const;
    void pushGround(const Contact& contact, const btVector3& impulse);
    float drivenWheelSpeed() const;
    bool isFront(std::size_t wheel) const;

    btDynamicsWorld* world_;
    btRigidBody* chassis_;
    VehicleSettings settings_;
    std::unique_ptr<RayCaster> ownCaster_;
    RayCaster* caster_;
    Motor motor_;
    Gearbox gearbox_;
    VehicleControl control_;
    std::vector<WheelState> wheels_;
    std::vector<Contact> contacts_;
    std::vector<float> wheelTorque_;    // per step: drive torque per wheel (N m)
    std::vector<float> espBrake_;       // per step: ESP brake torque per wheel (N m)
    std::vector<float> probe_;          // compressions seen when the car fell asleep
    SteerListener steerListener_;
    float wheelbase_ = 2.5f;
    int drivenCount_ = 0;
    float drivenRadius_ = 0.31f;        // mean radius of the driven wheels (m)
    bool abs_;
    bool tc_;
    bool esp_;
    bool sleeping_ = false;
    bool heldByBrakes_ = false;
    bool reversedOrder_ = false;
    float restTimer_ = 0.0f;
    int sleepProbe_ = 0;
};

}  // namespace vehicle
