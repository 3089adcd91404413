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
            if (const TrafficSpawner* spawner = traffic_.get()) {
                std::vector<Obstacle> cars;
                for (engine::Entity* car : spawner->cars()) {
                    // A car standing for this one (met head on or across a box) would wait for
                    // ever if this one waited for it too: this one goes on.
                    if (spawner->waitsForPlayer(*car)) continue;
                    cars.push_back(Obstacle{car->transform().position(), car->transform().forward() * spawner->speedOf(*car), 1});
                }
                pilot_.findObstacle(*graph, state, cars, 0, limits);
            }
            controls = pilot_.drive(*graph, state, limits);
        }
    }
    controller->write(vehicle::Driver::Autopilot, controls);
}

}  // namespace traffic
