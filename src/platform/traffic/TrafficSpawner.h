#pragma once
// The traffic spawner: keeps AI cars around the player car (its parent) and drives them.
//
// After initialize() it adds up to `carCount` cars, one a frame at most, at lane points between
// `spawnDistanceMin` and `spawnDistanceMax` from the player car (never in the last 25 m before a
// lane's end, where junction queues form) and outside the main camera's view (the entity tagged
// MainCamera: a cone around its forward axis, from its Camera's field of view at a 2:1 screen
// plus 10°, else `viewHalfAngle`), and removes, one a frame at most, cars further than
// `despawnDistance`, and cars whose lanes left the graph or that are stuck or overturned, once
// out of view and 40 m away.
//
// Each car is an instance of the car template (the spawner's `carTemplate`, else the manager's,
// else templates/CompactCar.json) on layer TrafficCar: a real VehicleController car with a rigid
// body, so a hit makes it react physically. Every physics step, before the cars' own steps, the
// spawner runs each car's autopilot along its lanes at the lanes' speed limits, choosing a
// random way at each junction, and writes the controls to the car's vehicle controller, whose
// active driver it makes the autopilot when it makes the car (so a player's input component in
// the template writes without effect). A car keeps its distance from any car in its way (traffic or the player's) and
// crosses a junction box only while it holds the box's reservation: one car per box at a time,
// granted first come first served to a car with nobody between it and the box and room on the
// lane it leaves by; a holder that finds a car in front of it before the box gives it up, and
// a reservation ends 3 m past the box.

#include <cstdint>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/FieldCodec.h"
#include "platform/traffic/Autopilot.h"
#include "platform/traffic/TrafficManager.h"

namespace physics {
class RigidBody;
}
namespace vehicle {
class VehicleController;
}

namespace traffic {

class CarPainter;

class TrafficSpawner : public engine::Component {
public:
    static void describe(engine::ComponentType<TrafficSpawner>& type);  ///< the fields scene files may set
    static constexpr const char* kDefaultCarTemplate = "templates/CompactCar.json";

    // ----- settings (scene data) -----
    engine::TemplateRef carTemplate;  ///< traffic-car template; empty: the manager's, else the compact car
    int seed = 1;                     ///< random choices (where cars appear, which way they turn)
    /// Used when no TrafficManager is loaded.
    TrafficSettings settings;

    /// Starts spawning around the spawner's parent (the player car).
    void initialize();
    bool isInitialized() const { return initialized_; }

    /// The settings in force: the loaded TrafficManager's, else `settings`.
    const TrafficSettings& activeSettings() const;
    /// The car the traffic is kept around: the spawner's parent, else the spawner itself.
    engine::Entity& playerCar() const;

    /// Adds a traffic car at the start of `path`, facing along it, that follows the path (an
    /// open path goes on at random, a closed one stops at its end). Painted like every other.
    /// Null, with an error logged, when the template cannot be made into a car.
    engine::Entity* spawnCar(const LanePath& path);
    /// The traffic cars alive now, in the order they were added.
    std::vector<engine::Entity*> cars() const;
    std::size_t carCount() const;
    /// The path a car follows now (empty for a car this spawner does not drive).
    const LanePath* pathOf(const engine::Entity& car) const;
    /// Whether a world point is inside the main camera's view cone (false without a main camera).
    bool isInView(const glm::vec3& point) const;
    /// The view cone's half angle in degrees for the current main camera.
    float viewHalfAngle() const;
    /// The node id whose junction box a car holds, or empty.
    std::string reservationOf(const engine::Entity& car) const;

    void onStep() override;
    void onFrame() override;
    void onDestroy() override;

private:
    struct Car {
        std::uint32_t id = 0;
        engine::Ref<engine::Entity> entity;
        engine::Ref<vehicle::VehicleController> controller;
        engine::Ref<physics::RigidBody> body;
        Autopilot pilot;
        std::vector<std::string> keys;  ///< the path's lane keys, to follow it into a new graph version
        std::string holds;              ///< junction node id reserved, or empty
        float stuckSeconds = 0.0f;      ///< game seconds wanting to move but not moving, or overturned
    };

    Car* findCar(const engine::Entity& car);
    const Car* findCar(const engine::Entity& car) const;
    void rememberKeys(Car& car, const LaneGraph& graph);
    void followGraphChange(const LaneGraph& graph);
    void extendPath(Car& car, const LaneGraph& graph);
    DriveLimits limitsFor(Car& car, const LaneGraph& graph, const std::vector<Obstacle>& movers);
    void release(Car& car);
    bool trySpawn(const LaneGraph& graph);
    void despawnOne();
    engine::TemplateRef effectiveTemplate() const;
    CarPainter* painter() const;

    engine::Ref<TrafficManager> manager_;
    bool initialized_ = false;
    bool templateFailed_ = false;
    std::vector<Car> cars_;
    std::unordered_map<std::string, std::uint32_t> junctions_;  ///< node id → holding car id
    std::uint32_t nextId_ = 1;
    std::uint64_t graphVersion_ = 0;
    std::size_t despawnCursor_ = 0;
    std::mt19937 random_;
    bool seeded_ = false;
    std::vector<LaneId> nearbyLanes_;     ///< road lanes within reach of the player, refreshed as it moves
    glm::vec3 nearbyCentre_{1e30f};
    std::uint64_t nearbyVersion_ = 0;
};

/// Traffic cars of every spawner in the engine.
std::size_t trafficCarCount(const engine::Engine& engine);

}  // namespace traffic
