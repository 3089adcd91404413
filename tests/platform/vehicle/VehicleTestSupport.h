/*
 * Gives the model tests a ready world and car without the engine. FlatWorld owns the Bullet
 * objects and the ground plane at y = 0; CarOnFlat adds a chassis and the model that drives it.
 * Tests set controls on the car and advance with step() or run(), which keep model and world at
 * the same pace.
 */
#pragma once
// A flat Bullet world with one car on it, stepped like the game does: the car, then the world.

#include <memory>

#include <btBulletDynamicsCommon.h>

#include "platform/vehicle/model/Chassis.h"
#include "platform/vehicle/model/CompactCar.h"
#include "platform/vehicle/model/VehicleModel.h"

namespace vehicle::testing {

constexpr float kDt = 0.02f;

class FlatWorld {
public:
    FlatWorld() {
        world.setGravity(btVector3(0, -9.81f, 0));
        ground.setFriction(1.0f);
        world.addRigidBody(&ground);
    }
    // The ground is declared after the world and so is destroyed before it; it has to be taken out
    // first.
    ~FlatWorld() { world.removeRigidBody(&ground); }
    FlatWorld(const FlatWorld&) = delete;
    FlatWorld& operator=(const FlatWorld&) = delete;

    btDefaultCollisionConfiguration config;
    // Member order matters: each object is built from ones declared above it and destroyed before
    // them.
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    btStaticPlaneShape plane{btVector3(0, 1, 0), 0};
    btRigidBody ground{0.0f, nullptr, &plane};
};

/// A car resting on the flat world at the origin, facing +z.
class CarOnFlat {
public:
    explicit CarOnFlat(VehicleSettings settings = compactCar(), RayCaster* caster = nullptr)
        : chassis(createChassis(settings, btTransform(btQuaternion::getIdentity(), btVector3(0, restHeight(settings), 0)))) {
        // The chassis joins the world before the model is built on both. The settings are moved
        // last, after the initialiser has read them.
        flat.world.addRigidBody(chassis.body.get());
        car = std::make_unique<VehicleModel>(flat.world, *chassis.body, std::move(settings), caster);
    }
    ~CarOnFlat() {
        // The model refers to the body and the world, so it goes first.
        car.reset();
        flat.world.removeRigidBody(chassis.body.get());
    }
    CarOnFlat(const CarOnFlat&) = delete;
    CarOnFlat& operator=(const CarOnFlat&) = delete;

    void step() {
        car->step(kDt);
        // With 0 substeps Bullet advances by exactly kDt in one step, not in its own fixed steps.
        flat.world.stepSimulation(kDt, 0);
    }
    void run(float seconds) {
        for (int i = 0, n = static_cast<int>(seconds / kDt + 0.5f); i < n; ++i) step();
    }
    btVector3 position() const { return car->referenceTransform().getOrigin(); }

    FlatWorld flat;
    Chassis chassis;
    std::unique_ptr<VehicleModel> car;
};

}  // namespace vehicle::testing
