#include "platform/vehicle/model/VehicleModel.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "platform/vehicle/model/BulletVectors.h"
#include "platform/vehicle/model/ContactSolver.h"

namespace vehicle {

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kDegToRad = kPi / 180.0f;
constexpr float kRadPerSecToRpm = 60.0f / (2.0f * kPi);
constexpr float kPressed = 0.02f;           // inputs at or below this count as released
constexpr int kSleepProbeSteps = 10;        // a sleeping car re-casts its wheels this often
constexpr float kProbeTolerance = 0.01f;    // m of compression change that wakes it

btVector3 worldUp(const btRigidBody& body) {
    const btVector3 g = body.getGravity();
    return g.length2() > 1e-8f ? -g.normalized() : btVector3(0, 1, 0);
}

}  // namespace

VehicleModel::VehicleModel(btDynamicsWorld& world, btRigidBody& chassis, VehicleSettings settings, RayCaster* caster)
    : world_(&world),
      chassis_(&chassis),
      settings_(std::move(settings)),
      caster_(caster),
      motor_(settings_.engine),
      gearbox_(settings_.gearbox),
      abs_(settings_.aids.abs),
      tc_(settings_.aids.tc),
      esp_(settings_.aids.esp) {
    assert(validate(settings_).has_value());
    if (caster_ == nullptr) {
        ownCaster_ = std::make_unique<WorldRayCaster>(*world_, chassis_);
        caster_ = ownCaster_.get();
    }
    wheels_.resize(settings_.wheels.size());
    contacts_.resize(settings_.wheels.size());
    wheelTorque_.resize(settings_.wheels.size());
    espBrake_.resize(settings_.wheels.size());
    probe_.resize(settings_.wheels.size());
    float front = -1e9f;
    float rear = 1e9f;
    float drivenRadii = 0.0f;
    for (const auto& w : settings_.wheels) {
        front = std::max(front, w.position.z);
        rear = std::min(rear, w.position.z);
        drivenCount_ += w.driven ? 1 : 0;
        drivenRadii += w.driven ? w.radius : 0.0f;
    }
    drivenRadius_ = drivenCount_ > 0 ? drivenRadii / static_cast<float>(drivenCount_) : settings_.wheels.front().radius;
    wheelbase_ = std::max(front - rear, 0.5f);
    // The model decides when the car sleeps; Bullet's own thresholds would stop a crawling car.
    chassis_->forceActivationState(DISABLE_DEACTIVATION);
}

VehicleModel::~VehicleModel() = default;

btTransform VehicleModel::referenceTransform() const {
    btTransform t = chassis_->getWorldTransform();
    t.setOrigin(t * -toBt(settings_.centreOfMass));
    return t;
}

float VehicleModel::forwardSpeed() const {
    return static_cast<float>(chassis_->getLinearVelocity().dot(chassis_->getWorldTransform().getBasis().getColumn(2)));
}

bool VehicleModel::isFront(std::size_t wheel) const {
    return settings_.wheels[wheel].position.z > settings_.centreOfMass.z;
}

float VehicleModel::drivenWheelSpeed() const {
    if (drivenCount_ == 0) return 0.0f;
    float sum = 0.0f;
    for (std::size_t i = 0; i < wheels_.size(); ++i) {
        if (settings_.wheels[i].driven) sum += wheels_[i].angularVelocity;
    }
    return sum / static_cast<float>(drivenCount_);
}

btVector3 VehicleModel::groundVelocity(const Contact& contact) const {
    const btRigidBody* body = btRigidBody::upcast(contact.ground);
    if (body == nullptr) return {0, 0, 0};
    return body->getVelocityInLocalPoint(contact.point - body->getCenterOfMassPosition());
}

btScalar VehicleModel::effectiveMass(const btVector3& arm, const btVector3& direction) const {
    const btVector3 lever = arm.cross(direction);
    const btScalar inverse = chassis_->getInvMass() + (chassis_->getInvInertiaTensorWorld() * lever).dot(lever);
    return inverse > 0 ? 1 / inverse : 0;
}

void VehicleModel::pushGround(const Contact& contact, const btVector3& impulse) {
    // The ray callback hands out the hit object as const; a dynamic ground body takes the reaction.
    auto* body = const_cast<btRigidBody*>(btRigidBody::upcast(contact.ground));  // NOLINT
    if (body == nullptr || body->getInvMass() <= 0) return;
    body->activate();
    body->applyImpulse(-impulse, contact.point - body->getCenterOfMassPosition());
}

void VehicleModel::notifySteering() {
    if (!steerListener_) return;
    for (std::size_t i = 0; i < wheels_.size(); ++i) {
        if (settings_.wheels[i].steered) steerListener_(i, wheels_[i].steerAngle);
    }
}

void VehicleModel::step(float dt) {
    assert(dt > 0.0f);
    const float steer = control_.steer * settings_.maxSteerAngle;
    for (std::size_t i = 0; i < wheels_.size(); ++i) wheels_[i].steerAngle = settings_.wheels[i].steered ? steer : 0.0f;

    if (sleeping_) {
        if (!wantsToWake()) {
            motor_.revTowards(settings_.engine.idleRpm, dt);
            motor_.setLoad(0.0f);
            notifySteering();
            return;
        }
        wake();
    }
    stepAwake(dt);
    notifySteering();
}

void VehicleModel::castWheels() {
    const btTransform& t = chassis_->getWorldTransform();
    const btVector3 up = t.getBasis().getColumn(1);
    for (std::size_t i = 0; i < wheels_.size(); ++i) {
        const WheelSettings& ws = settings_.wheels[i];
        Contact& c = contacts_[i];
        WheelState& st = wheels_[i];
        c = Contact{};
        const btVector3 mount = t * toBt(ws.position - settings_.centreOfMass);
        const btScalar reach = ws.restLength + ws.radius;
        const RayHit hit = caster_->castRay(mount, mount - up * reach);
        st.contact = false;
        st.compression = 0.0f;
        if (!hit.hit) continue;
        const btScalar along = hit.normal.dot(up);
        if (along < 0.2f) continue;  // a wall or a steep edge, not something to roll on
        const float minLength = ws.restLength - ws.maxTravel;
        float length = static_cast<float>(hit.fraction * reach) - ws.radius;
        c.bottomed = length < minLength;
        length = std::max(length, minLength);
        c.valid = true;
        c.point = hit.point;
        c.normal = hit.normal;
        c.arm = hit.point - t.getOrigin();
        c.alongSuspension = along;
        c.ground = hit.object;
        c.friction = hit.friction;
        st.contact = true;
        st.compression = ws.restLength - length;
        st.contactPoint = toGlm(hit.point);
        st.contactNormal = toGlm(hit.normal);
    }
}

void VehicleModel::applySuspension(float dt) {
    for (std::size_t i = 0; i < wheels_.size(); ++i) {
        const WheelSettings& ws = settings_.wheels[i];
        const Contact& c = contacts_[i];
        WheelState& st = wheels_[i];
        st.load = 0.0f;
        if (!c.valid) continue;
        const btVector3 velocity = chassis_->getVelocityInLocalPoint(c.arm) - groundVelocity(c);
        const float closing = static_cast<float>(-velocity.dot(c.normal) / c.alongSuspension);  // m/s, compressing > 0
        const float damper = closing > 0.0f ? ws.damperCompression : ws.damperRebound;
        float force = ws.spring * st.compression + damper * closing;
        if (c.bottomed && closing > 0.0f) {
            // Bump stop: an inelastic stop of the closing speed within this step.
            force += static_cast<float>(effectiveMass(c.arm, c.normal)) * closing / dt;
        }
        force = std::max(force, 0.0f);
        st.load = force;
        const btVector3 impulse = c.normal * (force * dt);
        chassis_->applyImpulse(impulse, c.arm);
        pushGround(c, impulse);
    }
}

void VehicleModel::computeEsp(float* extraBrake) const {
    const AidsSettings& aids = settings_.aids;
    const float speed = forwardSpeed();
    if (!esp_ || speed < aids.espMinSpeed) return;
    int grounded = 0;
    float steer = 0.0f;
    int steered = 0;
    for (std::size_t i = 0; i < wheels_.size(); ++i) {
        grounded += wheels_[i].contact ? 1 : 0;
        if (settings_.wheels[i].steered) {
            steer += wheels_[i].steerAngle;
            ++steered;
        }
    }
    if (grounded * 2 < static_cast<int>(wheels_.size())) return;
    if (steered > 0) steer /= static_cast<float>(steered);
    const btVector3 up = chassis_->getWorldTransform().getBasis().getColumn(1);
    const float gravity = static_cast<float>(chassis_->getGravity().length());
    const float gripLimit = aids.espGripShare * settings_.tyre.lateralFriction * gravity / speed;
    const float wanted = std::clamp(speed * std::tan(steer * kDegToRad) / wheelbase_, -gripLimit, gripLimit);
    const float yaw = static_cast<float>(chassis_->getAngularVelocity().dot(up));
    const float error = yaw - wanted;
    if (std::abs(error) <= aids.espThreshold) return;
    const float torque = std::min(aids.espGain * (std::abs(error) - aids.espThreshold), aids.espMaxTorque);
    // Braking a left wheel (x < 0) turns the car left (negative yaw) and vice versa. Too much yaw
    // (or yaw the wrong way) is checked at the front, too little at the rear.
    const bool brakeLeft = error > 0.0f;
    const bool oversteer = std::abs(yaw) > std::abs(wanted) || yaw * wanted < 0.0f;
    for (std::size_t i = 0; i < wheels_.size(); ++i) {
        const bool left = settings_.wheels[i].position.x < 0.0f;
        if (left == brakeLeft && isFront(i) == oversteer) extraBrake[i] += torque;
    }
}

void VehicleModel::driveline(float dt, float* pedal) {
    const MotorSettings& es = settings_.engine;
    const GearboxSettings& gs = settings_.gearbox;
    const float throttle = control_.throttle;
    const int gear = gearbox_.gear();
    // The throttle drives in the gear's direction; against it (before the gearbox may switch
    // direction near standstill) it brakes.
    float drive = 0.0f;
    float braking = control_.brake;
    if (gear > 0) {
        drive = std::max(throttle, 0.0f);
        braking = std::max(braking, -throttle);
    } else if (gear < 0) {
        // Reverse is governed: the drive fades out over the last metre per second below the
        // reverse top speed, so the car backs up no faster than a driver would.
        constexpr float kGovernorBand = 1.0f;  // m/s
        const float backwards = std::max(-forwardSpeed(), 0.0f);
        drive = std::max(-throttle, 0.0f) * std::clamp((gs.reverseTopSpeed - backwards) / kGovernorBand, 0.0f, 1.0f);
        braking = std::max(braking, throttle);
    }
    *pedal = braking;

    float crank = 0.0f;
    const float ratio = gearbox_.ratio();
    if (gearbox_.shifting()) {
        // The clutch is open; the engine falls (or rises) to the speed of the gear coming in.
        const float next = drivenWheelSpeed() * gearbox_.ratioOf(gearbox_.targetGear()) * kRadPerSecToRpm;
        motor_.revTowards(std::max(next, es.idleRpm), dt);
    } else if (gear == 0 || drivenCount_ == 0) {
        motor_.revTowards(es.idleRpm + drive * (es.maxRpm - es.idleRpm) * 0.9f, dt);
    } else {
        const float coupled = std::max(drivenWheelSpeed() * ratio * kRadPerSecToRpm, 0.0f);
        const float slipping = es.idleRpm + drive * (gs.launchRpm - es.idleRpm);
        // The launch clutch closes as the driven wheels gather speed and is fully engaged by
        // clutchEngageSpeed; from there the engine turns with the wheels.
        const float rolling = std::abs(drivenWheelSpeed()) * drivenRadius_;
        const float share = std::clamp(rolling / gs.clutchEngageSpeed, 0.0f, 1.0f);
        const float engaged = share * share;
        if (coupled >= slipping || (engaged >= 1.0f && coupled >= es.idleRpm)) {
            motor_.setRpm(coupled);
            crank = motor_.torque(coupled, drive);
        } else if (drive > kPressed) {
            // The clutch slips: the engine's speed moves from the launch speed towards the
            // wheels' as the clutch closes, and it passes the engine's torque on.
            motor_.revTowards(std::max(slipping + (coupled - slipping) * engaged, es.idleRpm), dt);
            crank = motor_.torque(motor_.rpm(), drive);
        } else {
            // With the throttle closed below idle the clutch is open (no creeping).
            motor_.revTowards(es.idleRpm, dt);
        }
    }
    motor_.setLoad(std::clamp(crank / std::max(motor_.peakTorque(), 1.0f), 0.0f, 1.0f));
    const float total = crank * ratio * gs.efficiency;
    for (std::size_t i = 0; i < wheels_.size(); ++i) {
        wheelTorque_[i] = settings_.wheels[i].driven && drivenCount_ > 0 ? total / static_cast<float>(drivenCount_) : 0.0f;
    }
}

void VehicleModel::stepAwake(float dt) {
    const std::size_t count = wheels_.size();
    castWheels();
    // Velocities are still those the world step left (the model's impulses hold gravity up within
    // a step, so they would not read as rest afterwards).
    if (updateSleep(dt)) return;
    applySuspension(dt);

    std::fill(wheelTorque_.begin(), wheelTorque_.end(), 0.0f);
    std::fill(espBrake_.begin(), espBrake_.end(), 0.0f);
    float pedal = 0.0f;
    driveline(dt, &pedal);
    computeEsp(espBrake_.data());

    const btTransform& t = chassis_->getWorldTransform();
    const btMatrix3x3& basis = t.getBasis();
    const btVector3 forward = basis.getColumn(2);
    const btVector3 right = basis.getColumn(0);
    const btVector3 gravity = chassis_->getGravity();

    // Air drag at the centre of mass.
    const btVector3 v = chassis_->getLinearVelocity();
    chassis_->applyCentralImpulse(-v * (0.5f * settings_.airDensity * settings_.dragArea * v.length() * dt));

    // Gravity of this step is added now and taken back after the tyres, so that their friction
    // already holds against it; Bullet adds it again when the world steps.
    chassis_->setLinearVelocity(chassis_->getLinearVelocity() + gravity * dt);
    const BrakeSettings& brakes = settings_.brakes;
    // Each contact sees the chassis as the ones before it left it; the order flips every step so
    // that no side of the car is favoured.
    reversedOrder_ = !reversedOrder_;
    for (std::size_t k = 0; k < count; ++k) {
        const std::size_t i = reversedOrder_ ? count - 1 - k : k;
        const WheelSettings& ws = settings_.wheels[i];
        WheelState& st = wheels_[i];
        Contact& c = contacts_[i];
        const float brake = pedal * (isFront(i) ? brakes.frontTorque : brakes.rearTorque) + espBrake_[i];
        const float handbrake = ws.handbrake ? control_.handbrake * brakes.handbrakeTorque : 0.0f;
        if (!c.valid) {
            st.angularVelocity = spinFreeWheel(st.angularVelocity, ws.inertia, wheelTorque_[i], brake + handbrake, dt);
            st.slipRatio = st.slipAngle = 0.0f;
            st.driveTorque = wheelTorque_[i];
            st.brakeTorque = brake + handbrake;
            st.locked = st.absActive = st.tcActive = false;
            continue;
        }
        const float steer = st.steerAngle * kDegToRad;
        const btVector3 heading = forward * std::cos(steer) + right * std::sin(steer);
        btVector3 along = heading - c.normal * heading.dot(c.normal);
        if (along.length2() < 1e-8f) along = forward;
        along.normalize();
        const btVector3 across = c.normal.cross(along);
        const btVector3 velocity = chassis_->getVelocityInLocalPoint(c.arm) - groundVelocity(c);

        ContactInput in;
        in.dt = dt;
        in.substeps = settings_.substeps;
        in.load = st.load;
        in.friction = c.friction;
        in.forwardVelocity = static_cast<float>(velocity.dot(along));
        in.sideVelocity = static_cast<float>(velocity.dot(across));
        in.forwardMass = static_cast<float>(effectiveMass(c.arm, along));
        in.sideMass = static_cast<float>(effectiveMass(c.arm, across));
        in.angularVelocity = st.angularVelocity;
        in.radius = ws.radius;
        in.inertia = ws.inertia;
        in.driveTorque = wheelTorque_[i];
        in.brakeTorque = brake;
        in.fixedBrakeTorque = handbrake + settings_.tyre.rollingResistance * st.load * ws.radius;
        in.abs = abs_;
        in.tc = tc_;
        const ContactResult out = solveContact(settings_.tyre, settings_.aids, in);

        const btVector3 impulse = along * out.forwardImpulse + across * out.sideImpulse;
        chassis_->applyImpulse(impulse, c.arm);
        pushGround(c, impulse);
        c.along = along;
        c.across = across;
        c.forwardImpulse = out.forwardImpulse;
        c.sideImpulse = out.sideImpulse;
        c.frictionLimit = std::max(settings_.tyre.longitudinalFriction, settings_.tyre.lateralFriction) * st.load * c.friction * dt;
        c.brakeLimit = (brake + in.fixedBrakeTorque) * dt / ws.radius;
        c.held = out.held;
        c.stuck = out.stuck;
        st.angularVelocity = out.angularVelocity;
        st.slipRatio = out.slipRatio;
        st.slipAngle = out.slipAngle / kDegToRad;
        st.driveTorque = out.driveTorque;
        st.brakeTorque = out.brakeTorque;
        st.absActive = out.absActive;
        st.tcActive = out.tcActive;
        const float ground = std::abs(static_cast<float>(velocity.dot(along)));
        st.locked = ground > 1.0f && std::abs(out.angularVelocity) < 0.1f;
    }
    holdStatic();
    chassis_->setLinearVelocity(chassis_->getLinearVelocity() - gravity * dt);

    for (auto& st : wheels_) {
        st.rotation = std::fmod(st.rotation + st.angularVelocity * dt, 2.0f * kPi);
        if (st.rotation < 0.0f) st.rotation += 2.0f * kPi;
    }
    const float speed = forwardSpeed();
    gearbox_.update(dt, control_.throttle, speed, speed / drivenRadius_, motor_.rpm(), settings_.engine);
}

void VehicleModel::holdStatic() {
    // The tyre pass sees each contact once, so the contacts that hold still (a parked or stopping
    // car) leave a little of the chassis' motion between them. A few more rounds over those
    // contacts alone, within what the tyres and brakes can hold, take it out.
    constexpr int kRounds = 3;
    for (int round = 0; round < kRounds; ++round) {
        bool any = false;
        for (std::size_t i = 0; i < contacts_.size(); ++i) {
            Contact& c = contacts_[i];
            if (!c.valid || !(c.held || c.stuck)) continue;
            any = true;
            const btVector3 v = chassis_->getVelocityInLocalPoint(c.arm) - groundVelocity(c);
            float forward = c.forwardImpulse;
            float side = c.sideImpulse;
            if (c.held) {
                forward -= static_cast<float>(v.dot(c.along) * effectiveMass(c.arm, c.along));
                forward = std::clamp(forward, -c.brakeLimit, c.brakeLimit);
            }
            if (c.stuck) side -= static_cast<float>(v.dot(c.across) * effectiveMass(c.arm, c.across));
            const float total = std::sqrt(forward * forward + side * side);
            if (total > c.frictionLimit && total > 0.0f) {
                forward *= c.frictionLimit / total;
                side *= c.frictionLimit / total;
            }
            const btVector3 delta = c.along * (forward - c.forwardImpulse) + c.across * (side - c.sideImpulse);
            chassis_->applyImpulse(delta, c.arm);
            pushGround(c, delta);
            c.forwardImpulse = forward;
            c.sideImpulse = side;
        }
        if (!any) return;
    }
}

bool VehicleModel::updateSleep(float dt) {
    const float limit = settings_.sleepSpeed;
    bool resting = std::abs(control_.throttle) <= kPressed &&
                   chassis_->getLinearVelocity().length() < limit &&
                   chassis_->getAngularVelocity().length() < limit;
    btVector3 normal(0, 0, 0);
    for (std::size_t i = 0; i < wheels_.size() && resting; ++i) {
        resting = wheels_[i].contact && std::abs(wheels_[i].angularVelocity * settings_.wheels[i].radius) < limit;
        normal += contacts_[i].normal;
    }
    if (!resting) {
        restTimer_ = 0.0f;
        return false;
    }
    restTimer_ += dt;
    if (restTimer_ < settings_.sleepTime) return false;
    // Where gravity along the ground exceeds the rolling resistance only the brakes hold the car:
    // releasing them wakes it.
    const btVector3 up = worldUp(*chassis_);
    const btVector3 n = normal.safeNormalize();
    const float downhill = static_cast<float>(std::sqrt(std::max<btScalar>(0, 1 - n.dot(up) * n.dot(up))));
    const bool braked = control_.brake > kPressed || control_.handbrake > kPressed;
    if (downhill > settings_.tyre.rollingResistance && !braked) return false;
    heldByBrakes_ = downhill > settings_.tyre.rollingResistance;
    fallAsleep();
    return true;
}

void VehicleModel::fallAsleep() {
    sleeping_ = true;
    sleepProbe_ = 0;
    chassis_->setLinearVelocity({0, 0, 0});
    chassis_->setAngularVelocity({0, 0, 0});
    chassis_->clearForces();
    chassis_->forceActivationState(ISLAND_SLEEPING);
    for (std::size_t i = 0; i < wheels_.size(); ++i) probe_[i] = wheels_[i].contact ? wheels_[i].compression : -1.0f;
    for (auto& st : wheels_) {
        st.angularVelocity = 0.0f;
        st.slipRatio = st.slipAngle = 0.0f;
        st.locked = st.absActive = st.tcActive = false;
        st.driveTorque = 0.0f;
    }
}

bool VehicleModel::wantsToWake() {
    if (chassis_->getActivationState() != ISLAND_SLEEPING) return true;  // Bullet woke it: a hit
    if (std::abs(control_.throttle) > kPressed) return true;
    if (heldByBrakes_ && control_.brake <= kPressed && control_.handbrake <= kPressed) return true;
    if (++sleepProbe_ < kSleepProbeSteps) return false;
    sleepProbe_ = 0;
    castWheels();
    for (std::size_t i = 0; i < wheels_.size(); ++i) {
        const float now = wheels_[i].contact ? wheels_[i].compression : -1.0f;
        if (std::abs(now - probe_[i]) > kProbeTolerance) return true;
    }
    return false;
}

void VehicleModel::wake() {
    sleeping_ = false;
    restTimer_ = 0.0f;
    chassis_->forceActivationState(DISABLE_DEACTIVATION);
    chassis_->activate(true);
}

void VehicleModel::setForwardSpeed(float speed) {
    const btVector3 forward = chassis_->getWorldTransform().getBasis().getColumn(2);
    chassis_->setLinearVelocity(forward * speed);
    chassis_->setAngularVelocity({0, 0, 0});
    for (std::size_t i = 0; i < wheels_.size(); ++i) wheels_[i].angularVelocity = speed / settings_.wheels[i].radius;
    wake();
}

void VehicleModel::reset(float lift) {
    const btVector3 up = worldUp(*chassis_);
    btTransform reference = referenceTransform();
    const btMatrix3x3& basis = reference.getBasis();
    // Heading: the forward axis laid flat; a car standing on its nose or tail uses its roof instead.
    btVector3 forward = basis.getColumn(2) - up * basis.getColumn(2).dot(up);
    if (forward.length2() < 0.01f) forward = basis.getColumn(1) - up * basis.getColumn(1).dot(up);
    if (forward.length2() < 1e-6f) forward = btVector3(0, 0, 1) - up * up.z();
    forward.normalize();
    const btVector3 right = up.cross(forward);
    const btMatrix3x3 upright(right.x(), up.x(), forward.x(),
                              right.y(), up.y(), forward.y(),
                              right.z(), up.z(), forward.z());
    // Height: on the ground found below the car, at the resting height plus the lift.
    btVector3 origin = reference.getOrigin();
    const btVector3 from = origin + up * 2.0f;
    const RayHit ground = caster_->castRay(from, origin - up * 10.0f);
    const float gravity = static_cast<float>(chassis_->getGravity().length());
    if (ground.hit) {
        origin = ground.point + up * (restHeight(settings_, gravity > 0.0f ? gravity : 9.81f) + lift);
    } else {
        origin += up * lift;
    }
    reference.setBasis(upright);
    reference.setOrigin(origin);
    btTransform body = reference;
    body.setOrigin(reference * toBt(settings_.centreOfMass));
    chassis_->setWorldTransform(body);
    chassis_->setInterpolationWorldTransform(body);
    if (chassis_->getMotionState() != nullptr) chassis_->getMotionState()->setWorldTransform(body);
    chassis_->setLinearVelocity({0, 0, 0});
    chassis_->setAngularVelocity({0, 0, 0});
    chassis_->setInterpolationLinearVelocity({0, 0, 0});
    chassis_->setInterpolationAngularVelocity({0, 0, 0});
    chassis_->clearForces();
    for (auto& st : wheels_) {
        st.angularVelocity = 0.0f;
        st.slipRatio = st.slipAngle = 0.0f;
        st.locked = false;
    }
    wake();
}

}  // namespace vehicle
