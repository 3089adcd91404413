// The generated world (tools/world) as the game loads it: every scene of the build list, the
// zones' spawn points, the variant table's start points and a car put down at each, the zone
// triggers, the road data, and a drive through every gate with the real scenario loader.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <queue>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include "Game.h"
#include "modes/Arrow.h"
#include "modes/Checkpoints.h"
#include "modes/Waypoint.h"
#include "platform/engine/Camera.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/MeshRenderer.h"
#include "platform/physics/Physics.h"
#include "platform/traffic/RoadNetwork.h"
#include "platform/services/LocalNotificationService.h"
#include "platform/traffic/TrafficSpawner.h"
#include "platform/vehicle/VehicleController.h"
#include "scenario/GUI_ScenarioLoader.h"
#include "scenario/InfoZone.h"
#include "scenario/Manager_ScenarioLoader.h"
#include "scenario/MultigameResources.h"
#include "scenario/ZoneLODsLoader.h"
#include "scenario/ZoneTrigger.h"
#include "vehicle/CarStatus.h"
#include "vehicle/CarsColors.h"
#include "vehicle/Config_CarLoader.h"
#include "vehicle/Manager_CarLoader.h"
#include "vehicle/PaintCar.h"

namespace {

using Mode = ZoneTrigger::ZoneTriggerMode;
const char* const kZones[] = {"City_A", "City_B", "Forest"};

/// A start point the world promises a road under: the variant table's rows, the zones' rescue
/// points and checkpoint mode's start.
struct StartPoint {
    std::string name;
    std::string zone;
    glm::vec3 position;
    float heading;  ///< degrees about y
};

std::vector<StartPoint> variantRows() {
    MultigameResources::InitializeArray();
    std::vector<StartPoint> out;
    const auto& rows = *MultigameResources::gamesArray;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        out.push_back({"row " + std::to_string(i + 1), engine::enumName(rows[i].startingZone), rows[i].spawnPosition,
                       rows[i].spawnRotation.y});
    }
    return out;
}

/// An engine on the real content with every game component type, capturing the log.
class WorldTest : public ::testing::Test {
protected:
    void SetUp() override {
        capture_ = std::make_shared<engine::CaptureSink>();
        engine::Log::get().addSink(capture_);
        restart();
    }
    void TearDown() override {
        if (HasFailure()) {
            for (const auto& e : capture_->entries()) {
                if (e.level >= engine::LogLevel::Warning) std::fprintf(stderr, "  log: %s\n", e.text.c_str());
            }
        }
        engine_.reset();
        engine::Log::get().removeSink(capture_);
    }
    void restart() {
        engine_.reset();
        capture_->clear();
        events_.clear();
        engine::EngineOptions options;
        options.contentRoot = DRIVESIM_WORLD_CONTENT_DIR;
        options.deterministicLoads = true;
        engine_ = std::make_unique<engine::Engine>(options);
        registerGameComponents(engine_->registry());
        // The start-up scene's notifications manager schedules the weekly reminder through it.
        engine_->provide<services::LocalNotificationService>(std::make_shared<services::RecordingLocalNotifications>());
        engine_->scenes().setEventListener([this](const engine::SceneEvent& e) { events_.push_back(e); });
    }
    engine::Engine& engine() { return *engine_; }
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine_->frame(1.0 / 60.0);
    }
    int indexOf(std::string_view name) {
        const auto* entry = engine_->scenes().buildList().byName(name);
        return entry ? entry->index : -1;
    }
    /// Loads scenes additively by name and lets them start.
    void load(std::initializer_list<std::string_view> names) {
        for (auto name : names) ASSERT_TRUE(engine_->scenes().loadScene(name, engine::LoadMode::Additive)) << name;
        frames(2);
        for (auto name : names) ASSERT_TRUE(engine_->scenes().sceneByName(name).isLoaded()) << name << " did not load";
        physics::attach(*engine_).syncTransforms();
    }
    void loadWorld() { load({"World", "City_A", "City_B", "Forest"}); }
    /// The real game on the generated content, with a fresh data directory, not yet started; it
    /// replaces the fixture's engine. Null (with a failure) when it cannot be made.
    std::unique_ptr<Game> makeGame(const std::filesystem::path& dataDir) {
        std::filesystem::remove_all(dataDir);
        engine_.reset();
        GameOptions options;
        options.contentRoot = DRIVESIM_WORLD_CONTENT_DIR;
        options.dataDir = dataDir;
        options.deterministicLoads = true;
        auto created = Game::create(options);
        EXPECT_TRUE(created.has_value()) << created.error();
        return created.has_value() ? std::move(*created) : nullptr;
    }
    /// The real game made by makeGame, started and run until its menu has loaded; null (with a
    /// failure) when it cannot be.
    std::unique_ptr<Game> startedGame(const std::filesystem::path& dataDir) {
        std::unique_ptr<Game> game = makeGame(dataDir);
        if (!game) return nullptr;
        EXPECT_TRUE(game->start());
        for (int i = 0; i < 5; ++i) game->engine().frame(1.0 / 60.0);
        return game;
    }
    /// Log entries at warning level or above, as text. This engine has no stores (the game's
    /// start-up provides them), which the player settings of the start-up scene note.
    std::vector<std::string> complaints() const {
        std::vector<std::string> out;
        for (const auto& e : capture_->entries()) {
            if (e.level >= engine::LogLevel::Warning && e.text.find("store is not open") == std::string::npos) {
                out.push_back(e.text);
            }
        }
        return out;
    }
    std::uint32_t layerBit(std::string_view name) {
        return 1u << static_cast<unsigned>(*engine_->project().layerIndex(name));
    }
    /// The road under a point: the first Road-layer surface within `reach` below it.
    std::optional<physics::RaycastHit> roadBelow(const glm::vec3& p, float reach = 1.0f) {
        auto& world = physics::attach(*engine_);
        return world.raycast(p, {0.0f, -1.0f, 0.0f}, reach, layerBit("Road"));
    }
    std::string sceneOf(const engine::Entity* e) const { return e ? e->scene().name() : std::string("nothing"); }

    std::unique_ptr<engine::Engine> engine_;
    std::shared_ptr<engine::CaptureSink> capture_;
    std::vector<engine::SceneEvent> events_;
};

// ----- the scenes -----

TEST_F(WorldTest, EveryBuildSceneLoadsAloneWithoutAComplaint) {
    const auto entries = engine().scenes().buildList().entries();
    ASSERT_GE(entries.size(), 10u) << "the build list lost its sub-zone";
    for (const auto& entry : entries) {
        SCOPED_TRACE(entry.name);
        restart();
        ASSERT_TRUE(engine().scenes().loadScene(entry.index, engine::LoadMode::Single));
        frames(3);
        const bool loaded = std::any_of(events_.begin(), events_.end(), [&](const engine::SceneEvent& e) {
            return e.kind == engine::SceneEvent::Kind::Loaded && e.buildIndex == entry.index;
        });
        EXPECT_TRUE(loaded);
        // Alone, without the start-up scene's managers, the HUD and the pause screen say which
        // ones they miss.
        std::vector<std::string> unexpected = complaints();
        if (entry.name == "Game") {
            std::erase_if(unexpected, [](const std::string& c) {
                return c == "Modulo Drive no encontrado" || c == "Modulo Player Settings no encontrado" ||
                       c == "Modulo GameMenu no encontrado";
            });
        }
        if (entry.name == "Menu") {
            // The menu's channel buttons ask for the channel configuration; without the start-up
            // scene's receiver the answer has nobody to go to.
            std::erase(unexpected, std::string("ClientIdeMessage not found: the answer to onChannelInfo has nobody to go to"));
        }
        if (entry.name == "StartScene") {
            // The shell's receiver is a scene singleton, which announces its creation as a warning.
            std::erase_if(unexpected, [](const std::string& c) {
                return c.starts_with("ClientIdeMessage[") && c.ends_with("] Awake");
            });
        }
        EXPECT_EQ(unexpected, std::vector<std::string>{});
        if (entry.name == "StartScene") {
            // The car loader starts a free game where the variant table's row 2 starts.
            auto* config = engine().findComponent<Config_CarLoader>();
            ASSERT_NE(config, nullptr);
            const auto row2 = variantRows()[1];
            EXPECT_LT(glm::distance(config->carPostitionInitialSpawnPoint, row2.position), 1e-4f);
            EXPECT_NEAR(config->carEulerRotationInitialSpawnPoint.y, row2.heading, 1e-3f);
            EXPECT_FALSE(config->playerCarPrefab.empty());
        }
    }
}

TEST_F(WorldTest, EachZoneHasOneInfoZoneOneSpawnPointAndCityBTheCheckpointStart) {
    for (const char* zone : kZones) {
        SCOPED_TRACE(zone);
        restart();
        load({zone});
        EXPECT_EQ(engine().findComponents<InfoZone>().size(), 1u);
        EXPECT_EQ(engine().findAllWithTag("SpawnPoint").size(), 1u);
        EXPECT_EQ(engine().findAllWithTag("CheckpointSpawnPoint").size(), std::string(zone) == "City_B" ? 1u : 0u);
    }
}

TEST_F(WorldTest, WithEveryZoneLoadedEachZonesInfoTakesTheSpawnPointOfItsOwnScene) {
    // Loaded in the order a drive from City_A meets them, so the oldest scene is not the zone's.
    for (const char* order : {"City_A", "Forest", "City_B"}) {
        SCOPED_TRACE(order);
        restart();
        load({"World", order});
        for (const char* zone : kZones) {
            if (std::string(zone) != order) load({zone});
        }
        for (auto* info : engine().findComponents<InfoZone>()) {
            ASSERT_NE(info->spawnPoint.get(), nullptr) << sceneOf(&info->entity());
            EXPECT_EQ(sceneOf(&info->spawnPoint->entity()), sceneOf(&info->entity()));
        }
    }
}

// ----- start points -----

std::vector<StartPoint> allStartPoints(engine::Engine& e) {
    auto out = variantRows();
    for (const char* zone : kZones) {
        for (auto* point : e.findAllWithTag("SpawnPoint")) {
            if (point->scene().name() == zone) out.push_back({std::string(zone) + " SpawnPoint", zone, point->transform().position(), 0.0f});
        }
    }
    if (auto* start = e.findWithTag("CheckpointSpawnPoint")) {
        out.push_back({"CheckpointSpawnPoint", "City_B", start->transform().position(), start->transform().eulerAngles().y});
    }
    return out;
}

TEST_F(WorldTest, EveryStartPointIsJustAboveARoadOfItsZone) {
    loadWorld();
    const auto points = allStartPoints(engine());
    ASSERT_EQ(points.size(), 13u + 3u + 1u);
    for (const auto& p : points) {
        SCOPED_TRACE(p.name);
        auto hit = roadBelow(p.position);
        ASSERT_TRUE(hit.has_value()) << "no road under (" << p.position.x << ", " << p.position.z << ")";
        const float drop = p.position.y - hit->point.y;
        EXPECT_GE(drop, 0.02f);
        EXPECT_LE(drop, 0.6f);
        EXPECT_EQ(sceneOf(hit->entity), p.zone);
        // Room for the car: the road also lies under both sides of it.
        const float r = glm::radians(p.heading);
        const glm::vec3 side{std::cos(r) * 0.85f, 0.0f, -std::sin(r) * 0.85f};
        EXPECT_TRUE(roadBelow(p.position + side).has_value()) << "the road ends under the car's right side";
        EXPECT_TRUE(roadBelow(p.position - side).has_value()) << "the road ends under the car's left side";
    }
}

TEST_F(WorldTest, ACompactCarPutDownAtEveryStartPointSettlesWithinTwoSeconds) {
    loadWorld();
    const auto points = allStartPoints(engine());
    struct Car {
        const StartPoint* point;
        engine::Entity* entity;
        float road;
    };
    std::vector<Car> cars;
    const engine::TemplateRef car{"templates/CompactCar.json"};
    for (const auto& p : points) {
        auto hit = roadBelow(p.position);
        ASSERT_TRUE(hit.has_value()) << p.name;
        auto made = engine().instantiate(car, p.position, engine::quatFromEuler({0.0f, p.heading, 0.0f}));
        ASSERT_TRUE(made.has_value()) << made.error();
        cars.push_back({&p, *made, hit->point.y});
    }
    frames(120);
    for (const auto& c : cars) {
        SCOPED_TRACE(c.point->name);
        const glm::vec3 at = c.entity->transform().position();
        auto* body = c.entity->getComponent<physics::RigidBody>();
        ASSERT_NE(body, nullptr);
        EXPECT_GT(at.y, c.point->position.y - 1.0f) << "dropped more than 1 m";
        EXPECT_GT(at.y, c.road - 0.1f) << "fell through the road";
        EXPECT_LT(glm::length(body->velocity()), 0.25f) << "still moving after 2 s";
        EXPECT_LT(glm::distance(glm::vec2(at.x, at.z), glm::vec2(c.point->position.x, c.point->position.z)), 1.0f);
    }
    EXPECT_EQ(complaints(), std::vector<std::string>{});
}

// ----- zone triggers -----

struct Box {
    std::string name;
    ZoneTrigger* trigger;
    glm::vec3 min, max;  ///< world bounds
};

std::vector<Box> triggerBoxes(engine::Engine& e) {
    std::vector<Box> out;
    for (auto* t : e.findComponents<ZoneTrigger>()) {
        auto* box = t->getComponent<physics::BoxCollider>();
        Box b{t->entity().name(), t, glm::vec3(std::numeric_limits<float>::max()), glm::vec3(std::numeric_limits<float>::lowest())};
        if (box) {
            const auto& tr = t->entity().transform();
            for (int i = 0; i < 8; ++i) {
                const glm::vec3 corner{(i & 1 ? 0.5f : -0.5f) * box->size.x, (i & 2 ? 0.5f : -0.5f) * box->size.y,
                                       (i & 4 ? 0.5f : -0.5f) * box->size.z};
                const glm::vec3 w = tr.position() + tr.rotation() * (box->center + corner);
                b.min = glm::min(b.min, w);
                b.max = glm::max(b.max, w);
            }
        }
        out.push_back(b);
    }
    return out;
}

bool overlap2d(const Box& a, const Box& b, float grow) {
    return a.min.x - grow <= b.max.x && b.min.x <= a.max.x + grow && a.min.z - grow <= b.max.z && b.min.z <= a.max.z + grow;
}

TEST_F(WorldTest, ZoneTriggersAreTriggerVolumesOnTheirLayerWithAModeAndASceneOfTheBuild) {
    load({"World", "City_A", "City_B", "Forest", "Park_A"});
    const int layer = *engine().project().layerIndex("ZoneTrigger");
    const std::set<int> zones{indexOf("City_A"), indexOf("City_B"), indexOf("Forest")};
    const int buildSize = static_cast<int>(engine().scenes().buildList().entries().size());
    std::map<std::string, int> seen;
    for (const auto& b : triggerBoxes(engine())) {
        SCOPED_TRACE(b.name);
        ZoneTrigger& t = *b.trigger;
        EXPECT_EQ(t.entity().layer(), layer);
        auto* box = t.getComponent<physics::BoxCollider>();
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->isTrigger);
        ASSERT_TRUE(t.triggerMode == Mode::Load || t.triggerMode == Mode::Unload || t.triggerMode == Mode::LoadingWait);
        if (t.triggerMode != Mode::LoadingWait) {
            ASSERT_GE(t.sceneIndex, 0);
            ASSERT_LT(t.sceneIndex, buildSize);
            if (t.isSubzone) {
                EXPECT_GE(t.sceneIndex, 9) << "sub-zones take build indices from 9 on";
            } else {
                EXPECT_TRUE(zones.count(t.sceneIndex)) << "scene " << t.sceneIndex << " is not a zone";
            }
        }
        ++seen[engine::enumName(t.triggerMode) + (t.isSubzone ? " sub-zone" : "")];
    }
    for (const char* kind : {"Load", "Unload", "LoadingWait", "Load sub-zone", "Unload sub-zone"}) {
        EXPECT_GT(seen[kind], 0) << "no " << kind << " volume";
    }
    EXPECT_EQ(complaints(), std::vector<std::string>{});
}

TEST_F(WorldTest, NoUnloadVolumeTouchesItsZoneItsZonesLoadVolumesOrAStartPointOfItsZoneNorAStartPointAnotherZonesLoad) {
    load({"World", "City_A", "City_B", "Forest"});
    const auto boxes = triggerBoxes(engine());
    const auto points = allStartPoints(engine());
    auto& world = physics::attach(engine());
    const std::uint32_t ground = layerBit("Road") | layerBit("Terrain");
    int unloads = 0;
    for (const auto& u : boxes) {
        if (u.trigger->triggerMode != Mode::Unload || u.trigger->isSubzone) continue;
        ++unloads;
        SCOPED_TRACE(u.name);
        const int zone = u.trigger->sceneIndex;
        for (const auto& l : boxes) {
            if (l.trigger->triggerMode == Mode::Load && !l.trigger->isSubzone && l.trigger->sceneIndex == zone) {
                // A car that drives back from the unload volume must meet the load volume again first.
                EXPECT_FALSE(overlap2d(u, l, 2.5f)) << "overlaps " << l.name;
            }
        }
        // The ground under the volume belongs to another zone.
        for (float fx : {0.0f, 0.5f, 1.0f}) {
            for (float fz : {0.0f, 0.5f, 1.0f}) {
                const glm::vec3 p{u.min.x + (u.max.x - u.min.x) * fx, u.max.y + 5.0f, u.min.z + (u.max.z - u.min.z) * fz};
                auto hit = world.raycast(p, {0.0f, -1.0f, 0.0f}, 100.0f, ground);
                ASSERT_TRUE(hit.has_value()) << "no ground under " << u.name;
                EXPECT_NE(hit->entity->scene().buildIndex(), zone) << "stands on the ground of the zone it unloads";
            }
        }
        for (const auto& p : points) {
            if (indexOf(p.zone) != zone) continue;
            const bool inside = glm::all(glm::greaterThanEqual(p.position, u.min)) && glm::all(glm::lessThanEqual(p.position, u.max));
            EXPECT_FALSE(inside) << p.name << " starts inside it";
        }
    }
    EXPECT_GT(unloads, 0);
    // No start point lies in a load volume of another zone (with the car's half length round it):
    // a game started there would load that zone at once.
    for (const auto& l : boxes) {
        if (l.trigger->triggerMode != Mode::Load || l.trigger->isSubzone) continue;
        for (const auto& p : points) {
            if (indexOf(p.zone) == l.trigger->sceneIndex) continue;
            const glm::vec3 grow{2.5f, 0.0f, 2.5f};
            const bool inside = glm::all(glm::greaterThanEqual(p.position, l.min - grow)) &&
                                glm::all(glm::lessThanEqual(p.position, l.max + grow));
            EXPECT_FALSE(inside) << p.name << " (" << p.zone << ") starts inside " << l.name;
        }
    }
    // Two load volumes of one zone never overlap: a car in both would ask for the zone twice in a
    // step, and the second request, made while the first load runs, loads a second copy.
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        for (std::size_t j = i + 1; j < boxes.size(); ++j) {
            const auto& a = *boxes[i].trigger;
            const auto& b = *boxes[j].trigger;
            if (a.triggerMode == Mode::Load && b.triggerMode == Mode::Load && a.sceneIndex == b.sceneIndex) {
                EXPECT_FALSE(overlap2d(boxes[i], boxes[j], 0.0f)) << boxes[i].name << " overlaps " << boxes[j].name;
            }
        }
    }
}

// ----- road data -----

struct RoadGraph {
    struct Node {
        glm::vec3 position;
        std::set<std::string> zones;
    };
    struct Edge {
        std::string id, from, to, zone;
        std::vector<glm::vec3> line;  ///< from, points…, to
    };
    std::map<std::string, Node> nodes;
    std::vector<Edge> edges;
};

RoadGraph roadGraph(engine::Engine& e, std::vector<std::string>& problems) {
    RoadGraph g;
    for (auto* net : e.findComponents<traffic::RoadNetwork>()) {
        const std::string zone = net->entity().scene().name();
        for (const auto& n : net->roads.nodes) {
            auto [it, fresh] = g.nodes.emplace(n.id, RoadGraph::Node{n.position, {}});
            if (!fresh && glm::distance(it->second.position, n.position) > 1e-3f) {
                problems.push_back("node " + n.id + " has two positions");
            }
            if (!it->second.zones.insert(zone).second) problems.push_back("node " + n.id + " twice in " + zone);
        }
        for (const auto& s : net->roads.segments) {
            const auto* a = net->roads.node(s.from);
            const auto* b = net->roads.node(s.to);
            if (!a || !b) {
                problems.push_back("segment " + s.id + " names a node its zone lacks");
                continue;
            }
            RoadGraph::Edge edge{s.id, s.from, s.to, zone, {a->position}};
            edge.line.insert(edge.line.end(), s.points.begin(), s.points.end());
            edge.line.push_back(b->position);
            g.edges.push_back(std::move(edge));
        }
    }
    return g;
}

/// Whether some biconnected block of the graph holds roads of every zone: then a loop runs
/// through all of them.
bool loopThroughAllZones(const RoadGraph& g) {
    std::map<std::string, std::vector<std::pair<std::string, int>>> adj;
    for (int i = 0; i < static_cast<int>(g.edges.size()); ++i) {
        adj[g.edges[i].from].push_back({g.edges[i].to, i});
        adj[g.edges[i].to].push_back({g.edges[i].from, i});
    }
    std::map<std::string, int> depth, low;
    std::vector<int> stack;
    bool found = false;
    std::function<void(const std::string&, int)> visit = [&](const std::string& v, int viaEdge) {
        depth[v] = low[v] = static_cast<int>(depth.size());
        for (const auto& [w, e] : adj[v]) {
            if (e == viaEdge) continue;
            if (!depth.count(w)) {
                stack.push_back(e);
                visit(w, e);
                low[v] = std::min(low[v], low[w]);
                if (low[w] >= depth[v]) {  // v closes a block: pop its edges
                    std::set<std::string> zones;
                    int count = 0;
                    while (!stack.empty()) {
                        const int top = stack.back();
                        stack.pop_back();
                        zones.insert(g.edges[top].zone);
                        ++count;
                        if (top == e) break;
                    }
                    if (count > 1 && zones.size() == 3) found = true;
                }
            } else if (depth[w] < depth[v]) {
                stack.push_back(e);
                low[v] = std::min(low[v], depth[w]);
            }
        }
    };
    visit(g.nodes.begin()->first, -1);
    return found;
}

TEST_F(WorldTest, RoadDataIsOneGraphWithALoopThroughAllZonesAndLiesOnTheRoads) {
    loadWorld();
    std::vector<std::string> problems;
    const RoadGraph g = roadGraph(engine(), problems);
    EXPECT_EQ(problems, std::vector<std::string>{});
    ASSERT_FALSE(g.nodes.empty());
    std::set<std::string> zonesWithRoads;
    for (const auto& e : g.edges) zonesWithRoads.insert(e.zone);
    EXPECT_EQ(zonesWithRoads.size(), 3u);

    // Connected: every node reachable from the first.
    std::map<std::string, std::vector<std::string>> adj;
    for (const auto& e : g.edges) {
        adj[e.from].push_back(e.to);
        adj[e.to].push_back(e.from);
    }
    std::set<std::string> reached;
    std::vector<std::string> todo{g.nodes.begin()->first};
    while (!todo.empty()) {
        auto n = todo.back();
        todo.pop_back();
        if (!reached.insert(n).second) continue;
        for (const auto& m : adj[n]) todo.push_back(m);
    }
    EXPECT_EQ(reached.size(), g.nodes.size());
    EXPECT_TRUE(loopThroughAllZones(g));
    // Gates: nodes in two zones' data.
    int gates = 0;
    for (const auto& [id, n] : g.nodes) gates += n.zones.size() == 2 ? 1 : 0;
    EXPECT_GE(gates, 4);

    // The centre lines run on the road surfaces of their own zone.
    for (const auto& e : g.edges) {
        for (std::size_t i = 0; i + 1 < e.line.size(); ++i) {
            for (float t : {0.0f, 0.5f}) {
                const glm::vec3 p = glm::mix(e.line[i], e.line[i + 1], t);
                auto hit = roadBelow(p + glm::vec3(0.0f, 0.5f, 0.0f));
                ASSERT_TRUE(hit.has_value()) << e.id << ": no road under (" << p.x << ", " << p.z << ")";
                EXPECT_NEAR(hit->point.y, p.y, 0.05f) << e.id << " at (" << p.x << ", " << p.z << ")";
            }
        }
    }
}

// ----- streaming: a drive through the gates -----

/// Shortest road paths between nodes of the road data, as polylines.
class Router {
public:
    explicit Router(const RoadGraph& g) : g_(g) {
        for (int i = 0; i < static_cast<int>(g.edges.size()); ++i) {
            adj_[g.edges[i].from].push_back(i);
            adj_[g.edges[i].to].push_back(i);
        }
    }
    std::vector<glm::vec3> path(const std::string& from, const std::string& to) const {
        std::map<std::string, float> dist;
        std::map<std::string, std::pair<std::string, int>> back;
        using Item = std::pair<float, std::string>;
        std::priority_queue<Item, std::vector<Item>, std::greater<>> queue;
        queue.push({0.0f, from});
        dist[from] = 0.0f;
        while (!queue.empty()) {
            auto [d, n] = queue.top();
            queue.pop();
            if (d > dist[n]) continue;
            for (int e : adj_.at(n)) {
                const auto& edge = g_.edges[static_cast<std::size_t>(e)];
                const std::string& m = edge.from == n ? edge.to : edge.from;
                const float nd = d + length(edge);
                if (!dist.count(m) || nd < dist[m]) {
                    dist[m] = nd;
                    back[m] = {n, e};
                    queue.push({nd, m});
                }
            }
        }
        std::vector<glm::vec3> out;
        for (std::string n = to; n != from;) {
            const auto [prev, e] = back.at(n);
            auto line = g_.edges[static_cast<std::size_t>(e)].line;
            if (g_.edges[static_cast<std::size_t>(e)].from == n) std::reverse(line.begin(), line.end());
            out.insert(out.begin(), line.begin(), line.end() - (out.empty() ? 0 : 1));
            n = prev;
        }
        return out;
    }

private:
    static float length(const RoadGraph::Edge& e) {
        float l = 0.0f;
        for (std::size_t i = 0; i + 1 < e.line.size(); ++i) l += glm::distance(e.line[i], e.line[i + 1]);
        return l;
    }
    const RoadGraph& g_;
    std::map<std::string, std::vector<int>> adj_;
};

TEST_F(WorldTest, DrivingThroughEveryGateAndBackKeepsTheRoadAheadLoadedAndUnloadsWhatIsLeftBehind) {
    // The road data of every zone, read while all of them are loaded.
    loadWorld();
    std::vector<std::string> problems;
    const RoadGraph graph = roadGraph(engine(), problems);
    ASSERT_EQ(problems, std::vector<std::string>{});
    std::map<std::string, std::vector<glm::vec3>> zoneRoadPoints;
    for (const auto& e : graph.edges) {
        for (std::size_t i = 0; i + 1 < e.line.size(); ++i) {
            const float l = glm::distance(e.line[i], e.line[i + 1]);
            for (float s = 0.0f; s < l; s += 4.0f) zoneRoadPoints[e.zone].push_back(glm::mix(e.line[i], e.line[i + 1], s / l));
        }
    }
    // Out and back through the gap, through City_B onto the hill road, down to City_A's west gate,
    // in and out again, and back north to City_B and through it to its far side.
    const Router router(graph);
    std::vector<glm::vec3> route;
    const char* stops[] = {"A3_1", "A2_4", "AF_N", "BF_S", "AF_N", "BF_S", "BF_W2", "F_J1", "AF_W", "A0_1", "AF_W", "F_J1", "BF_W1", "B3_4"};
    for (std::size_t i = 0; i + 1 < std::size(stops); ++i) {
        ASSERT_TRUE(graph.nodes.count(stops[i])) << stops[i];
        auto leg = router.path(stops[i], stops[i + 1]);
        route.insert(route.end(), leg.begin() + (route.empty() ? 0 : 1), leg.end());
    }

    const int cityA = indexOf("City_A");
    // The real game: a free game in City_A, whose car makes way for a probe that follows the route.
    const auto dataDir = std::filesystem::temp_directory_path() / ("drivesim-world-" + std::to_string(::getpid()));
    std::unique_ptr<Game> game = makeGame(dataDir);
    ASSERT_NE(game, nullptr);
    engine::Engine& e = game->engine();
    std::vector<engine::SceneEvent> sceneEvents;
    e.scenes().setEventListener([&](const engine::SceneEvent& ev) { sceneEvents.push_back(ev); });
    ASSERT_TRUE(game->start());
    auto step = [&](int n) {
        for (int i = 0; i < n; ++i) e.frame(1.0 / 60.0);
    };
    step(5);
    Manager_ScenarioLoader* loader = Manager_ScenarioLoader::instance();
    ASSERT_NE(loader, nullptr);
    bool ready = false;
    loader->OnGameSceneLoaded.subscribe([&] { ready = true; });
    loader->LoadGame(Manager_ScenarioLoader::GameMode::Free);
    for (int i = 0; i < 120 && !ready; ++i) step(1);
    ASSERT_TRUE(ready);
    step(2);
    Manager_CarLoader::instance()->DestroyPlayerCar();

    engine::Entity* probe = e.createEntity("Probe");
    probe->setLayer(*e.project().layerIndex("PlayerCar"));
    auto* body = probe->addComponent<physics::RigidBody>();
    body->setKinematic(true);
    body->setUseGravity(false);
    auto* box = probe->addComponent<physics::BoxCollider>();
    box->setSize({1.7f, 0.8f, 4.0f});
    box->setCenter({0.0f, 0.6f, 0.0f});

    auto& world = physics::attach(e);
    const std::uint32_t roadLayer = 1u << static_cast<unsigned>(*e.project().layerIndex("Road"));
    auto* lodsLoader = loader->zoneLODsLoader.get();
    ASSERT_NE(lodsLoader, nullptr);
    const auto lods = lodsLoader->zoneLODs;
    ASSERT_EQ(lods.size(), 3u) << "one stand-in a zone";
    // At the start only the starting zone is loaded and only the others' stand-ins are shown.
    for (const auto& lod : lods) {
        ASSERT_NE(lod.get(), nullptr);
        const bool loaded = loader->GetSceneFromIndex(lod->sceneIndex).isLoaded();
        EXPECT_EQ(loaded, lod->sceneIndex == cityA) << lod->entity().name();
        EXPECT_NE(lod->entity().activeInHierarchy(), loaded) << lod->entity().name();
    }
    EXPECT_EQ(loader->lastZoneLoaded, Config_ScenarioLoader::Zones::City_A);
    const std::size_t eventsAtStart = sceneEvents.size();
    int driveFrames = 0;
    const float speed = 28.0f;  // m/s
    float travelled = 0.0f;
    std::size_t leg = 0;
    float legStart = 0.0f;
    int failures = 0;
    while (leg + 1 < route.size() && failures < 5) {
        const float legLength = glm::distance(route[leg], route[leg + 1]);
        if (travelled - legStart > legLength) {
            legStart += legLength;
            ++leg;
            continue;
        }
        const float t = legLength > 0 ? (travelled - legStart) / legLength : 0.0f;
        const glm::vec3 at = glm::mix(route[leg], route[leg + 1], t);
        const glm::vec3 dir = route[leg + 1] - route[leg];
        probe->transform().setPosition(at);
        probe->transform().setRotation(engine::quatFromEuler({0.0f, glm::degrees(std::atan2(dir.x, dir.z)), 0.0f}));
        step(1);
        travelled += speed * static_cast<float>(e.time().deltaTime);

        ++driveFrames;
        // No zone's stand-in is shown while the zone itself is loaded.
        for (const auto& lod : lods) {
            const ZoneLODInfo* info = lod.get();
            if (info && info->entity().activeInHierarchy() && loader->GetSceneFromIndex(info->sceneIndex).isLoaded()) {
                ADD_FAILURE() << "the stand-in " << info->entity().name() << " is shown over its loaded zone at (" << at.x
                              << ", " << at.z << ") after " << travelled << " m";
                ++failures;
            }
        }
        // Never two copies of a zone.
        std::map<std::string, int> copies;
        for (const auto& scene : e.scenes().loadedScenes()) {
            if (++copies[scene.name()] == 2) {
                ADD_FAILURE() << scene.name() << " is loaded twice at (" << at.x << ", " << at.z << ")";
                ++failures;
            }
        }
        // Under the probe there is road: its zone is loaded.
        world.syncTransforms();
        bool road = false;
        for (float dx : {0.0f, 0.07f, -0.07f}) {
            road = road || world.raycast(at + glm::vec3(dx, 1.0f, dx), {0.0f, -1.0f, 0.0f}, 2.0f, roadLayer).has_value();
        }
        if (!road) {
            ADD_FAILURE() << "no road under the car at (" << at.x << ", " << at.z << ") after " << travelled << " m";
            ++failures;
        }
        // No road of an unloaded zone within 40 m: a zone has loaded before the car comes near it.
        for (const char* zone : kZones) {
            if (e.scenes().sceneByName(zone).isLoaded()) continue;
            for (const auto& p : zoneRoadPoints[zone]) {
                if (glm::distance(glm::vec2(p.x, p.z), glm::vec2(at.x, at.z)) < 40.0f) {
                    ADD_FAILURE() << zone << " is not loaded with its road " << glm::distance(p, at) << " m away, at ("
                                  << at.x << ", " << at.z << ") after " << travelled << " m";
                    ++failures;
                    break;
                }
            }
        }
    }
    EXPECT_EQ(leg + 1, route.size()) << "the drive stopped early";
    std::map<std::string, int> loads, unloads;
    for (std::size_t i = eventsAtStart; i < sceneEvents.size(); ++i) {
        const auto& ev = sceneEvents[i];
        if (ev.kind == engine::SceneEvent::Kind::Loaded) ++loads[ev.name];
        if (ev.kind == engine::SceneEvent::Kind::Unloaded) ++unloads[ev.name];
    }
    std::string figures;
    for (const char* zone : kZones) {
        figures += std::string(" ") + zone + " loaded " + std::to_string(loads[zone]) + "x, unloaded " +
                   std::to_string(unloads[zone]) + "x;";
    }
    std::printf("drive through every gate: %d frames, %.0f m;%s no stand-in over a loaded zone: %s\n", driveFrames,
                travelled, figures.c_str(), failures == 0 ? "yes" : "no");
    // Every zone was left behind and unloaded at least once on the way.
    for (const char* zone : kZones) {
        const bool unloaded = std::any_of(sceneEvents.begin(), sceneEvents.end(), [&](const engine::SceneEvent& ev) {
            return ev.kind == engine::SceneEvent::Kind::Unloaded && ev.name == zone;
        });
        EXPECT_TRUE(unloaded) << zone << " was never unloaded";
    }
    EXPECT_DOUBLE_EQ(e.time().timeScale, 1.0);
    game.reset();
    std::filesystem::remove_all(dataDir);
}

// ----- the variant table, the cars -----

TEST_F(WorldTest, TheVariantTableIsBuiltWithTheTextsTheBuildShips) {
    std::ifstream in(std::filesystem::path(DRIVESIM_WORLD_CONTENT_DIR) / "variants.json");
    const nlohmann::json shipped = nlohmann::json::parse(in);
    MultigameResources::InitializeArray();
    const auto& games = *MultigameResources::gamesArray;
    ASSERT_EQ(shipped["rows"].size(), games.size());
    for (std::size_t i = 0; i < games.size(); ++i) {
        SCOPED_TRACE("row " + std::to_string(i + 1));
        const auto& row = shipped["rows"][i];
        EXPECT_FALSE(games[i].gameName.empty());
        EXPECT_EQ(games[i].gameName, row.value("gameName", ""));
        EXPECT_EQ(games[i].bundleId, row.value("bundleId", ""));
        EXPECT_EQ(games[i].fyberAppId, row.value("fyberAppId", ""));
        EXPECT_EQ(games[i].s3Bucket, row.value("s3Bucket", ""));
        EXPECT_EQ(games[i].analyticsId, row.value("analyticsId", ""));
    }
    EXPECT_EQ(complaints(), std::vector<std::string>{});
}

TEST_F(WorldTest, TrafficCarsAreSpawnedInDifferentColoursOfTheSpawnersTable) {
    const auto dataDir = std::filesystem::temp_directory_path() / ("drivesim-world-traffic-" + std::to_string(::getpid()));
    std::unique_ptr<Game> game = startedGame(dataDir);
    ASSERT_NE(game, nullptr);
    engine::Engine& e = game->engine();
    Manager_ScenarioLoader* loader = Manager_ScenarioLoader::instance();
    ASSERT_NE(loader, nullptr);
    loader->LoadGame(Manager_ScenarioLoader::GameMode::Traffic);
    traffic::TrafficSpawner* spawner = nullptr;
    for (int i = 0; i < 600 && !(spawner && spawner->carCount() >= 6); ++i) {
        e.frame(1.0 / 60.0);
        if (!spawner) spawner = e.findComponent<traffic::TrafficSpawner>();
    }
    ASSERT_NE(spawner, nullptr);
    const auto* table = spawner->getComponent<CarsColors>();
    ASSERT_NE(table, nullptr) << "the spawner has no colour table";
    ASSERT_GE(table->colorGroup0.size(), 2u);
    const auto cars = spawner->cars();
    ASSERT_GE(cars.size(), 6u);
    const engine::Color playerPaint = Manager_CarLoader::instance()->playerCar()->getComponent<CarStatus>()->GetCarMaterialColor();
    std::set<std::tuple<float, float, float>> seen;
    for (engine::Entity* car : cars) {
        auto* paint = car->getComponent<PaintCar>();
        ASSERT_NE(paint, nullptr) << "a traffic car without paint";
        ASSERT_FALSE(paint->carRenderer.empty());
        auto* body = paint->carRenderer.front().get();
        ASSERT_NE(body, nullptr);
        ASSERT_TRUE(body->hasOwnMaterials()) << "painted on the shared material";
        const engine::Color c = body->drawnMaterial(0)->color(engine::kMainColor);
        EXPECT_NE(std::find(table->colorGroup0.begin(), table->colorGroup0.end(), c), table->colorGroup0.end())
            << "a colour not in the table";
        seen.insert({c.r, c.g, c.b});
        EXPECT_FALSE(c == playerPaint) << "the player car's colour";
    }
    EXPECT_GE(seen.size(), 3u) << "the traffic is not in one colour";
    // The traffic car template drives: after 5 s the cars are upright on the ground, some moving.
    for (int i = 0; i < 300; ++i) e.frame(1.0 / 60.0);
    int moving = 0;
    for (engine::Entity* car : spawner->cars()) {
        SCOPED_TRACE(car->name());
        EXPECT_GT(car->transform().position().y, -1.0f) << "fell through the world";
        EXPECT_GT((car->transform().rotation() * glm::vec3(0, 1, 0)).y, 0.9f) << "not upright";
        if (auto* controller = car->getComponent<vehicle::VehicleController>(); controller && controller->forwardSpeed() > 2.0f) ++moving;
    }
    EXPECT_GT(moving, 0);
    game.reset();
    std::filesystem::remove_all(dataDir);
}

// ----- street furniture and the world's edge -----

TEST_F(WorldTest, StreetLampsAreLampMeshesOnTheSidewalksReachingOutOverTheRoads) {
    loadWorld();
    std::size_t total = 0;
    for (auto* lamp : engine().findComponents<engine::MeshRenderer>()) {
        engine::Entity& e = lamp->entity();
        if (e.transform().parent() == nullptr || e.transform().parent()->entity().name() != "StreetLamps") continue;
        ++total;
        SCOPED_TRACE(e.scene().name() + "/" + e.name());
        // A lamp, not a cube: a pole over 7 m tall and under half a metre across, a head on an
        // arm reaching out about 2 m, its glass glowing.
        ASSERT_NE(lamp->sharedMesh(), nullptr);
        const engine::Bounds& b = lamp->sharedMesh()->bounds();
        EXPECT_GT(b.max().y, 7.0f);
        EXPECT_LT(b.extents.x * 2, 0.5f);
        EXPECT_GT(b.max().z, 1.5f);
        ASSERT_EQ(lamp->sharedMaterials().size(), 2u);
        EXPECT_GT(lamp->sharedMaterials()[1]->emission().r, 0.5f) << "the lamp's glass gives light";
        EXPECT_NE(e.getComponent<physics::BoxCollider>(), nullptr) << "the pole collides";
        // The pole stands off the road, on the sidewalk's slab a kerb above it; the head hangs
        // over the road.
        const glm::vec3 foot = e.transform().position();
        EXPECT_FALSE(roadBelow(foot + glm::vec3(0.0f, 0.5f, 0.0f), 2.0f).has_value()) << "on the road";
        const glm::vec3 head = foot + e.transform().forward() * 1.9f + glm::vec3(0.0f, 7.0f, 0.0f);
        auto road = roadBelow(head, 9.0f);
        ASSERT_TRUE(road.has_value()) << "the lamp does not reach over a road";
        EXPECT_NEAR(foot.y - road->point.y, 0.15f, 0.02f) << "not on the sidewalk";
    }
    EXPECT_GT(total, 100u) << "lamps along the streets of both cities";
}

TEST_F(WorldTest, EveryRoadEndTurnsMeetsOtherRoadsOrIsClosedAndEveryTJunctionHasABoardAcrossIt) {
    loadWorld();
    std::vector<std::string> problems;
    const RoadGraph g = roadGraph(engine(), problems);
    ASSERT_EQ(problems, std::vector<std::string>{});
    // The directions in which roads leave each node.
    std::map<std::string, std::vector<glm::vec3>> leaving;
    for (const auto& e : g.edges) {
        ASSERT_GE(e.line.size(), 2u);
        leaving[e.from].push_back(glm::normalize(e.line[1] - e.line[0]));
        leaving[e.to].push_back(glm::normalize(e.line[e.line.size() - 2] - e.line.back()));
    }
    std::size_t tJunctions = 0;
    for (const auto& [id, dirs] : leaving) {
        SCOPED_TRACE(id);
        engine::Entity* board = engine().find("RoadEnds/RoadEnd_" + id);
        if (dirs.size() == 1) {
            EXPECT_NE(board, nullptr) << "a dead end without a barrier";
            continue;
        }
        if (dirs.size() != 3) continue;
        // A T: two roads in line and the third square to them. Its board stands beyond the
        // crossing road, on the side away from the third, facing it.
        for (std::size_t k = 0; k < 3; ++k) {
            const glm::vec3 a = dirs[(k + 1) % 3], b = dirs[(k + 2) % 3], stem = dirs[k];
            if (glm::dot(a, b) > -0.99f || std::abs(glm::dot(stem, a)) > 0.05f) continue;
            ++tJunctions;
            ASSERT_NE(board, nullptr) << "a T-junction without a board across it";
            const glm::vec3 offset = board->transform().position() - g.nodes.at(id).position;
            EXPECT_LT(glm::dot(offset, stem), -4.0f) << "not beyond the crossing road";
            EXPECT_GT(glm::dot(board->transform().forward(), stem), 0.99f) << "not facing the street that ends";
            auto* renderer = board->getComponent<engine::MeshRenderer>();
            ASSERT_NE(renderer, nullptr);
            bool chevrons = false;
            for (const auto& m : renderer->sharedMaterials()) chevrons |= m && m->texture == "textures/Chevron.png";
            EXPECT_TRUE(chevrons);
            EXPECT_NE(board->getComponent<physics::BoxCollider>(), nullptr);
            EXPECT_FALSE(roadBelow(board->transform().position() + glm::vec3(0.0f, 0.5f, 0.0f), 2.0f).has_value());
        }
    }
    EXPECT_GE(tJunctions, 20u) << "the outer streets of both cities";
}

TEST_F(WorldTest, TheWorldsEdgeIsAFenceWithHillsBeyondAndTheFarGroundStaysUnderTheZones) {
    loadWorld();
    engine::Entity* walls = engine().find("Walls");
    ASSERT_NE(walls, nullptr);
    auto* renderer = walls->getComponent<engine::MeshRenderer>();
    ASSERT_NE(renderer, nullptr);
    std::set<std::string> materials;
    for (const auto& m : renderer->sharedMaterials()) materials.insert(m ? m->name : "");
    EXPECT_TRUE(materials.count("FenceWood")) << "the world's edge is fenced";
    EXPECT_TRUE(materials.count("Hedge")) << "a hedge between a city and the forest";

    engine::Entity* far = engine().find("FarGround");
    ASSERT_NE(far, nullptr);
    auto* ground = far->getComponent<engine::MeshRenderer>();
    ASSERT_NE(ground, nullptr);
    ASSERT_NE(ground->sharedMesh(), nullptr);
    float highest = -1e9f;
    std::size_t under = 0;
    auto& world = physics::attach(engine());
    for (const glm::vec3& p : ground->sharedMesh()->positions()) {
        highest = std::max(highest, p.y);
        // Wherever a zone's ground lies above it (not only on its very edge), the far ground
        // stays well below: it never shows through a zone or a zone's stand-in.
        bool inside = true;
        float top = 1e9f;
        for (float dx : {-0.5f, 0.5f}) {
            for (float dz : {-0.5f, 0.5f}) {
                auto hit = world.raycast({p.x + dx, 200.0f, p.z + dz}, {0.0f, -1.0f, 0.0f}, 400.0f, layerBit("Terrain"));
                if (!hit) inside = false;
                else top = std::min(top, hit->point.y);
            }
        }
        if (!inside) continue;
        ++under;
        EXPECT_LT(p.y, top - 1.0f) << "the far ground at (" << p.x << ", " << p.z << ") comes up through the zone";
    }
    EXPECT_GT(under, 100u);
    EXPECT_GT(highest, 25.0f) << "hills rise beyond the world's edge";
}

// ----- the checkpoint circuit -----

// The checkpoint scene's circuit as shipped: a Checkpoints at its root whose every direct child
// is a waypoint with a trigger on the layer only the player car enters, a gate and a column of
// light to see it by, standing on City_B's roads, clear of start points and zone volumes; and the
// arrow, drawn over every view by a camera of its own that the main camera never sees.
TEST_F(WorldTest, TheCheckpointCircuitIsWiredWaypointByWaypointWithItsArrowOverTheView) {
    load({"World", "City_B", "Checkpoints"});
    auto circuits = engine().findComponents<Checkpoints>();
    ASSERT_EQ(circuits.size(), 1u);
    Checkpoints& circuit = *circuits.front();
    const engine::Transform& root = circuit.transform();
    ASSERT_GE(root.childCount(), 12u);
    EXPECT_EQ(circuit.checkpoints.size(), root.childCount());
    const int waypointLayer = *engine().project().layerIndex("Waypoint");
    for (int layer = 0; layer < 32; ++layer) {
        const bool car = layer == *engine().project().layerIndex("PlayerCar");
        EXPECT_EQ(engine().project().layersCollide(waypointLayer, layer), car) << "layer " << layer;
    }
    std::vector<StartPoint> starts = variantRows();
    for (const StartPoint& p : allStartPoints(engine())) starts.push_back(p);
    const auto zoneBoxes = triggerBoxes(engine());
    for (std::size_t i = 0; i < root.childCount(); ++i) {
        engine::Entity& gate = root.child(i)->entity();
        SCOPED_TRACE(gate.name());
        auto* waypoint = gate.getComponent<Waypoint>();
        ASSERT_NE(waypoint, nullptr);
        EXPECT_EQ(waypoint->checkpointMode.get(), &circuit);
        EXPECT_EQ(circuit.checkpoints[i].get(), waypoint) << "waypoints in hierarchy order";
        EXPECT_EQ(gate.layer(), waypointLayer);
        auto* box = gate.getComponent<physics::BoxCollider>();
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->isTrigger);
        // The trigger spans the road it stands on, and that road is there.
        const glm::vec3 p = gate.transform().position();
        EXPECT_TRUE(roadBelow(p + glm::vec3(0, 1, 0), 2.0f).has_value()) << "no road under it";
        EXPECT_GE(box->size.x, 9.0f);
        // Seen (once live): a gate and a column of light.
        std::size_t drawn = 0;
        for (auto* r : gate.getComponentsInChildren<engine::MeshRenderer>(true)) drawn += r->drawnMesh() ? 1 : 0;
        EXPECT_GE(drawn, 2u);
        // In the way of nothing: no start point within 15 m, no zone volume under it.
        for (const StartPoint& s : starts) {
            EXPECT_GE(glm::distance(glm::vec2(s.position.x, s.position.z), glm::vec2(p.x, p.z)), 15.0f) << s.name;
        }
        const glm::vec3 half = glm::abs(gate.transform().rotation() * (box->size * 0.5f));  // the gates stand square to the axes
        const Box mine{gate.name(), nullptr, p + box->center - half, p + box->center + half};
        for (const Box& zone : zoneBoxes) EXPECT_FALSE(overlap2d(mine, zone, 0.0f)) << "over the zone volume " << zone.name;
    }
    // The arrow: set, drawn on a layer of its own by a camera that draws that layer alone, over
    // the main view, so far from the world that the main camera's far clip leaves it out.
    Arrow* arrow = circuit.arrow.get();
    ASSERT_NE(arrow, nullptr);
    EXPECT_EQ(Checkpoints::arrowStatic.get(), arrow);
    const int arrowLayer = *engine().project().layerIndex("CheckpointArrow");
    EXPECT_EQ(arrow->entity().layer(), arrowLayer);
    auto* arrowRenderer = arrow->getComponent<engine::MeshRenderer>();
    ASSERT_NE(arrowRenderer, nullptr);
    EXPECT_TRUE(arrowRenderer->drawnMesh());
    EXPECT_FLOAT_EQ(arrow->rotationSpeed, 8.0f);
    engine::Camera* overlay = nullptr;
    for (auto* c : engine().findComponents<engine::Camera>()) {
        if (c->drawsLayer(arrowLayer)) overlay = c;
    }
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->cullingMask, 1u << arrowLayer);
    EXPECT_EQ(overlay->clearFlags, engine::CameraClear::DepthOnly);
    EXPECT_GT(overlay->depth, 0.0f);
    EXPECT_FALSE(overlay->entity().compareTag("MainCamera"));
    const glm::vec3 seen = overlay->worldToViewportPoint(arrow->transform().position(), 720.0f / 1280.0f);
    EXPECT_GT(seen.z, overlay->nearClip);
    EXPECT_GT(seen.y, 0.5f) << "above the middle of the view";
    EXPECT_LT(seen.y, 0.9f);
    EXPECT_NEAR(seen.x, 0.5f, 0.01f);
    // The game scene's main camera draws to 1 200 m; the world spans less than 1 000 m.
    EXPECT_GT(glm::length(arrow->transform().position()), 1200.0f + 1000.0f);
    EXPECT_EQ(complaints(), std::vector<std::string>{});
}

}  // namespace

TEST_F(WorldTest, TheLoadingScreenCoversTheGameUntilItIsAnnouncedAndTheWaitPanelWaitsHidden) {
    const auto dataDir = std::filesystem::temp_directory_path() / ("drivesim-world-loading-" + std::to_string(::getpid()));
    std::unique_ptr<Game> game = startedGame(dataDir);
    ASSERT_NE(game, nullptr);
    engine::Engine& e = game->engine();
    Manager_ScenarioLoader* loader = Manager_ScenarioLoader::instance();
    ASSERT_NE(loader, nullptr);
    bool announced = false;
    bool coveredAtTheAnnouncement = false;
    loader->OnGameSceneLoaded.subscribe([&] {
        announced = true;
        coveredAtTheAnnouncement = e.find("LoadingBar") != nullptr;
    });
    loader->LoadGame(Manager_ScenarioLoader::GameMode::Traffic);
    int coveredFrames = 0;
    for (int i = 0; i < 120 && !announced; ++i) {
        e.frame(1.0 / 60.0);
        if (e.find("LoadingBar")) ++coveredFrames;
    }
    ASSERT_TRUE(announced);
    EXPECT_TRUE(coveredAtTheAnnouncement);
    EXPECT_GE(coveredFrames, 3) << "the world, the zone and the car are assembled behind the loading screen";
    e.frame(1.0 / 60.0);
    EXPECT_EQ(e.find("LoadingBar"), nullptr) << "the loading screen goes with the announcement";

    // The wait panel's screen has registered with the loader; its panel waits, hidden.
    ASSERT_NE(loader->gui.get(), nullptr);
    engine::Entity* panel = loader->gui->pnWaitZoneLoad.get();
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(panel->activeSelf());
    loader->gui->SetActiveWaitPanel(true);
    EXPECT_TRUE(panel->activeInHierarchy());
    EXPECT_EQ(e.time().timeScale, 0.0);
    loader->gui->SetActiveWaitPanel(false);
    game.reset();
    std::filesystem::remove_all(dataDir);
}
