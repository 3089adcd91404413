// What the crashable props cost: the physics step of a loaded zone with every prop at rest
// against the same zone with the props taken out, and the steps after 30 of them crash at once.
// The world is the generated one in a free game of the real game.
//
//   BM_ZoneStep/zone:Z/props:P/awake:A
//                                World and zone Z (1 City_A, 2 City_B, 3 Forest) loaded, the car
//                                standing at the zone's spawn point; P 0: the props taken out;
//                                A 0: the car asleep, as it falls after 2 s at rest; A 1: the car
//                                woken before every frame, so that the step looks at it
//   BM_WorldFrame/props:P        World and all three zones, the car at the default start
//   BM_ThirtyPropsCrash          30 props crash at once in that world
//
// The benchmark's time is the whole frame (one physics step each, the HUD laid out, nothing
// drawn); the counters step_us (median) and step_mean_us are the physics step alone, as the
// world measures it (PhysicsWorld::Stats::lastStepSeconds: sync, simulation, contacts and the
// notices' handlers).
//
// Wall-clock figures on a shared machine move with its load. Under callgrind the timed loops of
// BM_ZoneStep and BM_WorldFrame are counted alone (the stats are zeroed before and dumped after
// each), which gives the instructions of a step whatever the load:
//   valgrind --tool=callgrind --collect-atstart=no '--toggle-collect=physics::detail::World::step()'
//            build/dev/bench/bench_props --benchmark_filter=BM_ZoneStep --benchmark_min_time=0.05
//   callgrind_annotate --inclusive=yes callgrind.out.PID.N   (Ir of World::step / its calls)

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <numeric>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

#include <benchmark/benchmark.h>
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_ZERO_STATS
#define CALLGRIND_DUMP_STATS_AT(name) (void)(name)
#endif

#include "Game.h"
#include "modes/Crashable.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Entity.h"
#include "platform/engine/Log.h"
#include "platform/engine/Scene.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidBody.h"
#include "scenario/InfoZone.h"
#include "scenario/Manager_ScenarioLoader.h"
#include "vehicle/Manager_CarLoader.h"

namespace {

constexpr double kStep = 0.02;  // one frame, one physics step
const char* const kZones[] = {"", "City_A", "City_B", "Forest"};

struct LoadedWorld {
    std::unique_ptr<Game> game;
    engine::Engine* engine = nullptr;
    std::vector<Crashable*> props;
    std::filesystem::path dataDir;

    LoadedWorld() = default;
    LoadedWorld(LoadedWorld&&) = default;
    LoadedWorld& operator=(LoadedWorld&&) = delete;
    ~LoadedWorld() {
        if (!game) return;  // moved from
        game.reset();
        std::error_code ignored;
        std::filesystem::remove_all(dataDir, ignored);
    }
};

void takePropsOut(engine::Engine& e) {
    for (Crashable* prop : e.findComponents<Crashable>()) e.destroy(&prop->entity());
}

/// A free game of the real game on the generated world, its car at the default start point
/// (City_A). `zone` 0 loads the other two zones as well; 1-3 keeps World and that zone alone,
/// the car moved to the zone's spawn point. `withProps` false takes the props out (their
/// entities destroyed) before anything is measured.
LoadedWorld loadWorld(bool withProps, int zone = 0) {
    LoadedWorld w;
    GameOptions options;
    options.contentRoot = DRIVESIM_CONTENT_DIR;
    // A directory of its own per process, so that runs side by side (under callgrind) do not meet.
    options.dataDir = std::filesystem::temp_directory_path() / ("drivesim-bench-props-" + std::to_string(::getpid()));
    w.dataDir = *options.dataDir;
    options.deterministicLoads = true;
    auto game = Game::create(options);
    if (!game) return w;
    w.game = std::move(*game);
    w.game->start();
    w.engine = &w.game->engine();
    engine::Engine& e = *w.engine;
    for (int i = 0; i < 600 && !(Manager_ScenarioLoader::instance() && e.scenes().sceneByName("Menu").isLoaded()); ++i) e.frame(kStep);
    if (Manager_ScenarioLoader* loader = Manager_ScenarioLoader::instance()) loader->LoadGame(Manager_ScenarioLoader::GameMode::Free);
    for (int i = 0; i < 600 && !(Manager_CarLoader::instance() && Manager_CarLoader::instance()->playerCar()); ++i) e.frame(kStep);
    engine::Entity* car = Manager_CarLoader::instance() ? Manager_CarLoader::instance()->playerCar() : nullptr;
    if (zone == 0) {
        for (const char* name : {"City_B", "Forest"}) (void)e.scenes().loadScene(name, engine::LoadMode::Additive);
    } else if (zone > 1 && car) {
        (void)e.scenes().loadScene(kZones[zone], engine::LoadMode::Additive);
        e.frame(kStep);
        for (InfoZone* info : e.findComponents<InfoZone>()) {
            if (info->entity().scene().name() == kZones[zone] && info->spawnPoint) {
                car->transform().setPositionAndRotation(info->spawnPoint->position(), info->spawnPoint->rotation());
            }
        }
        if (auto* body = car->getComponent<physics::RigidBody>()) body->setVelocity(glm::vec3(0.0f));
        e.frame(kStep);
    }
    if (zone > 0) {
        // Only World and the zone (with its sub-zones) stay.
        for (int i = 0; i < 3; ++i) {
            for (const char* other : {"City_A", "Park_A", "City_B", "Forest"}) {
                const std::string name = other;
                const bool ours = name == kZones[zone] || (zone == 1 && name == "Park_A");
                if (!ours && e.scenes().sceneByName(other).isLoaded()) (void)e.scenes().unloadScene(e.scenes().sceneByName(other));
            }
            e.frame(kStep);
        }
    }
    if (!withProps) {
        e.frame(kStep);
        takePropsOut(e);
    }
    for (int i = 0; i < 200; ++i) e.frame(kStep);  // the car settles, the zones start
    w.props = e.findComponents<Crashable>();
    return w;
}

double lastStepMicros(engine::Engine& e) { return physics::attach(e).stats().lastStepSeconds * 1e6; }

/// Median and mean of the physics step over the timed frames.
void stepCounters(benchmark::State& state, std::vector<double>& steps) {
    if (steps.empty()) return;
    std::sort(steps.begin(), steps.end());
    state.counters["step_us"] = steps[steps.size() / 2];
    state.counters["step_mean_us"] = std::accumulate(steps.begin(), steps.end(), 0.0) / static_cast<double>(steps.size());
}

void runFrames(benchmark::State& state, LoadedWorld& w, const std::string& name, bool carAwake = false) {
    std::vector<double> steps;
    steps.reserve(1 << 16);
    engine::Entity* car = Manager_CarLoader::instance() ? Manager_CarLoader::instance()->playerCar() : nullptr;
    physics::RigidBody* carBody = car ? car->getComponent<physics::RigidBody>() : nullptr;
    CALLGRIND_ZERO_STATS;
    for (auto _ : state) {
        if (carAwake && carBody) carBody->wakeUp();
        w.engine->frame(kStep);
        if (steps.size() < (1u << 20)) steps.push_back(lastStepMicros(*w.engine));
    }
    CALLGRIND_DUMP_STATS_AT(name.c_str());
    stepCounters(state, steps);
    const physics::PhysicsWorld::Stats stats = physics::attach(*w.engine).stats();
    state.counters["props"] = static_cast<double>(w.props.size());
    state.counters["colliders"] = stats.colliders;
    state.counters["bodies"] = stats.bodies;
    state.counters["awake"] = stats.awakeBodies;
}

void BM_ZoneStep(benchmark::State& state) {
    LoadedWorld w = loadWorld(state.range(1) != 0, static_cast<int>(state.range(0)));
    if (!w.engine) {
        state.SkipWithError("the game did not start");
        return;
    }
    std::string scenes;
    for (const char* name : {"City_A", "Park_A", "City_B", "Forest"}) {
        if (w.engine->scenes().sceneByName(name).isLoaded()) scenes += std::string(scenes.empty() ? "" : "+") + name;
    }
    state.SetLabel(scenes);
    runFrames(state, w,
              "zone" + std::to_string(state.range(0)) + "-props" + std::to_string(state.range(1)) + "-awake" +
                  std::to_string(state.range(2)),
              state.range(2) != 0);
}
BENCHMARK(BM_ZoneStep)
    ->ArgNames({"zone", "props", "awake"})
    ->ArgsProduct({{1, 2, 3}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

void BM_WorldFrame(benchmark::State& state) {
    LoadedWorld w = loadWorld(state.range(0) != 0);
    if (!w.engine) {
        state.SkipWithError("the game did not start");
        return;
    }
    runFrames(state, w, "world-props" + std::to_string(state.range(0)));
}
BENCHMARK(BM_WorldFrame)->ArgName("props")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

/// The 60 frames after 30 props crash at once (wherever they stand), each knocked up and
/// sideways, armed in the frame before; they are put back (untimed) before the next round. The
/// counters give the worst of the arming frames, of the crash's frames and of the frames after,
/// each as the whole frame and as its physics step alone.
/// Props farther than 40 m from the car would go back by distance at once, so the resetDistance
/// of the thirty is raised.
void BM_ThirtyPropsCrash(benchmark::State& state) {
    LoadedWorld w = loadWorld(true);
    if (!w.engine || w.props.size() < 30) {
        state.SkipWithError("fewer than 30 props");
        return;
    }
    // Thirty that are put back, not cleared away, so that every round crashes the same ones.
    std::vector<engine::Ref<Crashable>> chosen;
    for (Crashable* prop : w.props) {
        if (prop->respawnable && chosen.size() < 30) {
            prop->resetDistance = 1e6f;
            chosen.push_back(prop);
        }
    }
    struct Worst {
        double frame = 0.0, step = 0.0;  // ms
    };
    Worst arm, first, later;  // arming them all; the crash's frame; the worst after it
    auto timed = [&w](Worst& worst) {
        const auto start = std::chrono::steady_clock::now();
        w.engine->frame(kStep);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        worst.frame = std::max(worst.frame, ms);
        worst.step = std::max(worst.step, lastStepMicros(*w.engine) / 1000.0);
    };
    for (auto _ : state) {
        state.PauseTiming();
        // Armed in the frame before (a car comes near them first): their solid shapes are made there.
        for (auto& prop : chosen) {
            if (prop) prop->Arm();
        }
        timed(arm);
        for (auto& prop : chosen) {
            if (!prop) continue;
            prop->Crash();
            if (auto* body = prop->getComponent<physics::RigidBody>()) {
                body->addForce({1.5f, 3.0f, 0.5f}, physics::ForceMode::VelocityChange);
            }
        }
        state.ResumeTiming();
        for (int i = 0; i < 60; ++i) timed(i == 0 ? first : later);
        state.PauseTiming();
        for (auto& prop : chosen) {
            if (prop) prop->PutBack();
        }
        Crashable::activeCrashables().clear();
        w.engine->frame(kStep);
        state.ResumeTiming();
    }
    state.counters["arm_frame_ms"] = arm.frame;
    state.counters["arm_step_ms"] = arm.step;
    state.counters["first_frame_ms"] = first.frame;
    state.counters["first_step_ms"] = first.step;
    state.counters["worst_later_frame_ms"] = later.frame;
    state.counters["worst_later_step_ms"] = later.step;
    state.counters["frames"] = benchmark::Counter(60.0 * static_cast<double>(state.iterations()));
}
BENCHMARK(BM_ThirtyPropsCrash)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
