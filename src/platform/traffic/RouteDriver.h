#pragma once
// The route driver: drives its entity's car along the lanes to a destination with the autopilot
// (the headless `drive-to` command puts one on the player car). It plans on the lane graph from
// the lane point nearest the car (going its way) to the lane point nearest the destination, and
// plans again when the graph changes (zones streaming in and out) or the car strays from its
// route. It keeps its distance from the traffic ahead. Once the car is within `arrivalRadius`
// of the destination it brakes and holds the car.
//
// While enabled it drives the car: enabling it makes the autopilot the active driver of the car's
// vehicle controller (so the player's input component on the car writes without effect), and
// disabling it leaves the car braking and hands it back to the driver it had before. Added to a
// car after the controller, its step runs after the controller's: each step's value is applied
// at the next step.

#include <cstdint>
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Object.h"
#include "platform/traffic/Autopilot.h"
#include "platform/vehicle/VehicleController.h"

namespace traffic {

class TrafficSpawner;

class RouteDriver : public engine::Component {
public:
    float arrivalRadius = 10.0f;  ///< m, seen from above

    /// Starts driving to a world point (its height is not used).
    void setDestination(const glm::vec3& point);
    const glm::vec3& destination() const { return destination_; }
    bool hasArrived() const { return arrived_; }
    /// Metres from the car's origin to the destination, seen from above.
    float distanceLeft() const;
    const LanePath& route() const { return pilot_.path(); }
    /// Why there is no route now (no lane near the car, no way to the destination), or empty.
    const std::string& problem() const { return problem_; }
    Autopilot& autopilot() { return pilot_; }

    void onEnable() override;
    void onStep() override;
    void onDisable() override;

private:
    void plan(const LaneGraph& graph);
    /// Stops the car before the next junction box on its route while a traffic car holds the box
    /// for a way that crosses this car's.
    void holdAtBox(const LaneGraph& graph, TrafficSpawner& traffic, const CarState& car, DriveLimits& limits);

    Autopilot pilot_;
    glm::vec3 destination_{0.0f};
    bool hasDestination_ = false;
    bool arrived_ = false;
    engine::Ref<vehicle::VehicleController> seat_;  ///< the controller it drives while enabled
    vehicle::Driver handBack_ = vehicle::Driver::Player;  ///< who drove the car before
    std::uint64_t plannedVersion_ = 0;
    float retryIn_ = 0.0f;     ///< s until a failed plan is tried again
    float lookupIn_ = 0.0f;    ///< s until the traffic spawner is looked up again
    engine::Ref<TrafficSpawner> traffic_;
    std::string problem_;
    float boxWait_ = 0.0f;     ///< s it has waited first in line before a junction box
    LaneId stoppingFor_ = kNoLane;  ///< the way across a box it has begun to stop before
};

}  // namespace traffic
