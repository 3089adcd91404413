// Physics step and query costs on a city-sized static triangle mesh.
//
//   BM_StepSleepingBoxes   one engine frame (one physics step) with N boxes asleep on the city
//   BM_StepAwakeBoxes      the same with the boxes awake and resting, for comparison
//   BM_StepStaticTriggers  N static trigger props on the city and one car driving through them
//   BM_RaycastDown         one ray straight down onto the city from 50 m
//   BM_RaycastAcross       one 200 m ray at bumper height across the streets
//   BM_RaycastAllAcross    the same, listing every collider

#include <random>

#include <benchmark/benchmark.h>

#include "platform/engine/Engine.h"
#include "platform/physics/Physics.h"

namespace {

constexpr float kCitySize = 400.0f;  ///< m, square, centred on the origin
constexpr int kCells = 80;           ///< ground cells per side (5 m each)
constexpr int kBlocks = 20;          ///< building blocks per side (20 m pitch)

/// A city: a ground grid and blocks of buildings as one static triangle mesh (about 17 000
/// triangles), with streets along x and z every 20 m.
void buildCity(engine::Engine& engine) {
    std::vector<glm::vec3> v;
    std::vector<int> i;
    const float cell = kCitySize / kCells;
    const float half = 0.5f * kCitySize;
    for (int z = 0; z <= kCells; ++z) {
        for (int x = 0; x <= kCells; ++x) v.push_back({-half + x * cell, 0, -half + z * cell});
    }
    for (int z = 0; z < kCells; ++z) {
        for (int x = 0; x < kCells; ++x) {
            const int a = z * (kCells + 1) + x;
            i.insert(i.end(), {a, a + kCells + 1, a + 1, a + 1, a + kCells + 1, a + kCells + 2});
        }
    }
    std::mt19937 random(7);
    std::uniform_real_distribution<float> height(6.0f, 40.0f);
    const float pitch = kCitySize / kBlocks;
    for (int bz = 0; bz < kBlocks; ++bz) {
        for (int bx = 0; bx < kBlocks; ++bx) {
            // A 12 m block in each 20 m square leaves 8 m streets.
            const glm::vec3 lo(-half + bx * pitch + 4, 0, -half + bz * pitch + 4);
            const glm::vec3 hi = lo + glm::vec3(12, height(random), 12);
            const int base = static_cast<int>(v.size());
            for (int c = 0; c < 8; ++c) v.push_back({c & 1 ? hi.x : lo.x, c & 2 ? hi.y : lo.y, c & 4 ? hi.z : lo.z});
            const int faces[] = {0, 1, 3, 0, 3, 2, 4, 6, 7, 4, 7, 5, 0, 4, 5, 0, 5, 1,
                                 2, 3, 7, 2, 7, 6, 0, 2, 6, 0, 6, 4, 1, 5, 7, 1, 7, 3};
            for (int f : faces) i.push_back(base + f);
        }
    }
    engine.createEntity("City")->addComponent<physics::MeshCollider>()->setMesh(std::move(v), std::move(i));
}

/// The n-th spot in the streets between the blocks, each at least a metre from the others.
glm::vec3 streetSpot(int n) {
    const float pitch = kCitySize / kBlocks;
    const float half = 0.5f * kCitySize;
    const int street = n % kBlocks;
    const float along = -half + 2.0f + static_cast<float>((n / kBlocks) % 100) * 3.9f + (n % 2 ? 1.95f : 0.0f);
    return n % 2 ? glm::vec3(-half + street * pitch + 2.0f, 0, along)
                 : glm::vec3(along, 0, -half + street * pitch + 2.0f);
}

std::vector<physics::RigidBody*> addBoxes(engine::Engine& engine, int count) {
    std::vector<physics::RigidBody*> boxes;
    for (int n = 0; n < count; ++n) {
        engine::Entity* e = engine.createEntity("Box");
        e->transform().setPosition(streetSpot(n) + glm::vec3(0, 0.5f, 0));
        e->addComponent<physics::BoxCollider>();
        boxes.push_back(e->addComponent<physics::RigidBody>());
    }
    return boxes;
}

void BM_StepSleepingBoxes(benchmark::State& state) {
    engine::Engine engine;
    buildCity(engine);
    auto boxes = addBoxes(engine, static_cast<int>(state.range(0)));
    for (auto* b : boxes) b->sleep();
    engine.frame(0.02);  // builds everything
    for (auto _ : state) engine.frame(0.02);
    state.counters["awake"] = physics::attach(engine).stats().awakeBodies;
}
BENCHMARK(BM_StepSleepingBoxes)->Arg(300)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_StepAwakeBoxes(benchmark::State& state) {
    engine::Engine engine;
    buildCity(engine);
    auto boxes = addBoxes(engine, static_cast<int>(state.range(0)));
    engine.frame(0.02);
    for (auto _ : state) {
        for (auto* b : boxes) b->wakeUp();
        engine.frame(0.02);
    }
    state.counters["awake"] = physics::attach(engine).stats().awakeBodies;
}
BENCHMARK(BM_StepAwakeBoxes)->Arg(300)->Unit(benchmark::kMicrosecond);

void BM_StepStaticTriggers(benchmark::State& state) {
    engine::Engine engine;
    buildCity(engine);
    for (int n = 0; n < state.range(0); ++n) {
        engine::Entity* prop = engine.createEntity("Prop");
        prop->transform().setPosition(streetSpot(n) + glm::vec3(0, 0.5f, 0));
        auto* trigger = prop->addComponent<physics::BoxCollider>();
        trigger->size = {3, 1, 3};
        trigger->isTrigger = true;
    }
    engine::Entity* car = engine.createEntity("Car");
    car->transform().setPosition(streetSpot(0) + glm::vec3(-10, 0.6f, 0));
    car->addComponent<physics::BoxCollider>()->size = {1.8f, 1.0f, 4.2f};
    auto* rb = car->addComponent<physics::RigidBody>();
    rb->useGravity = false;
    engine.frame(0.02);
    rb->setVelocity({15, 0, 0});
    for (auto _ : state) engine.frame(0.02);
}
BENCHMARK(BM_StepStaticTriggers)->Arg(300)->Unit(benchmark::kMicrosecond);

struct QueryScene {
    engine::Engine engine;
    physics::PhysicsWorld* world = nullptr;
    QueryScene() {
        buildCity(engine);
        auto boxes = addBoxes(engine, 300);
        for (auto* b : boxes) b->sleep();
        engine.frame(0.02);
        world = &physics::attach(engine);
    }
};

void BM_RaycastDown(benchmark::State& state) {
    QueryScene scene;
    std::mt19937 random(3);
    std::uniform_real_distribution<float> spot(-190.0f, 190.0f);
    std::size_t hits = 0;
    for (auto _ : state) {
        auto hit = scene.world->raycast({spot(random), 50, spot(random)}, {0, -1, 0});
        hits += hit.has_value();
        benchmark::DoNotOptimize(hit);
    }
    state.counters["hit rate"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_RaycastDown);

void BM_RaycastAcross(benchmark::State& state) {
    QueryScene scene;
    std::mt19937 random(5);
    std::uniform_real_distribution<float> spot(-190.0f, 190.0f);
    for (auto _ : state) {
        auto hit = scene.world->raycast({-200, 1, spot(random)}, {1, 0, 0}, 200.0f);
        benchmark::DoNotOptimize(hit);
    }
}
BENCHMARK(BM_RaycastAcross);

void BM_RaycastAllAcross(benchmark::State& state) {
    QueryScene scene;
    std::mt19937 random(5);
    std::uniform_real_distribution<float> spot(-190.0f, 190.0f);
    for (auto _ : state) {
        auto hits = scene.world->raycastAll({-200, 1, spot(random)}, {1, 0, 0}, 200.0f);
        benchmark::DoNotOptimize(hits);
    }
}
BENCHMARK(BM_RaycastAllAcross);

}  // namespace

BENCHMARK_MAIN();
