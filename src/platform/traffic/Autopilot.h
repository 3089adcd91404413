#pragma once
// The autopilot: drives a car along a LanePath by working out its control value — pure-pursuit
// steering towards a point ahead on the path, and a speed that keeps to the lanes' speed limits,
// slows for curves, stops where it is told to and keeps its distance from an obstacle ahead. It
// holds no engine object; its owner calls it once per physics step and writes the result to the
// car's vehicle controller as its autopilot driver.

#include <cstdint>
#include <limits>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/traffic/LaneGraph.h"
#include "platform/vehicle/model/VehicleControl.h"

namespace traffic {

struct AutopilotSettings {
    float wheelbase = 2.5f;            ///< m, front to rear axle
    float lookAheadMin = 3.0f;         ///< m, the steering target's distance at standstill
    float lookAheadPerSpeed = 0.5f;    ///< s: the target moves this many metres further per m/s
    float lookAheadMax = 16.0f;        ///< m
    float lateralAcceleration = 2.5f;  ///< m/s², the most a curve may ask of the car
    float braking = 3.0f;              ///< m/s², the deceleration speed plans count on
    float glideAcceleration = 2.5f;    ///< m/s², how fast the far model gathers speed
    float glideBraking = 8.0f;         ///< m/s², the hardest the far model slows (a car's full brakes)
    float speedFactor = 1.0f;          ///< share of the lanes' speed limits driven, 0…1.5
    float cruiseThrottle = 0.12f;      ///< throttle that about holds a speed on the flat, 0…1
    float throttleGain = 0.3f;         ///< throttle per m/s below the target speed
    float brakeGain = 0.25f;           ///< brake per m/s above the target speed (past a 1 m/s margin)
    float stopGap = 7.0f;              ///< m, centre to centre, behind a stopped obstacle
    float timeGap = 1.0f;              ///< s: the gap behind a moving obstacle grows by its speed times this
};

/// The car as the autopilot sees it.
struct CarState {
    glm::vec3 position{0.0f};               ///< the car's origin, world metres
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    float speed = 0.0f;                     ///< m/s along the car's forward axis
    float maxSteerDegrees = 35.0f;          ///< road-wheel angle at full steer input
};

/// Where the car must stop or slow down on its path, in metres along it from the car.
struct DriveLimits {
    static constexpr float kNone = std::numeric_limits<float>::infinity();
    float stopDistance = kNone;      ///< stop with the car's origin here (a junction's stop line)
    float obstacleDistance = kNone;  ///< centre of something in the way ahead
    float obstacleSpeed = 0.0f;      ///< its speed along the path, m/s
    std::uint32_t obstacleId = 0;    ///< its Obstacle::id (0 for the player's car or none)
    bool hasObstacle() const { return obstacleDistance < kNone; }
};

/// Something that may be in a car's way: another car.
struct Obstacle {
    glm::vec3 position{0.0f};  ///< its origin, world metres
    glm::vec3 velocity{0.0f};  ///< m/s
    std::uint32_t id = 0;      ///< lets a car skip itself
};

class Autopilot {
public:
    AutopilotSettings settings;

    /// Starts following a new path from its start.
    void setPath(LanePath path);
    const LanePath& path() const { return path_; }
    /// For owners that extend an open path or drop the lanes behind the car.
    LanePath& path() { return path_; }
    PathPosition position() const { return position_; }
    void setPosition(PathPosition position) { position_ = position; }

    /// Moves the position along the path to the point nearest the car (looking a little ahead
    /// and behind the last one, so loops and crossings are not mistaken). Returns how far the
    /// car is from the path, metres seen from above.
    float track(const LaneGraph& graph, const glm::vec3& carPosition);
    /// The control value for this step: steer −1…1 (right positive), throttle 0…1, brake 0…1,
    /// no handbrake.
    vehicle::VehicleControl drive(const LaneGraph& graph, const CarState& car, const DriveLimits& limits);
    /// The far model, for a car no one is near enough to see in detail: no car body is driven;
    /// the car's place moves `dt` seconds along the path at the speed drive() would aim for
    /// (gathered at `glideAcceleration`, shed at up to `glideBraking`). `speed` is the car's
    /// speed and receives the new one. Returns the place: on the path (shifted by the lateral
    /// offset), its direction the path's.
    LanePoint glide(const LaneGraph& graph, const CarState& car, const DriveLimits& limits, float dt, float& speed);
    /// Sets `limits.obstacleDistance` and `obstacleSpeed` from the nearest obstacle (other than
    /// `self`) whose origin lies in the corridor of the path ahead (half a lane width plus a margin
    /// each side), up to about the car's braking distance plus a margin.
    void findObstacle(const LaneGraph& graph, const CarState& car, const std::vector<Obstacle>& obstacles,
                      std::uint32_t self, DriveLimits& limits) const;
    /// Whether no obstacle (other than `self` and `skip`) lies in the corridor of the path from
    /// `from` to `to` metres ahead of the car, the corridor shifted `offset` metres to the right
    /// (negative: left), whichever way the obstacle moves.
    bool corridorClear(const LaneGraph& graph, const std::vector<Obstacle>& obstacles, std::uint32_t self,
                       std::uint32_t skip, float offset, float from, float to) const;
    /// Drops the lanes the car has left behind (keeps the current one).
    void dropPassedLanes();

    /// Metres left to the path's end (infinity for an open path).
    float remaining(const LaneGraph& graph) const { return graph.remaining(path_, position_); }
    float lateralError() const { return lateralError_; }
    /// Metres right (negative: left) of the path the car steers for and looks for obstacles in:
    /// going round something parked in its lane.
    float lateralOffset() const { return lateralOffset_; }
    void setLateralOffset(float metres) { lateralOffset_ = metres; }
    /// The speed the last drive() aimed for, m/s.
    float targetSpeed() const { return targetSpeed_; }

private:
    float plannedSpeed(const LaneGraph& graph, const CarState& car, const DriveLimits& limits) const;

    LanePath path_;
    PathPosition position_;
    float lateralError_ = 0.0f;
    float targetSpeed_ = 0.0f;
    float lateralOffset_ = 0.0f;
};

}  // namespace traffic
