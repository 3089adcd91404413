// One physics step of a city block world with 31 cars, 300 sleeping props and a static triangle
// mesh city, with the cars on our model and, for comparison, on Bullet's btRaycastVehicle; and
// the cost of one wheel's ray, through the wheels' caster and through Bullet's world ray test.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include <btBulletDynamicsCommon.h>
#include <BulletDynamics/Vehicle/btRaycastVehicle.h>

#include "platform/vehicle/model/Chassis.h"
#include "platform/vehicle/model/CompactCar.h"
#include "platform/vehicle/model/RayCaster.h"
#include "platform/vehicle/model/VehicleModel.h"

namespace {

using namespace vehicle;

// Times whole physics steps and single wheel rays in a Bullet world that is built afresh for each
// benchmark run. `City` owns that world: its constructor adds the mesh, the props and the cars,
// and its `Model` argument decides whether the chassis are driven by `VehicleModel` or by
// `btRaycastVehicle`. `step()` sets each car's controls from its present speed, then advances the
// world by `kDt`. Both benchmarks first run 150 untimed steps; one then times further steps, while
// the other leaves the world still and casts rays from the poses the cars have reached.
constexpr float kDt = 0.02f;
constexpr int kCars = 31;
constexpr int kProps = 300;
constexpr int kBlocks = 8;         // blocks per side
constexpr float kPitch = 60.0f;    // m from block to block
constexpr float kBuilding = 15.0f; // half size of a building (m); the streets between are 30 m wide

enum class Model { Ours, Bullet };

/// Ground grid and building boxes as one triangle mesh.
std::unique_ptr<btTriangleMesh> buildCity() {
    auto mesh = std::make_unique<btTriangleMesh>();
    const float extent = kBlocks * kPitch;
    // 48 cells over 480 m give squares of 10 m, so the ground has 48 * 48 * 2 = 4608 triangles;
    // the 64 buildings add 12 each, 768 in all.
    const int cells = 48;
    const float cell = extent / cells;
    for (int i = 0; i < cells; ++i) {
        for (int j = 0; j < cells; ++j) {
            const btVector3 a(i * cell, 0, j * cell), b((i + 1) * cell, 0, j * cell);
            const btVector3 c((i + 1) * cell, 0, (j + 1) * cell), d(i * cell, 0, (j + 1) * cell);
            // Both triangles are wound so that their normals point up: in a unit cell, (c - a) x
            // (b - a) = (1,0,1) x (1,0,0) = (0,1,0). Swapping two corners would turn a normal
            // down.
            mesh->addTriangle(a, c, b);
            mesh->addTriangle(a, d, c);
        }
    }
    for (int bx = 0; bx < kBlocks; ++bx) {
        for (int bz = 0; bz < kBlocks; ++bz) {
            const btVector3 centre((bx + 0.5f) * kPitch, 0, (bz + 0.5f) * kPitch);
            // Heights run from 10 to 34 m in steps of 6 and are the same on every run: block (1,
            // 2) gives 13 % 5 = 3, so 28 m.
            const float h = 10.0f + static_cast<float>((bx * 7 + bz * 3) % 5) * 6.0f;
            btVector3 corner[8];
            for (int k = 0; k < 8; ++k) {
                // The bits of `k` pick the side: 1 for x, 2 for y, 4 for z. Corner 5 is thus +x,
                // street level, +z; the face table below relies on this numbering.
                corner[k] = centre + btVector3((k & 1) ? kBuilding : -kBuilding, (k & 2) ? h : 0.0f, (k & 4) ? kBuilding : -kBuilding);
            }
            // Each face lists its corners in order round the edge, because it is split along the
            // diagonal from the first to the third; a criss-cross order would make the two
            // triangles overlap and leave part of the face open.
            const int faces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
            for (const auto& f : faces) {
                mesh->addTriangle(corner[f[0]], corner[f[1]], corner[f[2]]);
                mesh->addTriangle(corner[f[0]], corner[f[2]], corner[f[3]]);
            }
        }
    }
    return mesh;
}

/// Street crossing `i` (a grid point between four blocks).
btVector3 crossing(int i) {
    // Eight blocks have seven inner crossings per side, so 49 distinct points, after which they
    // repeat. Index 8 gives (120, 0, 120), and index 30 gives (180, 0, 300).
    const int per = kBlocks - 1;
    return {static_cast<float>(1 + i % per) * kPitch, 0.0f, static_cast<float>(1 + (i / per) % per) * kPitch};
}

class City {
public:
    explicit City(Model model) : model_(model) {
        world_.setGravity(btVector3(0, -9.81f, 0));
        mesh_ = buildCity();
        // The shape reads the triangles through this pointer and does not copy them, so `mesh_`
        // must outlive it.
        cityShape_ = std::make_unique<btBvhTriangleMeshShape>(mesh_.get(), true);
        // Zero mass makes the body static.
        city_ = std::make_unique<btRigidBody>(0.0f, nullptr, cityShape_.get());
        world_.addRigidBody(city_.get());

        // Props: crates in rows along the streets' edges, asleep.
        propShape_ = std::make_unique<btBoxShape>(btVector3(0.4f, 0.4f, 0.4f));
        btVector3 inertia;
        propShape_->calculateLocalInertia(20.0f, inertia);
        for (int i = 0; i < kProps; ++i) {
            // Each round of 49 props puts one crate at every crossing, and the next round stands
            // 1.2 m further along x, leaving 0.4 m between crates 0.8 m wide. Prop 100 is in round
            // 2 at crossing 2, (180, 0, 60), so it stands at (154.4, 0.4, 73.5). The height is the
            // crate's half size, which rests it on the road.
            const btVector3 base = crossing(i % 49) + btVector3(-kPitch * 0.5f + 2.0f + static_cast<float>(i / 49) * 1.2f, 0.4f, 13.5f);
            auto body = std::make_unique<btRigidBody>(20.0f, nullptr, propShape_.get(), inertia);
            body->setWorldTransform(btTransform(btQuaternion::getIdentity(), base));
            world_.addRigidBody(body.get());
            // A sleeping body is left out of the solving until something wakes it, so the props
            // mostly cost broadphase work; `sleepingProps()` tells how many are still undisturbed.
            body->setActivationState(ISLAND_SLEEPING);
            props_.push_back(std::move(body));
        }

        settings_ = compactCar();
        for (int i = 0; i < kCars; ++i) {
            // With fewer cars than crossings, each car has a crossing to itself.
            const btVector3 at = crossing(i) + btVector3(-8.0f, restHeight(settings_), 0.0f);
            chassis_.push_back(createChassis(settings_, btTransform(btQuaternion::getIdentity(), at)));
            btRigidBody* body = chassis_.back().body.get();
            world_.addRigidBody(body);
            if (model_ == Model::Ours) {
                cars_.push_back(std::make_unique<VehicleModel>(world_, *body, settings_));
            } else {
                addBulletVehicle(*body);
            }
        }
    }
    ~City() {
        // Everything leaves the world here, while it is all still alive: the members are destroyed
        // after this body, bodies before `world_`, whose own destructor walks the objects it still
        // holds. Actions and models go first because they work on the chassis bodies.
        for (auto& v : bulletCars_) world_.removeAction(v.get());
        cars_.clear();
        for (auto& c : chassis_) world_.removeRigidBody(c.body.get());
        for (auto& p : props_) world_.removeRigidBody(p.get());
        world_.removeRigidBody(city_.get());
    }
    City(const City&) = delete;
    City& operator=(const City&) = delete;

    /// The game's physics step: every car's controls and model, then the world.
    void step() {
        for (int i = 0; i < kCars; ++i) {
            const btRigidBody& body = *chassis_[static_cast<std::size_t>(i)].body;
            // Signed speed along the chassis's own z axis, the forward axis for both models; a car
            // rolling backwards gets a negative value and so full throttle.
            const float speed = static_cast<float>(body.getLinearVelocity().dot(body.getWorldTransform().getBasis().getColumn(2)));
            // Circling a crossing at about 8 m/s.
            const float throttle = std::clamp((8.0f - speed) * 0.5f, 0.0f, 1.0f);
            if (model_ == Model::Ours) {
                VehicleModel& car = *cars_[static_cast<std::size_t>(i)];
                car.setControl({0.4f, throttle, 0.0f, 0.0f});
                car.step(kDt);
            } else {
                btRaycastVehicle& car = *bulletCars_[static_cast<std::size_t>(i)];
                // The same 0.4 share of the steering range, turned from degrees into the radians
                // Bullet expects.
                const float steer = 0.4f * settings_.maxSteerAngle * SIMD_RADS_PER_DEG;
                car.setSteeringValue(steer, 0);
                car.setSteeringValue(steer, 1);
                // The force is per wheel: throttle 0.5 puts 1500 N on each of wheels 0 and 1,
                // numbered in the order `addBulletVehicle()` added them.
                car.applyEngineForce(throttle * 3000.0f, 0);
                car.applyEngineForce(throttle * 3000.0f, 1);
            }
        }
        // Zero substeps makes Bullet take exactly one step of `kDt`, with no accumulated time or
        // interpolation. Bullet's vehicles are updated inside this call, as actions, so both
        // models' work falls within `step()`.
        world_.stepSimulation(kDt, 0);
    }

    btDiscreteDynamicsWorld& world() { return world_; }
    const btRigidBody& chassis(int i) const { return *chassis_[static_cast<std::size_t>(i)].body; }
    const VehicleSettings& settings() const { return settings_; }
    int sleepingProps() const {
        return static_cast<int>(std::count_if(props_.begin(), props_.end(), [](const auto& p) { return !p->isActive(); }));
    }

private:
    void addBulletVehicle(btRigidBody& body) {
        // Bullet must not put the car to sleep, since setting engine force does not wake a body.
        body.setActivationState(DISABLE_DEACTIVATION);
        btRaycastVehicle::btVehicleTuning tuning;
        auto car = std::make_unique<btRaycastVehicle>(tuning, &body, &raycaster_);
        // Right is x, up is y and forward is z, in line with the axis `step()` measures speed
        // along.
        car->setCoordinateSystem(0, 1, 2);
        for (const WheelSettings& w : settings_.wheels) {
            // A Bullet body's origin is its centre of mass, so wheel positions are shifted to be
            // relative to it.
            const glm::vec3 p = w.position - settings_.centreOfMass;
            btWheelInfo& info = car->addWheel(btVector3(p.x, p.y, p.z), btVector3(0, -1, 0), btVector3(-1, 0, 0),
                                              w.restLength, w.radius, tuning, w.steered);
            info.m_suspensionStiffness = w.spring / (settings_.mass / 4.0f);
            // Damping is a ratio of the critical value 2 * sqrt(stiffness): 0.3 in compression and
            // 0.5 in rebound. A stiffness of 100 would give 6 and 10.
            info.m_wheelsDampingCompression = 0.3f * 2.0f * btSqrt(info.m_suspensionStiffness);
            info.m_wheelsDampingRelaxation = 0.5f * 2.0f * btSqrt(info.m_suspensionStiffness);
            info.m_frictionSlip = 1.1f;
            info.m_rollInfluence = 0.3f;
            // This field is in centimetres, unlike the lengths passed to `addWheel()`.
            info.m_maxSuspensionTravelCm = w.maxTravel * 100.0f;
            info.m_maxSuspensionForce = 30000.0f;
        }
        world_.addAction(car.get());
        bulletCars_.push_back(std::move(car));
    }

    Model model_;
    btDefaultCollisionConfiguration config_;
    btCollisionDispatcher dispatcher_{&config_};
    btDbvtBroadphase broadphase_;
    btSequentialImpulseConstraintSolver solver_;
    // Holds pointers to the four members above, so they must stay declared before it; the shapes,
    // bodies and vehicles come after it so that they are destroyed first.
    btDiscreteDynamicsWorld world_{&dispatcher_, &broadphase_, &solver_, &config_};
    btDefaultVehicleRaycaster raycaster_{&world_};
    std::unique_ptr<btTriangleMesh> mesh_;
    std::unique_ptr<btBvhTriangleMeshShape> cityShape_;
    std::unique_ptr<btRigidBody> city_;
    std::unique_ptr<btBoxShape> propShape_;
    std::vector<std::unique_ptr<btRigidBody>> props_;
    VehicleSettings settings_;
    std::vector<Chassis> chassis_;
    std::vector<std::unique_ptr<VehicleModel>> cars_;
    std::vector<std::unique_ptr<btRaycastVehicle>> bulletCars_;
};

void stepCity(benchmark::State& state, Model model) {
    City city(model);
    // 150 steps are 3 s of simulated time, kept out of the measurement.
    for (int i = 0; i < 150; ++i) city.step();  // settled and circling
    for (auto _ : state) city.step();
    float speed = 0.0f;
    for (int i = 0; i < kCars; ++i) speed += static_cast<float>(city.chassis(i).getLinearVelocity().length());
    // A check on the comparison: the two models' timings only mean the same if their cars are
    // really moving at similar speeds.
    state.counters["mean_speed_ms"] = speed / kCars;
    state.counters["sleeping_props"] = city.sleepingProps();
}

void BM_CityStep_OurModel(benchmark::State& state) { stepCity(state, Model::Ours); }
void BM_CityStep_BulletRaycastVehicle(benchmark::State& state) { stepCity(state, Model::Bullet); }
BENCHMARK(BM_CityStep_OurModel)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CityStep_BulletRaycastVehicle)->Unit(benchmark::kMicrosecond);

/// One wheel's ray in the same city (a street, the car's own chassis left out), through the
/// wheels' caster (first argument 1) or through btCollisionWorld::rayTest (0); with a ground slab,
/// a box, under the road mesh as in the game's zones (second argument 1) or without.
void BM_WheelRay(benchmark::State& state) {
    const bool wheels = state.range(0) == 1;
    City city(Model::Ours);
    for (int i = 0; i < 150; ++i) city.step();
    btBoxShape slabShape(btVector3(kBlocks * kPitch * 0.5f, 0.5f, kBlocks * kPitch * 0.5f));
    btCollisionObject slab;
    slab.setCollisionShape(&slabShape);
    // Centred under the city, with its top at -0.52 + 0.5 = -0.02 m, 2 cm below the road, so the
    // road surface is met first from above.
    slab.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(kBlocks * kPitch * 0.5f, -0.52f, kBlocks * kPitch * 0.5f)));
    // Added after the warm-up, so the cars' poses do not depend on this argument.
    if (state.range(1) == 1) city.world().addCollisionObject(&slab);
    const auto& settings = city.settings();
    struct Ray {
        std::unique_ptr<RayCaster> caster;
        btVector3 from, to;
    };
    std::vector<Ray> rays;
    for (int c = 0; c < kCars; ++c) {
        const btRigidBody& body = city.chassis(c);
        const btTransform ct = body.getWorldTransform();
        for (const WheelSettings& w : settings.wheels) {
            const glm::vec3 p = w.position - settings.centreOfMass;
            const btVector3 mount = ct * btVector3(p.x, p.y, p.z);
            Ray ray;
            if (wheels) {
                // Each ray has its own caster, because the chassis to leave out differs from car
                // to car.
                ray.caster = std::make_unique<WorldRayCaster>(city.world(), &body);
            } else {
                ray.caster = std::make_unique<RayTestCaster>(city.world(), &body);
            }
            ray.from = mount;
            // Straight down in the chassis's frame, as far as the bottom of the wheel with its
            // suspension at rest length.
            ray.to = mount - ct.getBasis().getColumn(1) * (w.restLength + w.radius);
            rays.push_back(std::move(ray));
        }
    }
    std::size_t i = 0, hits = 0, casts = 0;
    for (auto _ : state) {
        const Ray& ray = rays[i];
        const RayHit hit = ray.caster->castRay(ray.from, ray.to);
        benchmark::DoNotOptimize(hit);
        hits += hit.hit ? 1 : 0;
        ++casts;
        // Cycling through all cars and wheels averages over different surroundings instead of
        // timing one ray again and again.
        i = (i + 1) % rays.size();
    }
    // Should agree between the two casters for the same slab setting; a differing share would mean
    // they are not doing the same work.
    state.counters["hit_share"] = casts ? static_cast<double>(hits) / static_cast<double>(casts) : 0.0;
    // `slab` is destroyed before `city`, so the world must let go of it first.
    if (state.range(1) == 1) city.world().removeCollisionObject(&slab);
}
BENCHMARK(BM_WheelRay)->ArgNames({"wheels", "slab"})->Args({0, 0})->Args({1, 0})->Args({0, 1})->Args({1, 1})->Unit(benchmark::kNanosecond);

}  // namespace

BENCHMARK_MAIN();
