/*
 * Runs a car's model inside the physics step and shows the result on its wheel objects. Settings
 * are chosen at creation; the model itself is built lazily by the first step that finds a usable
 * body, and rebuilt the same way after a disable. Between steps, writes and reset requests are
 * only stored, and the step hands them over. The late frame then reads the wheel states to pose
 * the visuals, while the reports fall back to settings or zero when no model exists.
 */
#include "platform/vehicle/VehicleController.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"
#include "platform/vehicle/model/CompactCar.h"
#include "platform/vehicle/model/RayCaster.h"
#include "platform/vehicle/model/SettingsJson.h"
#include "platform/vehicle/model/VehicleModel.h"

namespace vehicle {

VehicleController::VehicleController() : settings_(compactCar()) {}
VehicleController::~VehicleController() = default;

void VehicleController::onCreate() {
    // With no file, or one that fails to load, the compact car from the constructor stays in
    // force.
    if (settingsFile.empty()) return;
    auto loaded = readSettingsFile(engine().contentRoot() / settingsFile, compactCar());
    if (!loaded) {
        engine::logError(loaded.error().message + "; the default car is used", this);
        return;
    }
    settings_ = *loaded;
}

// Returns false while something it needs is absent; onStep then calls it again at the next step,
// so the work up to that point must bear repeating.
bool VehicleController::startModel() {
    physics::RigidBody* body = getComponent<physics::RigidBody>();
    physics::PhysicsWorld* world = physics::findWorld(engine());
    if (!body || !world) return false;
    // Written into the settings before they are validated, so the scene's override is checked with
    // the rest.
    if (maxSteerAngle > 0.0f) settings_.maxSteerAngle = maxSteerAngle;
    if (auto valid = validate(settings_); !valid) {
        engine::logError("Vehicle settings are not valid: " + valid.error().message, this);
        return false;
    }
    // The chassis reference point is the centre of the car's box, which may sit above the
    // entity's origin (a template whose origin is on the ground).
    const auto* box = getComponent<physics::BoxCollider>();
    chassisOffset_ = box ? box->center : glm::vec3(0.0f);
    body->setMass(settings_.mass);
    // Both vectors add up in the entity's frame: a box centre at y 0.6 and a centre of mass 0.2
    // below it give y 0.4.
    body->setCenterOfMass(chassisOffset_ + settings_.centreOfMass);
    world->syncTransforms();
    btRigidBody& chassis = body->bulletBody();
    if (!chassis.getCollisionShape()) return false;  // the body is built at the next physics step
    body_ = body;
    // The wheels see what the car collides with and a wheel can stand on: never triggers, the
    // car itself or any car's body (the layers in kCarLayers), which the broadphase then leaves
    // out before any shape is tested.
    const int layer = entity().layer();
    // Bullet filters by bits, so layer 3 becomes group 8.
    const auto group = static_cast<int>(1u << static_cast<unsigned>(layer));
    std::uint32_t wheelMask = engine().project().collisionMask(layer);
    for (const char* carLayer : kCarLayers) {
        if (auto index = engine().project().layerIndex(carLayer)) wheelMask &= ~(1u << static_cast<unsigned>(*index));
    }
    const auto mask = static_cast<int>(wheelMask);
    // The model holds a raw pointer to the caster, so the caster comes first. Replacing an old one
    // here is harmless because onStep has already dropped the model that used it.
    caster_ = std::make_unique<WorldRayCaster>(world->bulletWorld(), &chassis, group, mask);
    model_ = std::make_unique<VehicleModel>(world->bulletWorld(), chassis, settings_, caster_.get());
    // Looks up the listener at each call, so one set or replaced after the start still gets the
    // angles.
    model_->setSteerListener([this](std::size_t wheel, float degrees) {
        if (steerListener_) steerListener_(wheel, degrees);
    });
    wheelSpin_.assign(settings_.wheels.size(), 0.0f);
    return true;
}

void VehicleController::onStep() {
    // A lost body also ends its model, which refers to that body's Bullet object.
    if (!model_ || !body_) {
        model_.reset();
        if (!startModel()) return;
    }
    // Copied at each step, so a switch flipped during play counts from the next one.
    model_->setAbs(ABS);
    model_->setTc(TC);
    model_->setEsp(ESP);
    model_->setControl(control_);
    // A reset asked for before the model runs stays pending until the first step that has one.
    if (resetPending_) {
        model_->reset();
        resetPending_ = false;
    }
    model_->step(static_cast<float>(engine().time().fixedDelta));
}

void VehicleController::onLateFrame() {
    if (!model_) return;
    const auto& states = model_->wheels();
    const float dt = static_cast<float>(engine().time().deltaTime);
    // Stops at the shorter list, so a car may have fewer visuals than wheels.
    for (std::size_t i = 0; i < wheelVisuals.size() && i < states.size(); ++i) {
        engine::Transform* visual = wheelVisuals[i].get();
        if (!visual) continue;
        const WheelSettings& ws = settings_.wheels[i];
        // Keeps the angle within one turn so that the float stays precise: 6.2 rad plus 10 rad/s
        // over 0.016 s is 6.36, stored as about 0.077. Reverse spin keeps its negative sign.
        wheelSpin_[i] = std::fmod(wheelSpin_[i] + states[i].angularVelocity * dt, 6.2831853f);
        // The wheel centre hangs below its mount by the suspension's current length.
        visual->setLocalPosition(chassisOffset_ + ws.position - glm::vec3(0.0f, ws.restLength - states[i].compression, 0.0f));
        visual->setLocalEulerAngles({glm::degrees(wheelSpin_[i]), states[i].steerAngle, 0.0f});
    }
}

// Settings, control value and active driver survive; the next step builds a new model from them.
void VehicleController::onDisable() { model_.reset(); }

float VehicleController::forwardSpeed() const { return model_ ? model_->forwardSpeed() : 0.0f; }
float VehicleController::engineRpm() const { return model_ ? model_->engineRpm() : settings_.engine.idleRpm; }
float VehicleController::idleRpm() const { return settings_.engine.idleRpm; }
float VehicleController::gearUpRpm() const { return settings_.engine.gearUpRpm; }
int VehicleController::gear() const { return model_ ? model_->gear() : 0; }
// Follows the same rule as startModel, so the answer holds before the model has started.
float VehicleController::maxSteerAngleDegrees() const { return maxSteerAngle > 0.0f ? maxSteerAngle : settings_.maxSteerAngle; }

bool VehicleController::write(Driver driver, const VehicleControl& control) {
    if (driver != driver_) return false;
    control_ = control.clamped();
    return true;
}

void VehicleController::resetVehicle() { resetPending_ = true; }

void VehicleController::setSteerListener(std::function<void(std::size_t, float)> listener) {
    steerListener_ = std::move(listener);
}

void VehicleController::describe(engine::ComponentType<VehicleController>& type) {
    type.field("settingsFile", &VehicleController::settingsFile)
        .field("maxSteerAngle", &VehicleController::maxSteerAngle)
        .field("wheelVisuals", &VehicleController::wheelVisuals)
        .field("ABS", &VehicleController::ABS)
        .field("TC", &VehicleController::TC)
        .field("ESP", &VehicleController::ESP);
}

}  // namespace vehicle
