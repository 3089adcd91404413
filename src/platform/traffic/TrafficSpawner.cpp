#include "platform/traffic/TrafficSpawner.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Camera.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"
#include "platform/traffic/CarPainter.h"
#include "platform/traffic/LaneGraph.h"
#include "platform/engine/Audio.h"
#include "platform/vehicle/VehicleAudio.h"
#include "platform/vehicle/VehicleController.h"

namespace traffic {

namespace {

constexpr float kPathAhead = 80.0f;          ///< m of lanes an open path is kept ahead of its car
constexpr float kStopLineBack = 2.5f;        ///< m before a junction box the car's origin waits
/// m of a junction's exit lane a slow car keeps the box closed on: room for a whole car behind
/// it past the box, so that a car let in never stands in the box across the others' ways.
constexpr float kExitRoom = 12.0f;
constexpr float kAskMargin = 3.0f;           ///< m past its braking distance from a box a car asks for it
constexpr float kExitSlow = 3.0f;            ///< m/s: slower, a car on the exit may stop before there is room
constexpr float kCorridorMargin = 0.6f;      ///< m beyond half a lane width that still counts as on the lane
constexpr float kReleaseAfter = 3.0f;        ///< m past the box (along the lane left by) a reservation ends
constexpr float kLostPath = 8.0f;            ///< m off its path a car looks for the nearest lane again
constexpr float kRelocateReach = 6.0f;       ///< m: the furthest lane a lost car takes up
constexpr float kStuckRemoveDistance = 10.0f;///< m from the player car a stuck car is removed at the least
constexpr float kOverturnedRemove = 5.0f;    ///< s on its side or roof before a car counts as stuck
constexpr float kParkedAfter = 4.0f;         ///< s standing (for no reason that will pass) before a car counts as parked
constexpr float kPassAfter = 2.0f;           ///< s a car waits behind something parked before it goes round
constexpr float kParkedRoom = 5.0f;          ///< m further back a car stops behind something parked, to have room to go round
constexpr float kPassRoom = 9.0f;            ///< m, centre to centre, a standing car needs to steer round
constexpr float kPassReach = 14.0f;          ///< m: the furthest a parked obstacle may be for a car to start going round
constexpr float kPassClearAhead = 90.0f;     ///< m of the lane it goes round on that must be clear past the obstacle
constexpr float kPassBoxMargin = 20.0f;      ///< m past the obstacle that must be free of junction boxes
constexpr float kPassDone = 6.0f;            ///< m past the parked obstacle before the car takes its lane again
constexpr float kPassGiveUp = 25.0f;         ///< s going round before the car gives up and keeps its lane
constexpr float kPlayerOnLane = 2.5f;        ///< m from a lane's centre line the parked player's car closes it
constexpr float kMoving = 1.0f;              ///< m/s: faster counts as moving
constexpr float kStanding = 0.5f;            ///< m/s: slower counts as standing
constexpr float kRerouteAfter = 5.0f;        ///< s at a box with no room on its way out before a car takes another way
constexpr float kSpawnClearance = 15.0f;     ///< m from any car a new one keeps
/// m of road lane within the despawn distance each car needs: denser than that, the queues of
/// one junction reach back into the next and the roads lock; no car is added beyond it.
constexpr float kLanePerCar = 30.0f;
constexpr int kSpawnTries = 8;               ///< candidate points per frame
constexpr float kSpawnLaneStart = 4.0f;      ///< m past a lane's start a car may appear
constexpr float kSpawnLaneEnd = 25.0f;       ///< m before a lane's end a car may appear
constexpr float kCameraAspect = 2.0f;        ///< the widest screen the view cone allows for (width / height)
constexpr float kViewMargin = 10.0f;         ///< degrees added to the camera's half field of view

glm::vec2 flat(const glm::vec3& v) { return {v.x, v.z}; }

struct View {
    bool valid = false;
    glm::vec3 position{0.0f};
    glm::vec3 forward{0.0f, 0.0f, 1.0f};
    float cosHalfAngle = 1.0f;
};

bool inView(const View& view, const glm::vec3& point) {
    if (!view.valid) return false;
    const glm::vec3 to = point - view.position;
    const float len = glm::length(to);
    if (len < 1e-3f) return true;
    return glm::dot(to / len, view.forward) >= view.cosHalfAngle;
}

void setLayerBelow(engine::Entity& entity, int layer) {
    entity.setLayer(layer);
    for (engine::Transform* child : entity.transform().children()) setLayerBelow(child->entity(), layer);
}

}  // namespace

// ----- settings and queries -----

void TrafficSpawner::initialize() {
    initialized_ = true;
    if (!seeded_) {
        random_.seed(static_cast<std::mt19937::result_type>(seed));
        seeded_ = true;
    }
    manager_ = engine().findComponent<TrafficManager>();
}

const TrafficSettings& TrafficSpawner::activeSettings() const {
    if (TrafficManager* manager = manager_.get()) return *manager;
    return settings;
}

engine::Entity& TrafficSpawner::playerCar() const {
    engine::Transform* parent = transform().parent();
    return parent ? parent->entity() : entity();
}

float TrafficSpawner::viewHalfAngle() const {
    engine::Entity* cameraEntity = engine().findWithTag("MainCamera");
    if (cameraEntity) {
        if (const auto* camera = cameraEntity->getComponent<engine::Camera>()) {
            const float halfVertical = glm::radians(std::clamp(camera->fieldOfView, 1.0f, 179.0f) * 0.5f);
            return glm::degrees(std::atan(std::tan(halfVertical) * kCameraAspect)) + kViewMargin;
        }
    }
    return activeSettings().viewHalfAngle;
}

bool TrafficSpawner::isInView(const glm::vec3& point) const {
    engine::Entity* cameraEntity = engine().findWithTag("MainCamera");
    if (!cameraEntity) return false;
    View view{true, cameraEntity->transform().position(), cameraEntity->transform().forward(),
              std::cos(glm::radians(std::min(viewHalfAngle(), 180.0f)))};
    return inView(view, point);
}

std::vector<engine::Entity*> TrafficSpawner::cars() const {
    std::vector<engine::Entity*> out;
    for (const Car& car : cars_) {
        if (engine::Entity* e = car.entity.get()) out.push_back(e);
    }
    return out;
}

std::size_t TrafficSpawner::carCount() const {
    return static_cast<std::size_t>(std::count_if(cars_.begin(), cars_.end(), [](const Car& c) { return c.entity.get() != nullptr; }));
}

TrafficSpawner::Car* TrafficSpawner::findCar(const engine::Entity& car) {
    for (Car& c : cars_) {
        if (c.entity.get() == &car) return &c;
    }
    return nullptr;
}

const TrafficSpawner::Car* TrafficSpawner::findCar(const engine::Entity& car) const {
    for (const Car& c : cars_) {
        if (c.entity.get() == &car) return &c;
    }
    return nullptr;
}

const LanePath* TrafficSpawner::pathOf(const engine::Entity& car) const {
    const Car* c = findCar(car);
    return c ? &c->pilot.path() : nullptr;
}

std::string TrafficSpawner::reservationOf(const engine::Entity& car) const {
    const Car* c = findCar(car);
    return c ? c->holds : std::string();
}

engine::TemplateRef TrafficSpawner::effectiveTemplate() const {
    if (!carTemplate.empty()) return carTemplate;
    if (!activeSettings().carTemplate.empty()) return activeSettings().carTemplate;
    return engine::TemplateRef{kDefaultCarTemplate};
}

CarPainter* TrafficSpawner::painter() const {
    for (const auto& component : entity().components()) {
        if (!component->isAlive()) continue;
        if (auto* p = dynamic_cast<CarPainter*>(component.get())) return p;
    }
    return nullptr;
}

// ----- adding and removing cars -----

engine::Entity* TrafficSpawner::spawnCar(const LanePath& path) {
    if (path.empty()) return nullptr;
    if (!seeded_) {
        random_.seed(static_cast<std::mt19937::result_type>(seed));
        seeded_ = true;
    }
    const LaneGraph& graph = LaneGraph::of(engine());
    const LanePoint start = graph.pointAhead(path, {0, path.startDistance}, 0.0f);
    glm::vec3 position = start.position;
    // Stand the car on whatever is under the lane (the template's origin rests on the ground).
    if (physics::PhysicsWorld* world = physics::findWorld(engine())) {
        std::uint32_t mask = physics::kAllLayers;
        for (const char* layer : {"PlayerCar", "TrafficCar", "ZoneTrigger"}) {
            if (auto index = engine().project().layerIndex(layer)) mask &= ~(1u << static_cast<unsigned>(*index));
        }
        if (auto hit = world->raycast(position + glm::vec3(0, 4, 0), glm::vec3(0, -1, 0), 8.0f, mask)) position.y = hit->point.y;
    }
    position.y += 0.15f;
    const float yaw = glm::degrees(std::atan2(start.direction.x, start.direction.z));
    const engine::TemplateRef templ = effectiveTemplate();
    auto made = engine().instantiate(templ, position, engine::quatFromEuler({0.0f, yaw, 0.0f}));
    if (!made) {
        engine::logError("Traffic: cannot make a traffic car from " + templ.path + ": " + made.error().message, this);
        templateFailed_ = true;
        return nullptr;
    }
    engine::Entity* entity = *made;
    auto* controller = entity->getComponent<vehicle::VehicleController>();
    if (!controller) {
        engine::logError("Traffic: the traffic-car template " + templ.path + " has no VehicleController on its root", this);
        engine().destroyNow(entity);
        templateFailed_ = true;
        return nullptr;
    }
    if (auto layer = engine().project().layerIndex("TrafficCar")) setLayerBelow(*entity, *layer);
    Car car;
    car.id = nextId_++;
    entity->setName("TrafficCar " + std::to_string(car.id));
    car.entity = entity;
    car.controller = controller;
    car.body = entity->getComponent<physics::RigidBody>();
    // Silent until the voice budget gives it a voice (the next frame, if it is near enough).
    car.audio = entity->getComponent<vehicle::VehicleAudio>();
    if (vehicle::VehicleAudio* audio = car.audio.get()) audio->setVoiced(false);
    // The autopilot drives the car from its first step; any other driver on the template (a
    // player's input component) writes without effect.
    controller->setActiveDriver(vehicle::Driver::Autopilot);
    float front = -1e9f, back = 1e9f;
    for (const auto& wheel : controller->settings().wheels) {
        front = std::max(front, wheel.position.z);
        back = std::min(back, wheel.position.z);
    }
    if (front - back > 0.5f) car.pilot.settings.wheelbase = front - back;
    car.pilot.settings.speedFactor = std::clamp(activeSettings().speedFactor, 0.1f, 1.5f);
    car.pilot.setPath(path);
    rememberKeys(car, graph);
    cars_.push_back(std::move(car));
    if (CarPainter* p = painter()) p->paint(*entity);
    return entity;
}

bool TrafficSpawner::trySpawn(const LaneGraph& graph) {
    const TrafficSettings& s = activeSettings();
    const glm::vec3 centre = playerCar().transform().position();
    if (nearbyVersion_ != graph.version() || glm::length(flat(centre - nearbyCentre_)) > 25.0f) {
        nearbyLanes_ = graph.lanesNear(centre, s.spawnDistanceMax);
        nearbyLaneLength_ = 0.0f;
        for (LaneId id : graph.lanesNear(centre, s.despawnDistance)) nearbyLaneLength_ += graph.lane(id).length();
        nearbyCentre_ = centre;
        nearbyVersion_ = graph.version();
    }
    if (nearbyLanes_.empty()) return false;
    if (static_cast<float>(carCount() + 1) * kLanePerCar > nearbyLaneLength_) return false;  // the roads are full
    View view;
    if (engine::Entity* cameraEntity = engine().findWithTag("MainCamera")) {
        view = View{true, cameraEntity->transform().position(), cameraEntity->transform().forward(),
                    std::cos(glm::radians(std::min(viewHalfAngle(), 180.0f)))};
    }
    std::uniform_int_distribution<std::size_t> pickLane(0, nearbyLanes_.size() - 1);
    for (int attempt = 0; attempt < kSpawnTries; ++attempt) {
        const LaneId id = nearbyLanes_[pickLane(random_)];
        const Lane& lane = graph.lane(id);
        // Not in a junction's queue: a new car in front of one waiting would hold the others up.
        if (lane.length() < kSpawnLaneStart + kSpawnLaneEnd) continue;
        const float along = std::uniform_real_distribution<float>(kSpawnLaneStart, lane.length() - kSpawnLaneEnd)(random_);
        const glm::vec3 p = lane.pointAt(along);
        const float d = glm::length(flat(p - centre));
        if (d < s.spawnDistanceMin || d > s.spawnDistanceMax) continue;
        if (inView(view, p)) continue;
        bool clear = glm::length(p - centre) >= kSpawnClearance;
        for (const Car& other : cars_) {
            if (const engine::Entity* e = other.entity.get(); e && glm::length(e->transform().position() - p) < kSpawnClearance) clear = false;
        }
        if (!clear) continue;
        LanePath path;
        path.lanes = {id};
        path.startDistance = along;
        return spawnCar(path) != nullptr;
    }
    return false;
}

void TrafficSpawner::release(Car& car) {
    if (car.holds.empty()) return;
    const auto it = junctions_.find(car.holds);
    if (it != junctions_.end()) {
        std::erase(it->second, car.id);
        if (it->second.empty()) junctions_.erase(it);
    }
    car.holds.clear();
    car.holdsWay = kNoLane;
}

void TrafficSpawner::take(Car& car, const std::string& node, LaneId way) {
    release(car);
    car.holds = node;
    car.holdsWay = way;
    junctions_[node].push_back(car.id);
}

bool TrafficSpawner::waysCross(const LaneGraph& graph, LaneId a, LaneId b) {
    const auto lanes = static_cast<LaneId>(graph.lanes().size());
    if (a == b) return false;
    if (a < 0 || b < 0 || a >= lanes || b >= lanes) return true;  // an unknown way: keep it apart
    const Lane& la = graph.lane(a);
    const Lane& lb = graph.lane(b);
    // From the same lane the cars come one behind the other, and keep their distance as on a road.
    if (!la.previous.empty() && !lb.previous.empty() && la.previous.front() == lb.previous.front()) return false;
    if (crossingVersion_ != graph.version()) {
        crossing_.clear();
        crossingVersion_ = graph.version();
    }
    const auto key = (static_cast<std::uint64_t>(std::min(a, b)) << 32) | static_cast<std::uint32_t>(std::max(a, b));
    if (const auto it = crossing_.find(key); it != crossing_.end()) return it->second;
    // Sampled every metre or so (a connector is a few tens of metres at most).
    const int na = std::clamp(static_cast<int>(std::ceil(la.length())), 1, 256);
    const int nb = std::clamp(static_cast<int>(std::ceil(lb.length())), 1, 256);
    bool cross = false;
    for (int i = 0; i <= na && !cross; ++i) {
        const glm::vec3 p = la.pointAt(la.length() * static_cast<float>(i) / static_cast<float>(na));
        for (int j = 0; j <= nb; ++j) {
            if (glm::length(flat(p - lb.pointAt(lb.length() * static_cast<float>(j) / static_cast<float>(nb)))) < kWayClearance) {
                cross = true;
                break;
            }
        }
    }
    crossing_[key] = cross;
    return cross;
}

bool TrafficSpawner::boxOpenFor(const LaneGraph& graph, const std::string& node, LaneId way, std::uint32_t self) {
    const auto it = junctions_.find(node);
    if (it == junctions_.end()) return true;
    for (std::uint32_t id : it->second) {
        if (id == self) continue;
        const Car* holder = carById(id);
        if (!holder || holder->holdsWay == kNoLane || waysCross(graph, holder->holdsWay, way)) return false;
    }
    return true;
}

bool TrafficSpawner::boxOpenTo(LaneId way) {
    const LaneGraph* graph = LaneGraph::find(engine());
    if (!graph || way < 0 || static_cast<std::size_t>(way) >= graph->lanes().size()) return true;
    const int junction = graph->lane(way).junction;
    if (junction < 0) return true;
    const auto it = junctions_.find(graph->nodes()[static_cast<std::size_t>(junction)].id);
    if (it == junctions_.end()) return true;
    for (std::uint32_t id : it->second) {
        // Looked up by id: the cars may have changed since the spawner's last step.
        const auto holder = std::find_if(cars_.begin(), cars_.end(), [id](const Car& c) { return c.id == id && c.entity.get(); });
        if (holder == cars_.end()) continue;
        if (holder->holdsWay == kNoLane || waysCross(*graph, holder->holdsWay, way)) return false;
    }
    return true;
}

void TrafficSpawner::playerWaitsAt(LaneId way, float seconds) {
    playerWaitWay_ = way;
    playerWaitSeconds_ = seconds;
}

bool TrafficSpawner::playerGoesFirst(const LaneGraph& graph, LaneId way, float waited) {
    const auto lanes = static_cast<LaneId>(graph.lanes().size());
    if (playerWaitWay_ < 0 || playerWaitWay_ >= lanes || way < 0 || way >= lanes) return false;
    return graph.lane(playerWaitWay_).junction == graph.lane(way).junction && playerWaitSeconds_ >= waited &&
           waysCross(graph, playerWaitWay_, way);
}

void TrafficSpawner::despawnOne() {
    if (cars_.empty()) return;
    const TrafficSettings& s = activeSettings();
    const glm::vec3 centre = playerCar().transform().position();
    for (std::size_t tried = 0; tried < cars_.size(); ++tried) {
        despawnCursor_ = (despawnCursor_ + 1) % cars_.size();
        Car& car = cars_[despawnCursor_];
        engine::Entity* e = car.entity.get();
        if (!e) continue;
        const glm::vec3 p = e->transform().position();
        const float d = glm::length(flat(p - centre));
        const bool far = d > s.despawnDistance;
        const bool hopeless = (car.stillSeconds > kStuckRemove || car.pilot.path().empty()) && d > kStuckRemoveDistance && !isInView(p);
        if (!far && !hopeless) continue;
        if (!far) ++stuckRemoved_;
        release(car);
        engine().destroy(e);
        cars_.erase(cars_.begin() + static_cast<std::ptrdiff_t>(despawnCursor_));
        return;
    }
}

// ----- driving -----

void TrafficSpawner::rememberKeys(Car& car, const LaneGraph& graph) {
    car.keys.clear();
    for (LaneId id : car.pilot.path().lanes) car.keys.push_back(graph.lane(id).key);
}

void TrafficSpawner::followGraphChange(const LaneGraph& graph) {
    graphVersion_ = graph.version();
    playerWaitWay_ = kNoLane;  // a lane id of the graph before
    nearbyVersion_ = 0;
    for (Car& car : cars_) {
        const PathPosition at = car.pilot.position();
        LanePath path;
        for (const std::string& key : car.keys) {
            const LaneId id = graph.findLane(key);
            if (id == kNoLane) break;
            path.lanes.push_back(id);
        }
        if (path.lanes.size() == car.keys.size()) {
            path.startDistance = car.pilot.path().startDistance;
            path.endDistance = car.pilot.path().endDistance;
        }
        if (at.index < path.lanes.size()) {
            car.pilot.setPath(std::move(path));
            car.pilot.setPosition(at);
        } else if (engine::Entity* e = car.entity.get()) {
            // The car's lane left with its zone: take up the nearest lane going its way, if any.
            const glm::vec3 forward = e->transform().forward();
            LaneGraph::NearestOptions near;
            near.maxDistance = kRelocateReach;
            near.heading = &forward;
            LanePath fresh;
            if (auto point = graph.nearest(e->transform().position(), near)) {
                fresh.lanes = {point->lane};
                fresh.startDistance = point->distance;
            }
            car.pilot.setPath(std::move(fresh));
        }
        rememberKeys(car, graph);
        // Lane ids change with the graph: a reservation goes on for the car's way across the same
        // box in the new graph, or ends.
        car.waitingWay = kNoLane;
        car.holdsWay = kNoLane;
        if (!car.holds.empty()) {
            for (LaneId id : car.pilot.path().lanes) {
                const Lane& lane = graph.lane(id);
                if (lane.junction >= 0 && graph.nodes()[static_cast<std::size_t>(lane.junction)].id == car.holds) {
                    car.holdsWay = id;
                    break;
                }
            }
            if (car.holdsWay == kNoLane) release(car);
        }
    }
}

void TrafficSpawner::extendPath(Car& car, const LaneGraph& graph) {
    bool changed = car.pilot.position().index > 0;
    car.pilot.dropPassedLanes();
    LanePath& path = car.pilot.path();
    if (path.endDistance == std::numeric_limits<float>::infinity()) {
        float ahead = -car.pilot.position().distance;
        for (LaneId id : path.lanes) ahead += graph.lane(id).length();
        while (ahead < kPathAhead && path.lanes.size() < 64) {
            const Lane& last = graph.lane(path.lanes.back());
            if (last.next.empty()) {
                path.endDistance = last.length();  // the road ends: stop there
                changed = true;
                break;
            }
            // Not into the lane the parked player's car closes: the cars there would queue behind
            // it until they are removed, and the queue would back up into the junctions before it.
            std::vector<LaneId> open;
            for (LaneId candidate : last.next) {
                const Lane& c = graph.lane(candidate);
                const bool closed = playerLane_ != kNoLane && (candidate == playerLane_ ||
                                    std::find(c.next.begin(), c.next.end(), playerLane_) != c.next.end());
                if (!closed) open.push_back(candidate);
            }
            const std::vector<LaneId>& choices = open.empty() ? last.next : open;
            const LaneId next = chooseWay(car, graph, choices);
            path.lanes.push_back(next);
            ahead += graph.lane(next).length();
            changed = true;
        }
    }
    if (changed) rememberKeys(car, graph);
}

LaneId TrafficSpawner::chooseWay(const Car& self, const LaneGraph& graph, const std::vector<LaneId>& choices) {
    // A way whose exit holds standing cars leads into a queue: the queue's box passes a car per
    // crossing way every few seconds, and every car that joins it stands there too. Drivers who
    // see a street backed up take another one, so the chance of a way falls with the square of
    // the cars standing on its exit; with no queue on any exit the choice is even.
    std::vector<double> weights(choices.size(), 1.0);
    bool uneven = false;
    for (std::size_t i = 0; i < choices.size(); ++i) {
        const Lane& way = graph.lane(choices[i]);
        const LaneId exit = way.kind == LaneKind::Road || way.next.empty() ? choices[i] : way.next.front();
        int standing = 0;
        for (const Car& other : cars_) {
            if (other.id == self.id || other.pilot.path().empty() || std::abs(other.speed) >= kExitSlow) continue;
            const PathPosition at = other.pilot.position();
            if (at.index >= other.pilot.path().lanes.size()) continue;
            const LaneId on = other.pilot.path().lanes[at.index];
            if (on == exit || on == choices[i]) ++standing;
        }
        if (standing > 0) uneven = true;
        weights[i] = 1.0 / ((1.0 + standing) * (1.0 + standing));
    }
    if (!uneven) return choices[std::uniform_int_distribution<std::size_t>(0, choices.size() - 1)(random_)];
    return choices[std::discrete_distribution<std::size_t>(weights.begin(), weights.end())(random_)];
}

DriveLimits TrafficSpawner::limitsFor(Car& car, const LaneGraph& graph, const std::vector<Obstacle>& movers) {
    DriveLimits limits;
    const LanePath& path = car.pilot.path();
    const PathPosition at = car.pilot.position();
    const engine::Transform& t = car.entity->transform();
    const glm::vec3 me = t.position();
    const float v = std::max(speedOf(car), 0.0f);
    const float b = car.pilot.settings.braking;

    const CarState state{me, t.rotation(), speedOf(car), car.controller->maxSteerAngleDegrees()};
    car.pilot.findObstacle(graph, state, movers, car.id, limits);

    // The next junction box on the path, within reach of planning.
    const float reach = v * v / (2.0f * b) + 15.0f;
    std::string junction;
    float toBox = -at.distance;
    std::size_t boxIndex = 0;
    for (std::size_t i = at.index; i < path.lanes.size() && toBox <= reach; ++i) {
        const Lane& lane = graph.lane(path.lanes[i]);
        if (lane.junction >= 0) {
            junction = graph.nodes()[static_cast<std::size_t>(lane.junction)].id;
            boxIndex = i;
            break;
        }
        toBox += lane.length();
    }
    toBox = std::max(toBox, 0.0f);

    // A reservation ends once the car is past the box it was for.
    if (!car.holds.empty() && car.holds != junction) {
        const Lane& current = graph.lane(path.lanes[at.index]);
        const bool leftBox = current.kind == LaneKind::Road &&
                             (at.distance > kReleaseAfter || graph.nodes()[static_cast<std::size_t>(current.fromNode)].id != car.holds);
        if (leftBox) release(car);
    }
    // Going round a parked car is for the open road: how far the next box is, looking further.
    float toAnyBox = -at.distance;
    for (std::size_t i = at.index; i < path.lanes.size() && toAnyBox < 80.0f; ++i) {
        if (graph.lane(path.lanes[i]).junction >= 0) break;
        toAnyBox += graph.lane(path.lanes[i]).length();
    }
    passParked(car, graph, movers, std::max(toAnyBox, 0.0f), limits);
    car.wait = Wait::None;
    car.waitingAt.clear();
    car.waitingWay = kNoLane;
    if (limits.hasObstacle() && limits.obstacleDistance < car.pilot.settings.stopGap + 6.0f) car.wait = Wait::Queue;
    car.ahead = limits.hasObstacle() ? limits.obstacleId : kNobody;
    const bool inside = boxIndex == at.index;
    const bool firstInQueue = limits.obstacleDistance > toBox;
    // A car that has someone in front of it before the box lets the box go to that one.
    if (!junction.empty() && car.holds == junction && !inside && !firstInQueue) release(car);
    if (junction.empty()) return limits;

    // A traffic light: stop at red, and at amber while stopping is still comfortable.
    const auto light = lights_.find(graph.lane(path.lanes[boxIndex]).junction);
    if (!inside && light != lights_.end()) {
        if (const TrafficLight* signal = light->second.get()) {
            const TrafficLight::Signal shown = signal->signalFor(graph.lane(path.lanes[boxIndex]).directionAt(0.0f));
            const float stopAt = std::max(toBox - kStopLineBack, 0.0f);
            const bool canStop = stopAt > v * v / (2.0f * 1.5f * b) + 1.0f;
            if (shown == TrafficLight::Signal::Red || (shown == TrafficLight::Signal::Amber && canStop)) {
                if (car.holds == junction && canStop) release(car);
                if (car.holds != junction) {
                    limits.stopDistance = stopAt;
                    if (firstInQueue) car.wait = Wait::Red;
                    return limits;
                }
            }
        }
    }
    if (car.holds == junction) return limits;

    LaneId way = path.lanes[boxIndex];
    // Room for the car past the box: no slow car on the first metres of the lane it leaves by.
    auto roomOn = [&](LaneId exitId) {
        const Lane& exit = graph.lane(exitId);
        const float room = std::min(kExitRoom, exit.length());
        for (const Obstacle& m : movers) {
            if (m.id == car.id || glm::length(m.velocity) >= kExitSlow) continue;
            float off = 0.0f;
            exit.project(m.position, 0.0f, room, &off);
            if (off < 0.5f * exit.width + kCorridorMargin && glm::length(flat(m.position - exit.pointAt(0.0f))) < room + 2.5f) return false;
        }
        return true;
    };
    bool exitClear = boxIndex + 1 >= path.lanes.size() || roomOn(path.lanes[boxIndex + 1]);
    // A traffic car that has waited at a full way out takes another way that has room, as a
    // driver would: a ring of full lanes, each queue waiting for the next, then comes apart
    // instead of standing until the cars in it are removed.
    if (!exitClear && !inside && firstInQueue && boxIndex > at.index && car.boxWait > kRerouteAfter &&
        path.endDistance == std::numeric_limits<float>::infinity() && car.passing == kNobody) {
        std::vector<LaneId> open;
        for (LaneId candidate : graph.lane(path.lanes[boxIndex - 1]).next) {
            const Lane& c = graph.lane(candidate);
            if (candidate == way || c.next.empty() || c.next.front() == playerLane_) continue;
            if (roomOn(c.next.front())) open.push_back(candidate);
        }
        if (!open.empty()) {
            way = open[std::uniform_int_distribution<std::size_t>(0, open.size() - 1)(random_)];
            LanePath& mine = car.pilot.path();
            mine.lanes.resize(boxIndex);
            mine.lanes.push_back(way);
            mine.lanes.push_back(graph.lane(way).next.front());
            rememberKeys(car, graph);
            car.boxWait = 0.0f;
            exitClear = true;
        }
    }
    // The player's car waiting for a way across this box that crosses this car's, for longer than
    // this car has waited, goes first: first come, first served, the player's car included.
    const bool free = !playerGoesFirst(graph, way, car.boxWait) && boxOpenFor(graph, junction, way, car.id);
    // The player's car crossing the box has the way.
    bool playerInBox = false;
    if (!movers.empty() && movers.front().id == 0 && playerStill_ < kParkedAfter) {
        const Lane& box = graph.lane(path.lanes[boxIndex]);
        const glm::vec3 node = graph.nodes()[static_cast<std::size_t>(box.junction)].position;
        const float radius = 0.5f * glm::length(flat(box.points.back() - box.points.front())) + 3.0f;
        playerInBox = glm::length(flat(movers.front().position - node)) < std::max(radius, 6.0f);
    }
    // A car asks for the box once it is within its braking distance of it (plus a little): a
    // reservation taken further out keeps the crossing ways closed for the whole approach.
    const bool asking = inside || toBox <= v * v / (2.0f * b) + kAskMargin;
    if (asking && free && !playerInBox && (inside || (firstInQueue && exitClear))) {
        take(car, junction, way);
        return limits;
    }
    if (!inside) {
        limits.stopDistance = std::max(toBox - kStopLineBack, 0.0f);
        if (firstInQueue && asking) {
            car.wait = Wait::Box;
            car.waitingAt = junction;
            car.waitingWay = way;
            car.exitClear = exitClear && !playerInBox;
        }
    }
    return limits;
}

TrafficSpawner::Car* TrafficSpawner::carById(std::uint32_t id) {
    const auto it = byId_.find(id);
    if (it == byId_.end() || it->second >= cars_.size() || cars_[it->second].id != id) return nullptr;
    return &cars_[it->second];
}

bool TrafficSpawner::isParked(std::uint32_t id) {
    if (id == 0) return playerStill_ > kParkedAfter;
    const Car* other = carById(id);
    return other && other->standSeconds > kParkedAfter && (other->wait == Wait::None || other->stillSeconds > kParkedAfter);
}

void TrafficSpawner::passParked(Car& car, const LaneGraph& graph, const std::vector<Obstacle>& movers, float toBox,
                                DriveLimits& limits) {
    const float dt = static_cast<float>(engine().time().fixedDelta);
    const glm::vec3 me = car.entity->transform().position();
    const glm::vec3 forward = car.entity->transform().forward();
    if (car.passing != kNobody) {
        car.passingSeconds += dt;
        const Obstacle* passed = nullptr;
        for (const Obstacle& m : movers) {
            if (m.id == car.passing) passed = &m;
        }
        const bool done = !passed || glm::dot(passed->position - me, forward) < -kPassDone || car.passingSeconds > kPassGiveUp;
        if (!done) return;
        car.passing = kNobody;
        car.pilot.setLateralOffset(0.0f);
        limits = DriveLimits{};
        const CarState state{me, car.entity->transform().rotation(), speedOf(car), car.controller->maxSteerAngleDegrees()};
        car.pilot.findObstacle(graph, state, movers, car.id, limits);
        return;
    }
    if (!limits.hasObstacle() || !isParked(limits.obstacleId)) return;
    // Stop further back than behind a car in a queue: a car needs room to steer out.
    limits.obstacleDistance = std::max(limits.obstacleDistance - kParkedRoom, 0.0f);
    // The player's car is left alone: it mostly stands where the player stopped it, at a
    // junction's mouth or in it, where going round it meets the box's other traffic head on.
    // Cars behind it wait, and out of view are replaced like any stuck car.
    if (limits.obstacleId == 0 || limits.obstacleDistance > kPassReach) return;
    // Nor the last car of a queue: one standing behind something of its own (the player's car at
    // a junction's mouth, a car stuck in front of it) has no gap in front of it to go back into,
    // and a car going round the whole queue would meet the junction in the oncoming lane and
    // close the box's way out there.
    if (const Car* other = carById(limits.obstacleId); other && other->ahead != kNobody) return;
    const bool standing = car.standSeconds > 0.0f;
    if (standing && (car.standSeconds < kPassAfter || limits.obstacleDistance + kParkedRoom < kPassRoom)) return;
    if (toBox < limits.obstacleDistance + kParkedRoom + kPassBoxMargin) return;  // not in or just before a junction
    const Lane& lane = graph.lane(car.pilot.path().lanes[car.pilot.position().index]);
    const float offset = -lane.width;
    if (!car.pilot.corridorClear(graph, movers, car.id, limits.obstacleId, offset, -8.0f,
                                 limits.obstacleDistance + kParkedRoom + kPassClearAhead)) {
        return;
    }
    car.passing = limits.obstacleId;
    car.passingSeconds = 0.0f;
    car.pilot.setLateralOffset(offset);
    limits = DriveLimits{};
    const CarState state{me, car.entity->transform().rotation(), speedOf(car), car.controller->maxSteerAngleDegrees()};
    car.pilot.findObstacle(graph, state, movers, car.id, limits);
}

void TrafficSpawner::timeOutHolders() {
    LaneGraph* graph = LaneGraph::find(engine());
    std::vector<std::string> stale;
    for (auto& [node, holders] : junctions_) {
        for (std::uint32_t id : holders) {
            const Car* holder = carById(id);
            if (!holder || holder->standSeconds > kHolderTimeout) stale.push_back(node);
        }
    }
    for (const std::string& node : stale) {
        const auto it = junctions_.find(node);
        if (it == junctions_.end()) continue;
        std::vector<std::uint32_t> kept;
        for (std::uint32_t id : it->second) {
            Car* holder = carById(id);
            if (holder && holder->standSeconds <= kHolderTimeout) {
                kept.push_back(id);
            } else if (holder) {
                holder->holds.clear();
                holder->holdsWay = kNoLane;
                holder->standSeconds = 0.0f;  // it may ask again after as long again
            }
        }
        if (kept.empty()) {
            junctions_.erase(it);
        } else {
            it->second = std::move(kept);
        }
        // The box goes to whoever has waited longest at it with room on its way out (and a way
        // that crosses no holder left).
        Car* next = nullptr;
        for (Car& c : cars_) {
            if (c.waitingAt == node && c.exitClear && c.holds.empty() && (!next || c.boxWait > next->boxWait) &&
                (!graph || boxOpenFor(*graph, node, c.waitingWay, c.id))) {
                next = &c;
            }
        }
        // The player's car waiting longer for a way that crosses it has its turn.
        if (next && graph && playerGoesFirst(*graph, next->waitingWay, next->boxWait)) next = nullptr;
        if (next) take(*next, node, next->waitingWay);
    }
}

void TrafficSpawner::refreshLights(const LaneGraph& graph) {
    if (graph.version() == lightsVersion_ && --lightsRefreshIn_ > 0) return;
    lightsVersion_ = graph.version();
    lightsRefreshIn_ = 100;
    lights_.clear();
    const std::vector<LaneNode>& nodes = graph.nodes();
    for (TrafficLight* light : engine().findComponents<TrafficLight>()) {
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            if (nodes[i].id == light->node) lights_[static_cast<int>(i)] = light;
        }
    }
}

void TrafficSpawner::account(Car& car, const std::vector<Obstacle>& movers, bool overturned, float dt) {
    car.speed = speedOf(car);
    car.standSeconds = std::fabs(car.speed) < kStanding ? car.standSeconds + dt : 0.0f;
    if (car.wait == Wait::Box) {
        car.boxWait += dt;
    } else {
        car.boxWait = 0.0f;
    }
    // Why it stands: a red light, a box whose holder moves, a car ahead that moves or waits for
    // one of those — reasons that pass. Anything else (a parked car ahead, a full way out, a
    // crash) is standing still for nothing.
    bool excused = false;
    if (car.wait == Wait::Red) {
        excused = true;
    } else if (car.wait == Wait::Box) {
        if (const auto holders = junctions_.find(car.waitingAt); holders != junctions_.end()) {
            for (std::uint32_t id : holders->second) {
                const Car* h = carById(id);
                excused = excused || (h && std::fabs(h->speed) > kMoving);
            }
        }
    } else if (car.wait == Wait::Queue && car.ahead != kNobody) {
        if (car.ahead == 0) {
            for (const Obstacle& m : movers) {
                if (m.id == 0) excused = glm::length(m.velocity) > kMoving;
            }
        } else if (const Car* front = carById(car.ahead)) {
            excused = std::fabs(front->speed) > kMoving || front->excused;
        }
    }
    car.excused = excused && !overturned;
    if (overturned) {
        car.stillSeconds = car.standSeconds > kOverturnedRemove ? std::max(car.stillSeconds, kStuckRemove) + dt : car.stillSeconds + dt;
    } else if (std::fabs(car.speed) > kMoving || car.excused) {
        car.stillSeconds = 0.0f;
    } else {
        car.stillSeconds += dt;
    }
    longestStop_ = std::max(longestStop_, car.stillSeconds);
}

float TrafficSpawner::speedOf(const Car& car) const {
    if (car.far || car.launchSteps > 0) return car.farSpeed;
    const vehicle::VehicleController* controller = car.controller.get();
    return controller ? controller->forwardSpeed() : 0.0f;
}

void TrafficSpawner::goFar(Car& car, const LaneGraph& graph) {
    engine::Entity& e = *car.entity;
    car.pilot.track(graph, e.transform().position());
    const LanePoint on = graph.pointAhead(car.pilot.path(), car.pilot.position(), 0.0f);
    // The origin keeps its height over the road (the template's origin rests on the ground).
    car.heightOffset = std::clamp(e.transform().position().y - on.position.y, -0.5f, 1.0f);
    car.farSpeed = std::max(car.controller->forwardSpeed(), 0.0f);
    car.far = true;
    car.controller->setEnabled(false);
    car.body->setKinematic(true);
}

void TrafficSpawner::comeNear(Car& car) {
    car.far = false;
    if (physics::RigidBody* body = car.body.get()) body->setKinematic(false);
    car.controller->setEnabled(true);
    // The controller starts its model at its next step; until the model reports the car's speed
    // the body is given the speed the far model had.
    car.launchSteps = 3;
}

void TrafficSpawner::glide(Car& car, const LaneGraph& graph, const std::vector<Obstacle>& movers, float dt) {
    engine::Transform& t = car.entity->transform();
    if (car.pilot.path().empty()) {
        car.farSpeed = 0.0f;
        return;
    }
    extendPath(car, graph);
    const DriveLimits limits = limitsFor(car, graph, movers);
    const CarState state{t.position(), t.rotation(), car.farSpeed, car.controller->maxSteerAngleDegrees()};
    const LanePoint at = car.pilot.glide(graph, state, limits, dt, car.farSpeed);
    const float yaw = glm::degrees(std::atan2(at.direction.x, at.direction.z));
    t.setPositionAndRotation(at.position + glm::vec3(0.0f, car.heightOffset, 0.0f), engine::quatFromEuler({0.0f, yaw, 0.0f}));
}

bool TrafficSpawner::isFar(const engine::Entity& car) const {
    const Car* c = findCar(car);
    return c && c->far;
}

bool TrafficSpawner::waitsForPlayer(const engine::Entity& car) const {
    const Car* c = findCar(car);
    return c && c->ahead == 0 && c->standSeconds > 1.0f;
}

std::size_t TrafficSpawner::farCount() const {
    return static_cast<std::size_t>(std::count_if(cars_.begin(), cars_.end(), [](const Car& c) { return c.entity.get() && c.far; }));
}

float TrafficSpawner::speedOf(const engine::Entity& car) const {
    const Car* c = findCar(car);
    return c ? speedOf(*c) : 0.0f;
}

bool TrafficSpawner::isPassing(const engine::Entity& car) const {
    const Car* c = findCar(car);
    return c && c->passing != kNobody;
}

std::size_t TrafficSpawner::movingCount() const {
    return static_cast<std::size_t>(std::count_if(cars_.begin(), cars_.end(), [](const Car& c) { return c.entity.get() && std::fabs(c.speed) > kMoving; }));
}

std::size_t TrafficSpawner::waitingAtRedCount() const {
    std::size_t n = 0;
    for (const Car& c : cars_) {
        if (!c.entity.get() || std::fabs(c.speed) > kMoving) continue;
        // At the light itself, or queued behind cars that are.
        const Car* front = &c;
        for (int hops = 0; hops < 64 && front && front->wait == Wait::Queue; ++hops) {
            const auto it = byId_.find(front->ahead);
            front = it == byId_.end() || it->second >= cars_.size() || cars_[it->second].id != front->ahead ? nullptr : &cars_[it->second];
        }
        if (front && front->wait == Wait::Red) ++n;
    }
    return n;
}

float TrafficSpawner::currentLongestStopSeconds() const {
    float longest = 0.0f;
    for (const Car& c : cars_) longest = std::max(longest, c.stillSeconds);
    return longest;
}

void TrafficSpawner::onStep() {
    if (cars_.empty()) return;
    LaneGraph* graph = LaneGraph::find(engine());
    if (graph && graph->version() != graphVersion_) followGraphChange(*graph);

    std::vector<Obstacle> movers;
    movers.reserve(cars_.size() + 1);
    engine::Entity& player = playerCar();
    if (&player != &entity()) {
        const auto* body = player.getComponent<physics::RigidBody>();
        movers.push_back(Obstacle{player.transform().position(), body ? body->velocity() : glm::vec3(0.0f), 0});
    }
    for (const Car& car : cars_) {
        const engine::Entity* e = car.entity.get();
        if (!e) continue;
        const physics::RigidBody* body = car.body.get();
        const glm::vec3 velocity = car.far ? e->transform().forward() * car.farSpeed : body ? body->velocity() : glm::vec3(0.0f);
        movers.push_back(Obstacle{e->transform().position(), velocity, car.id});
    }

    const float dt = static_cast<float>(engine().time().fixedDelta);
    byId_.clear();
    for (std::size_t i = 0; i < cars_.size(); ++i) byId_[cars_[i].id] = i;
    if (&player != &entity()) {
        const auto* body = player.getComponent<physics::RigidBody>();
        playerStill_ = body && glm::length(body->velocity()) < kStanding ? playerStill_ + dt : 0.0f;
    }
    playerLane_ = kNoLane;
    if (graph && &player != &entity() && playerStill_ > kParkedAfter) {
        const glm::vec3 forward = player.transform().forward();
        LaneGraph::NearestOptions near;
        near.maxDistance = kPlayerOnLane;
        near.heading = &forward;
        if (auto point = graph->nearest(player.transform().position(), near)) playerLane_ = point->lane;
    }
    if (graph) refreshLights(*graph);
    timeOutHolders();
    View view;
    if (engine::Entity* cameraEntity = engine().findWithTag("MainCamera")) {
        view = View{true, cameraEntity->transform().position(), cameraEntity->transform().forward(),
                    std::cos(glm::radians(std::min(viewHalfAngle(), 180.0f)))};
    }
    const glm::vec3 centre = player.transform().position();
    for (Car& car : cars_) {
        engine::Entity* e = car.entity.get();
        vehicle::VehicleController* controller = car.controller.get();
        if (!e || !controller) continue;
        const engine::Transform& t = e->transform();
        vehicle::VehicleControl controls;
        controls.brake = 1.0f;
        const bool overturned = glm::dot(t.up(), glm::vec3(0, 1, 0)) < 0.3f;
        // Which model moves it: the far one beyond what anyone sees in detail.
        const float d = glm::length(flat(t.position() - centre));
        const bool seen = inView(view, t.position());
        if (car.far && (!farModel || (d < kFarDistance - kNearMargin && (seen || d < kFarOutOfView - kNearMargin)))) {
            comeNear(car);
        } else if (farModel && !car.far && car.launchSteps == 0 && !overturned && graph && !car.pilot.path().empty() && car.body.get() &&
                   (d > kFarDistance || (!seen && d > kFarOutOfView))) {
            goFar(car, *graph);
        }
        if (car.far) {
            glide(car, *graph, movers, dt);
            account(car, movers, false, dt);
            continue;
        }
        if (car.launchSteps > 0) {
            // Back from the far model: the body goes on at the speed the car had, along its way.
            if (physics::RigidBody* body = car.body.get()) {
                body->setVelocity(t.forward() * car.farSpeed);
                body->setAngularVelocity(glm::vec3(0.0f));
            }
            --car.launchSteps;
        }
        if (graph && !car.pilot.path().empty() && !overturned) {
            if (car.pilot.track(*graph, t.position()) > kLostPath) {
                // Pushed off its way (a crash): take up the nearest lane going its way.
                const glm::vec3 forward = t.forward();
                LaneGraph::NearestOptions near;
                near.maxDistance = kRelocateReach;
                near.heading = &forward;
                LanePath fresh;
                if (auto point = graph->nearest(t.position(), near)) {
                    fresh.lanes = {point->lane};
                    fresh.startDistance = point->distance;
                }
                release(car);
                car.pilot.setPath(std::move(fresh));
                rememberKeys(car, *graph);
            }
        }
        if (graph && !car.pilot.path().empty() && !overturned) {
            extendPath(car, *graph);
            const DriveLimits limits = limitsFor(car, *graph, movers);
            const CarState state{t.position(), t.rotation(), speedOf(car), controller->maxSteerAngleDegrees()};
            controls = car.pilot.drive(*graph, state, limits);
        }
        account(car, movers, overturned, dt);
        controller->write(vehicle::Driver::Autopilot, controls);
    }
    // The player's car says again in this step if it still waits at a box.
    playerWaitWay_ = kNoLane;
    if (!initialized_) return;
    stepsSeconds_ += dt;
    if (stepsSeconds_ + 1e-6 >= 60.0 * static_cast<double>(minutes_.empty() ? 1 : minutes_.back().minute + 1)) {
        MinuteSample sample;
        sample.minute = minutes_.empty() ? 1 : minutes_.back().minute + 1;
        sample.cars = carCount();
        sample.moving = movingCount();
        sample.atRed = waitingAtRedCount();
        sample.longestStopSeconds = currentLongestStopSeconds();
        if (minutes_.size() >= kMinutesKept) minutes_.erase(minutes_.begin());
        minutes_.push_back(sample);

    }
}

void TrafficSpawner::onFrame() {
    for (std::size_t i = 0; i < cars_.size();) {
        if (cars_[i].entity.get()) {
            ++i;
            continue;
        }
        release(cars_[i]);
        cars_.erase(cars_.begin() + static_cast<std::ptrdiff_t>(i));
    }
    if (initialized_) {
        despawnOne();
        const LaneGraph* graph = LaneGraph::find(engine());
        const auto* forced = engine().service<TrafficCarCountOverride>();
        const int wanted = std::clamp(forced ? forced->carCount : activeSettings().carCount, 0, kMaxCars);
        if (graph && !templateFailed_ && carCount() < static_cast<std::size_t>(wanted)) trySpawn(*graph);
    }
    assignEngineVoices();
}

void TrafficSpawner::assignEngineVoices() {
    const engine::Transform* listener = engine().audio().listener();
    const glm::vec3 centre = listener ? listener->position() : playerCar().transform().position();
    std::vector<std::pair<float, vehicle::VehicleAudio*>> sounding;
    sounding.reserve(cars_.size());
    for (Car& car : cars_) {
        vehicle::VehicleAudio* audio = car.audio.get();
        const engine::Entity* e = car.entity.get();
        if (!audio || !e) continue;
        const glm::vec3 d = e->transform().position() - centre;
        sounding.emplace_back(glm::dot(d, d), audio);
    }
    const std::size_t voiced = std::min(kEngineVoices, sounding.size());
    std::nth_element(sounding.begin(), sounding.begin() + static_cast<std::ptrdiff_t>(voiced), sounding.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // The far ones give their voices up before the near ones take them.
    for (std::size_t i = voiced; i < sounding.size(); ++i) sounding[i].second->setVoiced(false);
    for (std::size_t i = 0; i < voiced; ++i) sounding[i].second->setVoiced(true);
}

bool TrafficSpawner::isVoiced(const engine::Entity& car) const {
    const Car* c = findCar(car);
    const vehicle::VehicleAudio* audio = c ? c->audio.get() : nullptr;
    return audio && audio->isVoiced();
}

void TrafficSpawner::onDestroy() {
    for (Car& car : cars_) {
        if (engine::Entity* e = car.entity.get()) engine().destroy(e);
    }
    cars_.clear();
    junctions_.clear();
}

std::size_t trafficCarCount(const engine::Engine& engine) {
    std::size_t n = 0;
    for (const TrafficSpawner* spawner : engine.findComponents<TrafficSpawner>()) n += spawner->carCount();
    return n;
}

void TrafficSpawner::describe(engine::ComponentType<TrafficSpawner>& type) {
    type.field("carTemplate", &TrafficSpawner::carTemplate).field("seed", &TrafficSpawner::seed);
}

}  // namespace traffic
