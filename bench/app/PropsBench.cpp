// What the crashable props cost: a frame (one physics step) of the loaded world with every prop
// at rest against the same world with the props taken out, and the frames after 30 of them crash
// at once. The world is the generated one in a free game of the real game (World, City_A with the
// player car standing at the default start point, and City_B and Forest loaded too).

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "Game.h"
#include "modes/Crashable.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidBody.h"
#include "scenario/Manager_ScenarioLoader.h"
#include "vehicle/Manager_CarLoader.h"

namespace {

constexpr double kStep = 0.02;  // one frame, one physics step

struct LoadedWorld {
    std::unique_ptr<Game> game;
    engine::Engine* engine = nullptr;
    std::vector<Crashable*> props;
};

/// A free game of the real game on the generated world, its car at the default start point,
/// with the other two zones loaded as well; `withProps` false takes the props out (their
/// entities destroyed) before anything is measured.
LoadedWorld loadWorld(bool withProps) {
    LoadedWorld w;
    GameOptions options;
    options.contentRoot = DRIVESIM_CONTENT_DIR;
    options.dataDir = std::filesystem::temp_directory_path() / "drivesim-bench-props";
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
    for (const char* name : {"City_B", "Forest"}) (void)e.scenes().loadScene(name, engine::LoadMode::Additive);
    if (!withProps) {
        e.frame(kStep);
        for (Crashable* prop : e.findComponents<Crashable>()) e.destroy(&prop->entity());
    }
    for (int i = 0; i < 200; ++i) e.frame(kStep);  // the car settles, the zones start
    w.props = e.findComponents<Crashable>();
    return w;
}

void BM_WorldFrame(benchmark::State& state) {
    LoadedWorld w = loadWorld(state.range(0) != 0);
    if (!w.engine) {
        state.SkipWithError("the game did not start");
        return;
    }
    for (auto _ : state) w.engine->frame(kStep);
    state.counters["props"] = static_cast<double>(w.props.size());
    state.counters["colliders"] = physics::attach(*w.engine).stats().colliders;
}
BENCHMARK(BM_WorldFrame)->ArgName("props")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

/// The 60 frames after 30 props crash at once (wherever they stand), each knocked up and
/// sideways, armed in the frame before; they are put back (untimed) before the next round. The
/// counters give the worst of the arming frames, of the crash's frames and of the frames after.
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
    double armMs = 0.0, firstMs = 0.0, worstMs = 0.0;  // arming them all; the crash's frame; the worst after it
    auto timed = [&w] {
        const auto start = std::chrono::steady_clock::now();
        w.engine->frame(kStep);
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    };
    for (auto _ : state) {
        state.PauseTiming();
        // Armed in the frame before (a car comes near them first): their solid shapes are made there.
        for (auto& prop : chosen) {
            if (prop) prop->Arm();
        }
        armMs = std::max(armMs, timed());
        for (auto& prop : chosen) {
            if (!prop) continue;
            prop->Crash();
            if (auto* body = prop->getComponent<physics::RigidBody>()) {
                body->addForce({1.5f, 3.0f, 0.5f}, physics::ForceMode::VelocityChange);
            }
        }
        state.ResumeTiming();
        for (int i = 0; i < 60; ++i) {
            const double ms = timed();
            (i == 0 ? firstMs : worstMs) = std::max(i == 0 ? firstMs : worstMs, ms);
        }
        state.PauseTiming();
        for (auto& prop : chosen) {
            if (prop) prop->PutBack();
        }
        Crashable::activeCrashables().clear();
        w.engine->frame(kStep);
        state.ResumeTiming();
    }
    state.counters["arm_frame_ms"] = armMs;
    state.counters["first_frame_ms"] = firstMs;
    state.counters["worst_later_frame_ms"] = worstMs;
    state.counters["frames"] = benchmark::Counter(60.0 * static_cast<double>(state.iterations()));
}
BENCHMARK(BM_ThirtyPropsCrash)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
