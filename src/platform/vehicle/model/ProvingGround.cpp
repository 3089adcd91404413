/*
 * Drives a car with the given settings through scripted manoeuvres in a small Bullet world and
 * turns what it does into figures. Each manoeuvre builds its own `Run`, with a fresh track,
 * chassis and vehicle model, so no state carries over and their order does not matter. The usual
 * pattern is to let the car settle, set the controls once, then step at a fixed interval while
 * sampling position, speed, heading or wheel state. Controls stay in force until they are set
 * again.
 */
#include "platform/vehicle/model/ProvingGround.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <tuple>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "platform/vehicle/model/Chassis.h"
#include "platform/vehicle/model/VehicleModel.h"

namespace vehicle {

namespace {

constexpr float kDt = ProvingGround::kStep;
constexpr float kPi = 3.14159265f;
constexpr float kKmh100 = 100.0f / 3.6f;
constexpr float kSlope = 0.15f;  // rise over run

/// The world: a flat ground at y = 0 around the origin and the slope, off to the side (x = -60),
/// rising towards +z.
class Track {
public:
    Track() {
        world_.setGravity(btVector3(0, -9.81f, 0));
        flat_ = addStatic(std::make_unique<btStaticPlaneShape>(btVector3(0, 1, 0), 0), btTransform::getIdentity());
        // A negative turn about +x lifts the +z end: atan(0.15) is about 8.5 degrees.
        slopeRotation_ = btQuaternion(btVector3(1, 0, 0), -std::atan(kSlope));
        const btVector3 normal = btMatrix3x3(slopeRotation_).getColumn(1);
        // The box is 1 m thick, so its centre sits half a metre below the surface, along the
        // normal. Over its 40 m half length the surface drops about 5.93 m from the middle's 6 m,
        // which leaves the low end just above the flat ground.
        const btVector3 centre = slopeTop() - normal * 0.5f;
        slope_ = addStatic(std::make_unique<btBoxShape>(btVector3(6, 0.5f, 40)), btTransform(slopeRotation_, centre));
    }
    ~Track() {
        // The world holds plain pointers to the bodies, and `bodies_` is destroyed before
        // `world_`, so they have to be taken out first.
        for (auto& body : bodies_) world_.removeRigidBody(body.get());
    }
    Track(const Track&) = delete;
    Track& operator=(const Track&) = delete;

    btDiscreteDynamicsWorld& world() { return world_; }
    /// Middle of the slope's surface.
    static btVector3 slopeTop() { return {-60, 6, 0}; }
    const btQuaternion& slopeRotation() const { return slopeRotation_; }

private:
    btRigidBody* addStatic(std::unique_ptr<btCollisionShape> shape, const btTransform& placement) {
        // Mass 0 makes the body static in Bullet. With no motion state the placement is set by
        // hand, before the world takes the body in and works out its bounds.
        auto body = std::make_unique<btRigidBody>(0.0f, nullptr, shape.get());
        body->setWorldTransform(placement);
        body->setFriction(1.0f);
        world_.addRigidBody(body.get());
        shapes_.push_back(std::move(shape));
        bodies_.push_back(std::move(body));
        return bodies_.back().get();
    }

    // Declaration order matters: the world is built from pointers to the four objects above it,
    // and they must outlive it. Shapes come before bodies so that each body is destroyed before
    // the shape it points to.
    btDefaultCollisionConfiguration config_;
    btCollisionDispatcher dispatcher_{&config_};
    btDbvtBroadphase broadphase_;
    btSequentialImpulseConstraintSolver solver_;
    btDiscreteDynamicsWorld world_{&dispatcher_, &broadphase_, &solver_, &config_};
    std::vector<std::unique_ptr<btCollisionShape>> shapes_;
    std::vector<std::unique_ptr<btRigidBody>> bodies_;
    btRigidBody* flat_ = nullptr;
    btRigidBody* slope_ = nullptr;
    btQuaternion slopeRotation_;
};

/// A car on a track; steps the car, then the world.
class Run {
public:
    Run(const VehicleSettings& settings, const btTransform& reference) {
        chassis_ = createChassis(settings, reference);
        track_.world().addRigidBody(chassis_.body.get());
        // The model works on a body that is already in the world, so it is created last; as the
        // last of the three owners declared, it is also destroyed first.
        model_ = std::make_unique<VehicleModel>(track_.world(), *chassis_.body, settings);
    }
    /// On the flat ground at the origin, facing +z, resting on its wheels.
    static btTransform onFlat(const VehicleSettings& s) {
        return btTransform(btQuaternion::getIdentity(), btVector3(0, restHeight(s), 0));
    }
    ~Run() { track_.world().removeRigidBody(chassis_.body.get()); }
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    void step() {
        model_->step(kDt);
        // With 0 substeps Bullet advances by exactly this interval instead of splitting it into
        // its own fixed steps, so car and world stay in lockstep.
        track_.world().stepSimulation(kDt, 0);
        const float now = heading();
        float delta = now - lastHeading_;
        while (delta > 180.0f) delta -= 360.0f;
        while (delta < -180.0f) delta += 360.0f;
        // Adding wrapped differences keeps turns continuous: going from 179 to -179 degrees gives
        // -358, which wraps to +2. `lastHeading_` starts at 0, so the first step adds the car's
        // initial heading; the manoeuvres therefore compare against a heading read after some
        // steps.
        unwrapped_ += delta;
        lastHeading_ = now;
    }
    void steps(float seconds) {
        for (int i = 0, n = static_cast<int>(std::lround(seconds / kDt)); i < n; ++i) step();
    }
    VehicleModel& car() { return *model_; }
    Track& track() { return track_; }
    btVector3 position() const { return model_->referenceTransform().getOrigin(); }
    /// Heading (deg) of the forward axis in the ground plane, unwrapped since the start.
    float unwrappedHeading() const { return unwrapped_; }

private:
    float heading() const {
        const btVector3 f = model_->referenceTransform().getBasis().getColumn(2);
        // 0 degrees faces +z and 90 faces +x.
        return std::atan2(static_cast<float>(f.x()), static_cast<float>(f.z())) * 180.0f / kPi;
    }

    Track track_;
    Chassis chassis_;
    std::unique_ptr<VehicleModel> model_;
    float lastHeading_ = 0.0f;
    float unwrapped_ = 0.0f;
};

/// Largest distance from where the car stands after `settle` seconds, over the next `seconds`.
float drift(Run& run, float settle, float seconds) {
    run.steps(settle);
    const btVector3 start = run.position();
    float largest = 0.0f;
    for (int i = 0, n = static_cast<int>(std::lround(seconds / kDt)); i < n; ++i) {
        run.step();
        // Keeping the maximum rather than the final offset also catches a car that moves away and
        // comes back.
        largest = std::max(largest, static_cast<float>((run.position() - start).length()));
    }
    return largest;
}

}  // namespace

nlohmann::json ProvingGroundFigures::toJson() const {
    return {
        {"rest_drift_m", restDrift},
        {"slope_slide_m", slopeSlide},
        {"zero_to_100_s", zeroTo100},
        {"zero_to_100_tc_off_s", zeroTo100TcOff},
        {"top_speed_kmh", topSpeed},
        {"brake_100_abs_m", brake100Abs},
        {"brake_100_noabs_m", brake100NoAbs},
        {"abs_heading_change_deg", absHeadingChange},
        {"noabs_wheels_locked", noAbsWheelsLocked},
        {"tc_slip_on", tcSlipOn},
        {"tc_slip_off", tcSlipOff},
        {"esp_overshoot_on_deg", espOvershootOn},
        {"esp_overshoot_off_deg", espOvershootOff},
        {"reverse_ok", reverseOk},
        {"reverse_top_kmh", reverseTop},
        {"reset_upright", resetUpright},
    };
}

ProvingGround::ProvingGround(VehicleSettings settings) : settings_(std::move(settings)) {}

ProvingGroundFigures ProvingGround::run() const {
    ProvingGroundFigures f;
    f.restDrift = restDrift();
    f.slopeSlide = slopeSlide();
    std::tie(f.zeroTo100, f.topSpeed) = acceleration();
    f.zeroTo100TcOff = acceleration(false).first;
    f.brake100Abs = brakeFrom100(true, 0.0f).distance;
    const BrakeRun locked = brakeFrom100(false, 0.0f);
    f.brake100NoAbs = locked.distance;
    f.noAbsWheelsLocked = locked.allLocked;
    // Full steering while braking, unlike the two straight stops above; only the heading change is
    // used from this run.
    f.absHeadingChange = brakeFrom100(true, 1.0f).headingChange;
    f.tcSlipOn = launchSlip(true);
    f.tcSlipOff = launchSlip(false);
    f.espOvershootOn = laneChangeOvershoot(true);
    f.espOvershootOff = laneChangeOvershoot(false);
    f.reverseOk = reverse();
    f.reverseTop = reverseTopSpeed();
    f.resetUpright = resetUpright();
    return f;
}

float ProvingGround::restDrift() const {
    Run run(settings_, Run::onFlat(settings_));
    return drift(run, 1.0f, 10.0f);
}

float ProvingGround::slopeSlide() const {
    // Nose uphill on the slope's middle, resting on its wheels.
    btTransform placement;
    {
        // The car's placement is needed before its `Run` exists, so a throwaway track supplies the
        // slope's rotation.
        Track probe;
        const btVector3 normal = btMatrix3x3(probe.slopeRotation()).getColumn(1);
        placement = btTransform(probe.slopeRotation(), Track::slopeTop() + normal * restHeight(settings_));
    }
    Run run(settings_, placement);
    // Steering, throttle and brake are zero; only the fourth control holds the car.
    run.car().setControl({0.0f, 0.0f, 0.0f, 1.0f});
    return drift(run, 1.0f, 10.0f);
}

std::pair<float, float> ProvingGround::acceleration(bool tc) const {
    Run run(settings_, Run::onFlat(settings_));
    run.car().setTc(tc);
    run.steps(0.5f);
    run.car().setControl({0.0f, 1.0f, 0.0f, 0.0f});
    float toHundred = -1.0f;
    float top = 0.0f;
    float topAt = 0.0f;
    constexpr float kLongest = 120.0f;
    for (float t = 0.0f; t < kLongest; t += kDt) {
        run.step();
        const float speed = run.car().forwardSpeed();
        // Records the first crossing only. The step has already been taken, so the time is the end
        // of it, `t + kDt`.
        if (toHundred < 0.0f && speed >= kKmh100) toHundred = t + kDt;
        // Gains of 0.01 m/s or less do not count as progress; otherwise a car creeping towards its
        // top speed would keep restarting the 5 s wait. The reported top speed can be short by
        // that much.
        if (speed > top + 0.01f) {
            top = speed;
            topAt = t;
        }
        if (toHundred >= 0.0f && t - topAt > 5.0f) break;  // no gain for 5 s: flat out
    }
    // A car that never reaches 100 km/h gets the full 120 s as its time. It also runs that long,
    // since the early exit needs the mark to be reached.
    return {toHundred < 0.0f ? kLongest : toHundred, top * 3.6f};
}

BrakeRun ProvingGround::brakeFrom100(bool abs, float steer) const {
    Run run(settings_, Run::onFlat(settings_));
    run.car().setAbs(abs);
    run.steps(0.2f);
    // Starts 0.3 m/s too fast and coasts down to 100 km/h, so braking begins from a rolling car
    // rather than right after its speed was set. The loop relies on the car losing speed by
    // itself.
    run.car().setForwardSpeed(kKmh100 + 0.3f);
    while (run.car().forwardSpeed() > kKmh100) run.step();
    BrakeRun out;
    std::vector<bool> locked(run.car().wheels().size(), false);
    run.car().setControl({steer, 0.0f, 1.0f, 0.0f});
    const float heading = run.unwrappedHeading();
    btVector3 last = run.position();
    // Uses the speed in any direction, so a car sliding sideways is not taken as stopped. The time
    // limit ends a run that never comes to rest.
    for (float t = 0.0f; t < 20.0f && run.car().chassis().getLinearVelocity().length() > 0.05f; t += kDt) {
        run.step();
        // Sums the path step by step, so a curved stop counts its full length rather than the
        // straight line between its ends.
        out.distance += static_cast<float>((run.position() - last).length());
        last = run.position();
        // Latched per wheel: `allLocked` means that each wheel locked at some moment, not that
        // they were all locked together.
        for (std::size_t i = 0; i < locked.size(); ++i) locked[i] = locked[i] || run.car().wheels()[i].locked;
    }
    out.headingChange = std::abs(run.unwrappedHeading() - heading);
    out.allLocked = std::all_of(locked.begin(), locked.end(), [](bool b) { return b; });
    out.anyLocked = std::any_of(locked.begin(), locked.end(), [](bool b) { return b; });
    return out;
}

float ProvingGround::launchSlip(bool tc) const {
    Run run(settings_, Run::onFlat(settings_));
    run.car().setTc(tc);
    run.steps(0.5f);
    run.car().setControl({0.0f, 1.0f, 0.0f, 0.0f});
    float sum = 0.0f;
    int samples = 0;
    for (int i = 0, n = static_cast<int>(std::lround(3.0f / kDt)); i < n; ++i) {
        run.step();
        const auto& wheels = run.car().wheels();
        for (std::size_t w = 0; w < wheels.size(); ++w) {
            // Undriven wheels would dilute the mean with their low slip. The index pairs each
            // wheel's settings with its state, so both lists must be in the same order.
            if (!settings_.wheels[w].driven) continue;
            sum += std::abs(wheels[w].slipRatio);
            ++samples;
        }
    }
    // A car without driven wheels yields 0 instead of a division by zero.
    return samples > 0 ? sum / static_cast<float>(samples) : 0.0f;
}

float ProvingGround::laneChangeOvershoot(bool esp) const {
    Run run(settings_, Run::onFlat(settings_));
    run.car().setEsp(esp);
    run.steps(0.2f);
    run.car().setForwardSpeed(kKmh100);
    const float heading = run.unwrappedHeading();
    // Steering ramps like the game's input: 0.0375 of full lock per step.
    constexpr float kRamp = 0.0375f;
    constexpr float kLock = 0.5f;
    constexpr float kPhase = 0.7f;  // s each way
    float steer = 0.0f;
    // `steer` is captured by reference, so each phase ramps on from where the last one ended.
    // Going from 0 to 0.5 takes 14 steps, the last one shortened by the clamp.
    const auto drive = [&](float target, float seconds) {
        for (int i = 0, n = static_cast<int>(std::lround(seconds / kDt)); i < n; ++i) {
            steer += std::clamp(target - steer, -kRamp, kRamp);
            run.car().setControl({steer, 0.0f, 0.0f, 0.0f});
            run.step();
        }
    };
    drive(kLock, kPhase);
    drive(-kLock, kPhase);
    // 0.5 / 0.0375 = 13.3 rounds to 13 steps, which from full opposite lock leaves 0.0125 of
    // steering; the first pass of the loop below removes it.
    drive(0.0f, kLock / kRamp * kDt);
    float largest = 0.0f;
    for (int i = 0, n = static_cast<int>(std::lround(3.0f / kDt)); i < n; ++i) {
        drive(0.0f, kDt);
        // The swerve left and right should end on the starting heading, so what is measured is the
        // largest deviation from it once the steering is back near the centre.
        largest = std::max(largest, std::abs(run.unwrappedHeading() - heading));
    }
    return largest;
}

bool ProvingGround::reverse() const {
    Run run(settings_, Run::onFlat(settings_));
    run.steps(0.5f);
    const btVector3 start = run.position();
    const btVector3 forward = run.car().referenceTransform().getBasis().getColumn(2);
    run.car().setControl({0.0f, -1.0f, 0.0f, 0.0f});
    run.steps(3.0f);
    // Measured along the forward axis from before the start, so backward travel is negative even
    // if the car turns meanwhile.
    const float moved = static_cast<float>((run.position() - start).dot(forward));
    return run.car().gear() == -1 && run.car().forwardSpeed() < -1.0f && moved < -1.0f;
}

float ProvingGround::reverseTopSpeed() const {
    Run run(settings_, Run::onFlat(settings_));
    run.steps(0.5f);
    run.car().setControl({0.0f, -1.0f, 0.0f, 0.0f});
    float top = 0.0f;
    for (int i = 0, n = static_cast<int>(std::lround(15.0f / kDt)); i < n; ++i) {
        run.step();
        // Forward speed is negative in reverse. Starting from 0, a car that never moves backwards
        // reports 0.
        top = std::max(top, -run.car().forwardSpeed());
    }
    return top * 3.6f;
}

bool ProvingGround::resetUpright() const {
    // Dropped on its roof, turned 30 degrees, from a little height.
    const btQuaternion roof(btVector3(0, 0, 1), kPi);
    const btQuaternion turned(btVector3(0, 1, 0), kPi / 6.0f);
    // The product rolls the car first and then turns it. Rolling about its own forward axis leaves
    // that axis in place, so the heading is 30 degrees even upside down and can be compared after
    // the reset.
    Run run(settings_, btTransform(turned * roof, btVector3(0, settings_.halfExtents.y + 0.5f, 0)));
    run.steps(3.0f);
    const float heading = run.unwrappedHeading();
    run.car().reset();
    run.steps(3.0f);
    const btTransform t = run.car().referenceTransform();
    // The up axis may lean by about 11 degrees at most, as cos 11.5 is about 0.98.
    const bool upright = t.getBasis().getColumn(1).dot(btVector3(0, 1, 0)) > 0.98f;
    const bool onWheels = std::all_of(run.car().wheels().begin(), run.car().wheels().end(),
                                      [](const WheelState& w) { return w.contact; });
    const bool still = run.car().chassis().getLinearVelocity().length() < 0.1f;
    const bool sameHeading = std::abs(run.unwrappedHeading() - heading) < 5.0f;
    return upright && onWheels && still && sameHeading;
}

}  // namespace vehicle
