// A traffic game's simulation cost: a dozen AI cars (the game's compact car, with its damage,
// audio and status components) driving a grid of two-way roads around a parked player car, on
// the real engine at the headless runner's 60 frames per second. The counter `sim_s_per_wall_s`
// is simulated seconds per wall second; each iteration is one simulated second. For comparison,
// the same dozen cars driving in circles with fixed inputs and no traffic logic. `mean_speed` (m/s)
// tells that the cars do drive. BM_TrafficGame's arguments: the car count, and whether far cars
// run the far model (1) or every car drives its body (0); a main camera stands over the player
// car looking north, as the game's does, so the cars out of its view beyond 50 m run the far
// model. `frame_us` is the wall time of a frame; `far` the cars in the far model at the end.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include "Game.h"
#include "core/Data_PlayerSettings.h"
#include "core/Manager_PlayerSettings.h"
#include "platform/engine/Camera.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/physics/BoxCollider.h"
#include "platform/traffic/RoadNetwork.h"
#include "platform/traffic/TrafficSpawner.h"
#include "platform/vehicle/VehicleController.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;
constexpr int kCars = 12;

/// `n` × `n` junctions `spacing` metres apart, centred on the origin, two-way roads at 50 km/h.
traffic::RoadData grid(int n, float spacing) {
    traffic::RoadData data;
    auto id = [](int i, int j) { return "G" + std::to_string(i) + "_" + std::to_string(j); };
    const float half = 0.5f * spacing * static_cast<float>(n - 1);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            data.nodes.push_back({id(i, j), {static_cast<float>(i) * spacing - half, 0.0f, static_cast<float>(j) * spacing - half}});
            traffic::RoadSegment s;
            if (i + 1 < n) {
                s.from = id(i, j), s.to = id(i + 1, j), s.id = s.from + "-" + s.to;
                data.segments.push_back(s);
            }
            if (j + 1 < n) {
                s.from = id(i, j), s.to = id(i, j + 1), s.id = s.from + "-" + s.to;
                data.segments.push_back(s);
            }
        }
    }
    return data;
}

/// The game's engine and services (stores in a scratch data folder, every component type), with
/// the settings manager a game scene has and a flat ground; no scene loaded.
std::unique_ptr<Game> makeGame() {
    engine::Log::get().setMinimumLevel(engine::LogLevel::Warning);
    GameOptions options;
    options.contentRoot = DRIVESIM_CONTENT_DIR;
    options.deterministicLoads = true;
    const auto data = std::filesystem::temp_directory_path() / ("drivesim-bench-traffic-" + std::to_string(::getpid()));
    std::filesystem::remove_all(data);
    options.dataDir = data;
    auto game = Game::create(options);
    if (!game) return nullptr;
    engine::Engine& e = (*game)->engine();
    engine::Entity* managers = e.createEntity("Managers");
    managers->addComponent<Data_PlayerSettings>();
    managers->addComponent<Manager_PlayerSettings>();
    engine::Entity* ground = e.createEntity("Ground");
    ground->transform().setPosition({0, -0.5f, 0});
    ground->addComponent<physics::BoxCollider>()->size = {4000, 1, 4000};
    return std::move(*game);
}

void runSeconds(engine::Engine& e, double seconds) {
    for (int i = 0; i < static_cast<int>(seconds / kFrame + 0.5); ++i) e.frame(kFrame);
}

void BM_TrafficGame(benchmark::State& state) {
    auto game = makeGame();
    if (!game) {
        state.SkipWithError("the game cannot start");
        return;
    }
    engine::Engine* e = &game->engine();
    engine::Entity* roads = e->createEntity("Roads");
    roads->setActive(false);
    roads->addComponent<traffic::RoadNetwork>()->roads = grid(7, 100.0f);
    roads->setActive(true);
    auto player = e->instantiate({"templates/CompactCar.json"}, {50, 0.1f, 50}, glm::quat(1, 0, 0, 0));  // parked in a block
    if (!player) {
        state.SkipWithError(player.error().message.c_str());
        return;
    }
    engine::Entity* spawnerEntity = e->createEntity("TrafficSpawner", &(*player)->transform());
    auto* spawner = spawnerEntity->addComponent<traffic::TrafficSpawner>();
    engine::Entity* camera = e->createEntity("Main Camera");
    (void)camera->setTag("MainCamera");
    camera->transform().setPosition({50, 3, 45});
    camera->addComponent<engine::Camera>()->fieldOfView = 60.0f;
    spawner->settings.carCount = static_cast<int>(state.range(0));
    spawner->farModel = state.range(1) != 0;
    spawner->initialize();
    runSeconds(*e, 10.0 + static_cast<double>(state.range(0)) / 60.0);  // every car out and driving
    for (auto _ : state) runSeconds(*e, 1.0);
    state.counters["sim_s_per_wall_s"] = benchmark::Counter(1.0, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["frame_us"] = benchmark::Counter(1.0 / (1e6 * kFrame), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["cars"] = static_cast<double>(spawner->carCount());
    state.counters["far"] = static_cast<double>(spawner->farCount());
    double speed = 0.0;
    for (engine::Entity* car : spawner->cars()) speed += spawner->speedOf(*car);
    state.counters["mean_speed"] = speed / static_cast<double>(std::max<std::size_t>(spawner->carCount(), 1));
}
BENCHMARK(BM_TrafficGame)
    ->Args({0, 1})
    ->Args({kCars, 1})
    ->Args({36, 1})
    ->Args({100, 1})
    ->Args({200, 1})
    ->Args({36, 0})
    ->Args({100, 0})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0);

void BM_CarsWithoutTraffic(benchmark::State& state) {
    auto game = makeGame();
    if (!game) {
        state.SkipWithError("the game cannot start");
        return;
    }
    engine::Engine* e = &game->engine();
    for (int i = 0; i < kCars; ++i) {
        const glm::vec3 at{static_cast<float>(i % 4) * 80.0f - 120.0f, 0.1f, static_cast<float>(i / 4) * 80.0f - 80.0f};
        auto car = e->instantiate({"templates/CompactCar.json"}, at, glm::quat(1, 0, 0, 0));
        if (!car) {
            state.SkipWithError(car.error().message.c_str());
            return;
        }
        // Fixed inputs, round in circles (over the car's own input component).
        auto* controller = (*car)->getComponent<vehicle::VehicleController>();
        controller->setActiveDriver(vehicle::Driver::Replay);
        controller->write(vehicle::Driver::Replay, {0.4f, 0.3f, 0.0f, 0.0f});
    }
    runSeconds(*e, 10.0);
    for (auto _ : state) runSeconds(*e, 1.0);
    state.counters["sim_s_per_wall_s"] = benchmark::Counter(1.0, benchmark::Counter::kIsIterationInvariantRate);
    double speed = 0.0;
    for (auto* c : e->findComponents<vehicle::VehicleController>()) speed += c->forwardSpeed();
    state.counters["mean_speed"] = speed / kCars;
}
BENCHMARK(BM_CarsWithoutTraffic)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace

BENCHMARK_MAIN();
