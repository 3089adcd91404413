#include "platform/traffic/RouteDriver.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Engine.h"
#include "platform/physics/RigidBody.h"
#include "platform/traffic/TrafficSpawner.h"
#include "platform/vehicle/VehicleController.h"

namespace traffic {

namespace {
constexpr float kStartReach = 30.0f;     ///< m: the furthest lane the car may start from
constexpr float kGoalChoice = 8.0f;      ///< m: lanes this much further from the destination than the nearest may end the route
constexpr float kStray = 12.0f;          ///< m off the route before planning again
constexpr float kRetrySeconds = 1.0f;
constexpr float kLookupSeconds = 1.0f;
constexpr float kBoxLookAhead = 15.0f;    ///< m past the braking distance a junction box is looked for
constexpr float kBoxStopLineBack = 2.5f;  ///< m before a junction box the car waits (as the traffic cars do)
constexpr float kBoxWaitingSpeed = 3.0f;  ///< m/s: slower before a box it may not enter, the car waits there
constexpr float kBoxHardBraking = 2.0f;   ///< × the autopilot's planning deceleration: the hardest stop still made for a box

glm::vec2 flat(const glm::vec3& v) { return {v.x, v.z}; }
}  // namespace

void RouteDriver::setDestination(const glm::vec3& point) {
    destination_ = point;
    hasDestination_ = true;
    arrived_ = false;
    pilot_.setPath({});
    retryIn_ = 0.0f;
    problem_.clear();
}

float RouteDriver::distanceLeft() const { return glm::length(flat(transform().position() - destination_)); }

void RouteDriver::onEnable() {
    auto* controller = getComponent<vehicle::VehicleController>();
    seat_ = controller;
    if (!controller) return;
    handBack_ = controller->activeDriver();
    controller->setActiveDriver(vehicle::Driver::Autopilot);
}

void RouteDriver::onDisable() {
    vehicle::VehicleController* controller = seat_.get();
    seat_ = nullptr;
    if (!controller) return;
    vehicle::VehicleControl hold;
    hold.brake = 1.0f;
    // Left braking, and back to whoever drove before, unless someone else took the car meanwhile.
    if (controller->write(vehicle::Driver::Autopilot, hold)) controller->setActiveDriver(handBack_);
}

void RouteDriver::plan(const LaneGraph& graph) {
    plannedVersion_ = graph.version();
    pilot_.setPath({});
    const glm::vec3 position = transform().position();
    const glm::vec3 forward = transform().forward();
    LaneGraph::NearestOptions near;
    near.maxDistance = kStartReach;
    near.heading = &forward;
    near.includeConnectors = true;
    const auto start = graph.nearest(position, near);
    if (!start) {
        problem_ = "no lane within 30 m of the car";
        retryIn_ = kRetrySeconds;
        return;
    }
    const auto goal = graph.nearest(destination_);
    if (!goal) {
        problem_ = "no lanes are loaded";
        retryIn_ = kRetrySeconds;
        return;
    }
    // The nearest lane point may be on a lane that cannot be reached (the far side of a road
    // without a place to turn): try the lanes about as near, nearest first.
    std::vector<LanePoint> goals;
    for (LaneId id : graph.lanesNear(destination_, goal->offset + kGoalChoice)) {
        const Lane& lane = graph.lane(id);
        float offset = 0.0f;
        const float s = lane.project(destination_, 0.0f, lane.length(), &offset);
        goals.push_back(LanePoint{id, s, lane.pointAt(s), lane.directionAt(s), offset});
    }
    std::sort(goals.begin(), goals.end(), [](const LanePoint& a, const LanePoint& b) { return a.offset < b.offset; });
    for (const LanePoint& g : goals) {
        LanePath path = graph.route(*start, g);
        if (path.empty()) continue;
        pilot_.setPath(std::move(path));
        problem_.clear();
        return;
    }
    problem_ = "no way along the lanes from the car to the lane point nearest the destination";
    retryIn_ = kRetrySeconds;
}

void RouteDriver::holdAtBox(const LaneGraph& graph, TrafficSpawner& traffic, const CarState& car, DriveLimits& limits) {
    const float dt = static_cast<float>(engine().time().fixedDelta);
    const float waited = boxWait_;
    boxWait_ = 0.0f;  // unless it waits at a box below
    const LanePath& path = pilot_.path();
    const PathPosition at = pilot_.position();
    const float v = std::max(car.speed, 0.0f);
    const float braking = pilot_.settings.braking;
    const float reach = v * v / (2.0f * braking) + kBoxLookAhead;
    float toBox = -at.distance;
    for (std::size_t i = at.index; i < path.lanes.size() && toBox <= reach; ++i) {
        const Lane& lane = graph.lane(path.lanes[i]);
        if (lane.junction >= 0) {
            if (i == at.index) {
                stoppingFor_ = kNoLane;
                return;  // in the box already: through it
            }
            // A traffic car crossing the box has it: wait before the box, as the traffic does,
            // unless it is too late to stop (the traffic cars then stand for this car).
            const float stopAt = std::max(toBox - kBoxStopLineBack, 0.0f);
            const bool canStop = stopAt >= v * v / (2.0f * kBoxHardBraking * braking);
            // Once it has begun to stop for the box it goes on stopping (the autopilot's brakes
            // come in late: past the point where a stop looks comfortable, it would go in).
            const bool held = (canStop || stoppingFor_ == path.lanes[i]) && !traffic.boxOpenTo(path.lanes[i]);
            stoppingFor_ = held ? path.lanes[i] : kNoLane;
            if (held) limits.stopDistance = std::min(limits.stopDistance, stopAt);
            // Waiting first in line, the traffic lets it have the box in its turn; once it has
            // waited it keeps its turn until it is in the box (a moving player's car in a box
            // keeps the traffic out).
            const bool first = !limits.hasObstacle() || limits.obstacleDistance > toBox;
            boxWait_ = first && (waited > 0.0f || (held && v < kBoxWaitingSpeed)) ? waited + dt : 0.0f;
            if (boxWait_ > 0.0f) traffic.playerWaitsAt(path.lanes[i], boxWait_);
            return;
        }
        toBox += lane.length();
    }
}

void RouteDriver::onStep() {
    vehicle::VehicleController* controller = seat_.get();
    if (!controller) return;
    if (!hasDestination_) return;
    const float dt = static_cast<float>(engine().time().fixedDelta);
    vehicle::VehicleControl controls;
    controls.brake = 1.0f;
    if (!arrived_ && distanceLeft() <= arrivalRadius) arrived_ = true;
    const LaneGraph* graph = LaneGraph::find(engine());
    if (!arrived_ && graph) {
        retryIn_ -= dt;
        if (plannedVersion_ != graph->version() || (pilot_.path().empty() && retryIn_ <= 0.0f)) {
            plan(*graph);
            if (!pilot_.path().empty()) pilot_.track(*graph, transform().position());
        }
        if (!pilot_.path().empty() && pilot_.track(*graph, transform().position()) > kStray) {
            plan(*graph);  // pushed off the route, or a wrong turn
            if (!pilot_.path().empty()) pilot_.track(*graph, transform().position());
        }
        if (!pilot_.path().empty()) {
            const CarState state{transform().position(), transform().rotation(), controller->forwardSpeed(),
                                 controller->maxSteerAngleDegrees()};
            DriveLimits limits;
            if ((lookupIn_ -= dt) <= 0.0f) {
                traffic_ = engine().findComponent<TrafficSpawner>();
                lookupIn_ = kLookupSeconds;
            }
            if (TrafficSpawner* spawner = traffic_.get()) {
                std::vector<Obstacle> cars;
                for (engine::Entity* car : spawner->cars()) {
                    // A car standing for this one (met head on or across a box) would wait for
                    // ever if this one waited for it too: this one goes on.
                    if (spawner->waitsForPlayer(*car)) continue;
                    cars.push_back(Obstacle{car->transform().position(), car->transform().forward() * spawner->speedOf(*car), 1});
                }
                pilot_.findObstacle(*graph, state, cars, 0, limits);
                holdAtBox(*graph, *spawner, state, limits);
            }
            controls = pilot_.drive(*graph, state, limits);
        }
    }
    controller->write(vehicle::Driver::Autopilot, controls);
}

}  // namespace traffic
