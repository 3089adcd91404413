#pragma once
// The traffic spawner: keeps AI cars around the player car (its parent) and drives them.
//
// After initialize() it adds up to `carCount` cars (at most kMaxCars, and no more than one per
// 30 m of road lane within the despawn distance, which is as dense as traffic still flows), one a frame at most, at
// lane points between `spawnDistanceMin` and `spawnDistanceMax` from the player car (never in
// the last 25 m before a lane's end, where junction queues form) and outside the main camera's
// view (the entity tagged MainCamera: a cone around its forward axis, from its Camera's field of
// view at a 2:1 screen plus 10°, else `viewHalfAngle`); and removes, one a frame at most, cars further than `despawnDistance`, and
// stuck cars (below), once out of view and 30 m away.
//
// Each car is an instance of the car template (the spawner's `carTemplate`, else the manager's,
// else templates/CompactCar.json) on layer TrafficCar: a real VehicleController car with a rigid
// body, so a hit makes it react physically. Every physics step, before the cars' own steps, the
// spawner runs each car's autopilot along its lanes at the lanes' speed limits, choosing a
// random way at each junction (less often one whose exit has cars standing on it), and writes the controls to the car's vehicle controller, whose
// active driver it makes the autopilot when it makes the car (so a player's input component in
// the template writes without effect).
//
// Right of way, so that traffic cannot lock up:
// - a car keeps its distance from any car in its way (traffic or the player's);
// - a car crosses a junction box only while it holds a reservation of the box for its way across
//   (its connector): granted first come first served to a car with nobody between it and the
//   box, room on the lane it leaves by, no moving player car in the box, and no holder on a way
//   that crosses its own (comes within kWayClearance of it: a crossing, a merge into the same
//   exit). Ways that keep apart (opposite straights, a right turn beside a straight) and cars
//   following one another from the same lane share the box. A holder that finds a car in front
//   of it before the box gives it up, and a reservation ends 3 m past the box;
// - a holder that has stood still for kHolderTimeout seconds (a cycle of full lanes, a crash in
//   the box) loses the box, which goes to the car that has waited longest at it with room on
//   its way out;
// - at a TrafficLight's junction a car stops at red (and at amber when it can still stop) and
//   asks for the box only on green;
// - a car behind something parked in its lane (the player's car standing still, a stuck
//   traffic car) stops further back than in a queue; it goes round a parked traffic car on the
//   lane to its left once that is clear far enough ahead, away from junction boxes (never round
//   the player's car, which mostly stands at a junction's mouth, nor round the last car of a
//   queue, which has no gap in front of it to go back into);
// - at a junction a car does not choose the way into the lane the parked player's car stands on
//   when there is another way;
// - far from the player car (beyond kFarDistance, or beyond kFarOutOfView while out of the
//   camera's view) a car runs the far model: its body is kinematic, its vehicle controller off
//   (no wheel rays, no vehicle dynamics), and the autopilot moves it along its lane at the speed
//   it would drive (Autopilot::glide), under the same rules of the road. Coming near again, it
//   takes up its body and controller where it is, at the speed it had;
// - a car standing still without a reason that will pass (a red light, a car ahead that moves
//   or waits for one) for kStuckRemove seconds is stuck: it is removed once out of view and
//   replaced by a new car (`stuckRemoved()` counts them).

#include <cstdint>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/FieldCodec.h"
#include "platform/traffic/Autopilot.h"
#include "platform/traffic/TrafficLight.h"
#include "platform/traffic/TrafficManager.h"

namespace physics {
class RigidBody;
}
namespace vehicle {
class VehicleAudio;
class VehicleController;
}

namespace traffic {

class CarPainter;

class TrafficSpawner : public engine::Component {
public:
    static void describe(engine::ComponentType<TrafficSpawner>& type);  ///< the fields scene files may set
    static constexpr const char* kDefaultCarTemplate = "templates/CompactCar.json";
    static constexpr int kMaxCars = 200;            ///< the most cars a spawner keeps, whatever `carCount` says
    static constexpr float kHolderTimeout = 8.0f;   ///< s a box holder may stand before it loses the box
    static constexpr float kWayClearance = 2.6f;    ///< m two ways across a box keep apart to be crossed at once
    static constexpr float kStuckRemove = 20.0f;    ///< s standing without a reason before a car counts as stuck
    /// Traffic cars whose engines sound at once: the nearest to the listener. The mixer has 64
    /// voices for everything (the player's car, music, crashes, the interface); the traffic
    /// takes a quarter of them, and a car further away than the sixteenth is not heard over them.
    static constexpr std::size_t kEngineVoices = 16;
    /// m from the player car beyond which a car runs the far model, seen or not.
    static constexpr float kFarDistance = 150.0f;
    /// m from the player car beyond which a car out of the camera's view runs the far model.
    static constexpr float kFarOutOfView = 50.0f;
    /// m nearer than those a far car must come before it drives its body again (so a car on
    /// the line does not switch back and forth).
    static constexpr float kNearMargin = 10.0f;

    // ----- settings (scene data) -----
    engine::TemplateRef carTemplate;  ///< traffic-car template; empty: the manager's, else the compact car
    int seed = 1;                     ///< random choices (where cars appear, which way they turn)
    /// Used when no TrafficManager is loaded.
    TrafficSettings settings;
    /// Whether cars far from the player run the far model; off, every car drives its body.
    bool farModel = true;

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
    /// Whether a car's engine sound may hold a voice now (it is among the kEngineVoices nearest
    /// the listener); false for a car without an engine sound.
    bool isVoiced(const engine::Entity& car) const;
    /// Whether a car is going round something parked in its lane.
    bool isPassing(const engine::Entity& car) const;
    /// Whether a car runs the far model now (body kinematic, controller off).
    bool isFar(const engine::Entity& car) const;
    /// Whether a car stands waiting for the player's car (its nearest obstacle ahead): whoever
    /// drives the player's car must not wait for it in turn.
    bool waitsForPlayer(const engine::Entity& car) const;
    /// Whether another car (the player's) may go into a junction box by `way`, a connector across
    /// it: no traffic car holds the box for a way that comes near it. True for a road lane.
    bool boxOpenTo(LaneId way);
    /// The player's car waits before a junction box to go across it by `way` and has waited
    /// `seconds`; said again every step it waits. Traffic cars that have waited less do not take
    /// the box for a way that crosses it, so the box comes free for the player's car in turn.
    void playerWaitsAt(LaneId way, float seconds);
    /// Cars running the far model now.
    std::size_t farCount() const;
    /// A car's speed along its way, m/s, whichever model moves it.
    float speedOf(const engine::Entity& car) const;

    // ----- how the traffic flows -----
    /// Cars faster than 1 m/s now.
    std::size_t movingCount() const;
    /// Cars standing at a red light now (and the cars queued behind them).
    std::size_t waitingAtRedCount() const;
    /// Cars removed as stuck so far.
    std::size_t stuckRemoved() const { return stuckRemoved_; }
    /// The longest any car has stood still without a red light or a car ahead that moves, s.
    float longestStopSeconds() const { return longestStop_; }
    /// The longest a car now alive has stood so, s.
    float currentLongestStopSeconds() const;
    /// The flow at the end of each simulated minute since initialize(), the latest kMinutesKept.
    struct MinuteSample {
        int minute = 0;
        std::size_t cars = 0, moving = 0, atRed = 0;
        float longestStopSeconds = 0.0f;  ///< the longest a car then alive had stood without a reason
    };
    static constexpr std::size_t kMinutesKept = 240;
    const std::vector<MinuteSample>& minutes() const { return minutes_; }

    void onStep() override;
    void onFrame() override;
    void onDestroy() override;

private:
    static constexpr std::uint32_t kNobody = 0xffffffffu;
    enum class Wait : std::uint8_t { None, Queue, Box, Red };
    struct Car {
        std::uint32_t id = 0;
        engine::Ref<engine::Entity> entity;
        engine::Ref<vehicle::VehicleController> controller;
        engine::Ref<physics::RigidBody> body;
        engine::Ref<vehicle::VehicleAudio> audio;  ///< its engine sound, if the template has one
        Autopilot pilot;
        std::vector<std::string> keys;  ///< the path's lane keys, to follow it into a new graph version
        std::string holds;              ///< junction node id reserved, or empty
        LaneId holdsWay = kNoLane;      ///< the connector across that box it holds it for
        float stillSeconds = 0.0f;      ///< s standing without a reason that will pass, or overturned
        float standSeconds = 0.0f;      ///< s below 0.5 m/s, whatever the reason
        float speed = 0.0f;             ///< m/s forward, at the last step
        Wait wait = Wait::None;         ///< why it was told to stop at the last step
        std::uint32_t ahead = kNobody;  ///< the obstacle it queued behind (0: the player's car)
        bool excused = false;           ///< standing for a reason that will pass
        std::string waitingAt;          ///< junction node id it waits at as the first in the queue
        LaneId waitingWay = kNoLane;    ///< the connector it waits to take across that box
        float boxWait = 0.0f;           ///< s it has waited there
        bool exitClear = false;         ///< there was room on its way out of that box
        std::uint32_t passing = kNobody;///< the parked obstacle it goes round
        float passingSeconds = 0.0f;
        bool far = false;               ///< moved by the far model
        float farSpeed = 0.0f;          ///< m/s along its path while far (and while taking its body up again)
        float heightOffset = 0.0f;      ///< m its origin stood above the lane when it went far
        int launchSteps = 0;            ///< steps left in which a car back from far is given its speed
    };

    Car* findCar(const engine::Entity& car);
    const Car* findCar(const engine::Entity& car) const;
    void rememberKeys(Car& car, const LaneGraph& graph);
    void followGraphChange(const LaneGraph& graph);
    void extendPath(Car& car, const LaneGraph& graph);
    /// The way a car takes at the end of its path among `choices` (the lanes that follow there):
    /// at random, less often into a lane where cars stand.
    LaneId chooseWay(const Car& self, const LaneGraph& graph, const std::vector<LaneId>& choices);
    DriveLimits limitsFor(Car& car, const LaneGraph& graph, const std::vector<Obstacle>& movers);
    void release(Car& car);
    void take(Car& car, const std::string& node, LaneId way);
    /// Whether two connectors across one box come so close that two cars on them could meet.
    bool waysCross(const LaneGraph& graph, LaneId a, LaneId b);
    /// Whether the player's car, waiting at a box for a way that crosses `way`, has waited at least
    /// `waited` seconds and so goes before a traffic car on `way`.
    bool playerGoesFirst(const LaneGraph& graph, LaneId way, float waited);
    /// Whether no holder of a box (other than `self`) is on a way that crosses `way`.
    bool boxOpenFor(const LaneGraph& graph, const std::string& node, LaneId way, std::uint32_t self);
    Car* carById(std::uint32_t id);
    bool isParked(std::uint32_t id);
    float speedOf(const Car& car) const;
    void goFar(Car& car, const LaneGraph& graph);
    void comeNear(Car& car);
    void glide(Car& car, const LaneGraph& graph, const std::vector<Obstacle>& movers, float dt);
    void passParked(Car& car, const LaneGraph& graph, const std::vector<Obstacle>& movers, float toBox, DriveLimits& limits);
    void timeOutHolders();
    void refreshLights(const LaneGraph& graph);
    void account(Car& car, const std::vector<Obstacle>& movers, bool overturned, float dt);
    bool trySpawn(const LaneGraph& graph);
    void despawnOne();
    void assignEngineVoices();
    engine::TemplateRef effectiveTemplate() const;
    CarPainter* painter() const;

    engine::Ref<TrafficManager> manager_;
    bool initialized_ = false;
    bool templateFailed_ = false;
    std::vector<Car> cars_;
    std::unordered_map<std::string, std::vector<std::uint32_t>> junctions_;  ///< node id → the cars holding it
    std::unordered_map<std::uint64_t, bool> crossing_;                       ///< connector pair → waysCross, this graph version
    std::uint64_t crossingVersion_ = 0;
    std::uint32_t nextId_ = 1;
    std::uint64_t graphVersion_ = 0;
    std::size_t despawnCursor_ = 0;
    std::mt19937 random_;
    bool seeded_ = false;
    std::vector<LaneId> nearbyLanes_;     ///< road lanes within reach of the player, refreshed as it moves
    glm::vec3 nearbyCentre_{1e30f};
    float nearbyLaneLength_ = 0.0f;       ///< m of road lane within the despawn distance of the player
    std::uint64_t nearbyVersion_ = 0;
    std::unordered_map<int, engine::Ref<TrafficLight>> lights_;  ///< junction node index → its light
    std::uint64_t lightsVersion_ = 0;
    int lightsRefreshIn_ = 0;                                    ///< steps until the lights are looked up again
    std::unordered_map<std::uint32_t, std::size_t> byId_;        ///< car id → index in cars_, this step
    float playerStill_ = 0.0f;                                   ///< s the player's car has stood still
    LaneId playerWaitWay_ = kNoLane;                             ///< the way across a box the player's car waited for in the last step
    float playerWaitSeconds_ = 0.0f;                             ///< how long it had waited
    LaneId playerLane_ = kNoLane;                                ///< the road lane the parked player's car closes, if any
    std::size_t stuckRemoved_ = 0;
    float longestStop_ = 0.0f;
    double stepsSeconds_ = 0.0;          ///< game seconds stepped since initialize()
    std::vector<MinuteSample> minutes_;
};

/// Traffic cars of every spawner in the engine.
std::size_t trafficCarCount(const engine::Engine& engine);

}  // namespace traffic
