// The generated cars (tools/world, worldgen/car.py) as the game loads them: the templates' wiring,
// the wheels following the vehicle model, the brake lamps, the camera positions against the body,
// the dents of a crash and their repair, and the crash's sound and shake.

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include "Game.h"
#include "drive/VehicleTarvekInput.h"
#include "platform/engine/AudioSource.h"
#include "platform/engine/Camera.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Mesh.h"
#include "platform/engine/MeshRenderer.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidBody.h"
#include "platform/vehicle/VehicleController.h"
#include "platform/vehicle/VehicleDamageComponent.h"
#include "platform/vehicle/model/VehicleModel.h"
#include "scenario/Manager_ScenarioLoader.h"
#include "vehicle/CarCameraPosition.h"
#include "vehicle/CarCrashEffects.h"
#include "vehicle/CarStatus.h"
#include "vehicle/Manager_CarLoader.h"
#include "vehicle/PaintCar.h"
#include "vehicle/TrafficBodyShapes.h"
#include "vehicle/VehicleTarvekCameraController.h"

namespace {

const engine::TemplateRef kPlayerCar{"templates/CompactCar.json"};
const engine::TemplateRef kTrafficCar{"templates/TrafficCar.json"};
// A straight stretch of City_A's road (row 2's start point), heading north.
const glm::vec3 kOnTheRoad{59.42f, 0.2f, 56.01f};

class CarTest : public ::testing::Test {
protected:
    void SetUp() override {
        capture_ = std::make_shared<engine::CaptureSink>();
        engine::Log::get().addSink(capture_);
        engine::EngineOptions options;
        options.contentRoot = DRIVESIM_WORLD_CONTENT_DIR;
        options.deterministicLoads = true;
        engine_ = std::make_unique<engine::Engine>(options);
        registerGameComponents(engine_->registry());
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
    engine::Engine& engine() { return *engine_; }
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine_->frame(1.0 / 60.0);
    }
    void loadCity() {
        ASSERT_TRUE(engine_->scenes().loadScene("World", engine::LoadMode::Additive));
        ASSERT_TRUE(engine_->scenes().loadScene("City_A", engine::LoadMode::Additive));
        frames(2);
        physics::attach(*engine_).syncTransforms();
    }
    engine::Entity* make(const engine::TemplateRef& templ, const glm::vec3& at = kOnTheRoad) {
        auto made = engine_->instantiate(templ, at, glm::quat(1, 0, 0, 0));
        EXPECT_TRUE(made.has_value()) << made.error();
        return made.has_value() ? *made : nullptr;
    }

    std::unique_ptr<engine::Engine> engine_;
    std::shared_ptr<engine::CaptureSink> capture_;
};

/// The car-local triangles of a car's body: its paint and trim renderers.
struct Triangle {
    glm::vec3 a, b, c;
};

std::vector<Triangle> bodyTriangles(engine::Entity& car) {
    std::vector<Triangle> out;
    const glm::mat4 toCar = car.transform().worldToLocal();
    for (const char* name : {"Body", "Trim"}) {
        engine::Transform* part = car.transform().find(name);
        if (!part) continue;
        const auto* renderer = part->entity().getComponent<engine::MeshRenderer>();
        if (!renderer || !renderer->drawnMesh()) continue;
        const engine::Mesh& mesh = *renderer->drawnMesh();
        const glm::mat4 m = toCar * part->localToWorld();
        const auto& p = mesh.positions();
        const auto& idx = mesh.indices();
        for (std::size_t i = 0; i + 2 < idx.size(); i += 3) {
            out.push_back({glm::vec3(m * glm::vec4(p[idx[i]], 1)), glm::vec3(m * glm::vec4(p[idx[i + 1]], 1)),
                           glm::vec3(m * glm::vec4(p[idx[i + 2]], 1))});
        }
    }
    return out;
}

/// Distance along the ray to the triangle, if it is hit (both sides count).
std::optional<float> hit(const Triangle& t, const glm::vec3& from, const glm::vec3& dir) {
    const glm::vec3 e1 = t.b - t.a, e2 = t.c - t.a;
    const glm::vec3 p = glm::cross(dir, e2);
    const float det = glm::dot(e1, p);
    if (std::abs(det) < 1e-9f) return std::nullopt;
    const glm::vec3 s = from - t.a;
    const float u = glm::dot(s, p) / det;
    if (u < 0 || u > 1) return std::nullopt;
    const glm::vec3 q = glm::cross(s, e1);
    const float v = glm::dot(dir, q) / det;
    if (v < 0 || u + v > 1) return std::nullopt;
    const float d = glm::dot(e2, q) / det;
    if (d <= 1e-5f) return std::nullopt;
    return d;
}

/// Whether a car-local point is inside the body shell: an odd number of crossings on rays
/// straight up and straight down, both (the shell is closed but for nothing a ray up or down
/// slips through).
bool insideBody(const std::vector<Triangle>& body, const glm::vec3& point) {
    auto crossings = [&](const glm::vec3& dir) {
        std::set<int> distances;  // faces that share an edge are crossed once
        for (const auto& t : body) {
            if (auto d = hit(t, point, dir)) distances.insert(static_cast<int>(std::lround(*d * 1000.0f)));
        }
        return distances.size();
    };
    return crossings({0, 1, 0}) % 2 == 1 && crossings({0, -1, 0}) % 2 == 1;
}

std::optional<float> nearestHit(const std::vector<Triangle>& body, const glm::vec3& from, const glm::vec3& dir) {
    std::optional<float> best;
    for (const auto& t : body) {
        if (auto d = hit(t, from, dir); d && (!best || *d < *best)) best = d;
    }
    return best;
}

// ----- the templates' wiring -----

TEST_F(CarTest, TheShippedCarTemplatesDrawEveryPartAndDriveTheirOwnWheels) {
    loadCity();
    for (const auto* templ : {&kPlayerCar, &kTrafficCar}) {
        SCOPED_TRACE(templ->path);
        engine::Entity* car = make(*templ);
        ASSERT_NE(car, nullptr);
        int renderers = 0;
        for (auto* r : engine().findComponents<engine::MeshRenderer>()) {
            if (!r->transform().isChildOf(&car->transform())) continue;
            ++renderers;
            SCOPED_TRACE(r->entity().name());
            ASSERT_NE(r->sharedMesh(), nullptr) << "a renderer without a mesh";
            ASSERT_FALSE(r->sharedMaterials().empty()) << "a renderer without materials";
            EXPECT_EQ(r->sharedMaterials().size(), r->sharedMesh()->submeshes().size()) << "submeshes and materials differ";
            for (const auto& m : r->sharedMaterials()) EXPECT_NE(m, nullptr);
        }
        EXPECT_GE(renderers, templ == &kPlayerCar ? 9 : 6);
        // The controller turns exactly the four wheel objects, each drawn with the wheel mesh.
        auto* controller = car->getComponent<vehicle::VehicleController>();
        ASSERT_NE(controller, nullptr);
        ASSERT_EQ(controller->wheelVisuals.size(), 4u);
        std::set<engine::Transform*> wheels;
        for (const char* name : {"Wheels/WheelFL", "Wheels/WheelFR", "Wheels/WheelRL", "Wheels/WheelRR"}) wheels.insert(car->transform().find(name));
        for (auto& w : controller->wheelVisuals) {
            ASSERT_NE(w.get(), nullptr);
            EXPECT_TRUE(wheels.count(w.get())) << w->entity().name() << " is not a wheel";
            EXPECT_NE(w->entity().getComponent<engine::MeshRenderer>(), nullptr);
        }
        // The settings' wheel order is front left, front right, rear left, rear right.
        EXPECT_EQ(controller->wheelVisuals[0]->entity().name(), "WheelFL");
        EXPECT_EQ(controller->wheelVisuals[3]->entity().name(), "WheelRR");
    }
    engine::Entity* player = engine().find("CompactCar");
    ASSERT_NE(player, nullptr);
    auto* status = player->getComponent<CarStatus>();
    ASSERT_NE(status, nullptr);
    ASSERT_NE(status->rendererBody.get(), nullptr);
    EXPECT_EQ(status->rendererBody->sharedMaterials().size(), 1u) << "the paint is the body's one material";
    ASSERT_EQ(status->SteeringWheels.size(), 1u);
    ASSERT_NE(status->SteeringWheels[0].get(), nullptr);
    EXPECT_NE(status->SteeringWheels[0]->entity().getComponent<engine::MeshRenderer>(), nullptr);
    for (const auto& point : status->cameraTransforms) EXPECT_NE(point.get(), nullptr);
    auto* damage = player->getComponent<vehicle::VehicleDamageComponent>();
    ASSERT_NE(damage, nullptr);
    ASSERT_FALSE(damage->deformedRenderers.empty());
    EXPECT_EQ(damage->deformedRenderers[0].get(), status->rendererBody.get());
    auto* crash = player->getComponent<CarCrashEffects>();
    ASSERT_NE(crash, nullptr);
    ASSERT_NE(crash->crashSound.get(), nullptr);
    EXPECT_NE(crash->crashSound->clip(), nullptr);
    EXPECT_FALSE(crash->crashSound->playOnAwake);
    ASSERT_NE(crash->shakeJoint.get(), nullptr);
    EXPECT_EQ(crash->shakeJoint->entity().name(), "DriverSeatJoint");
    // The traffic car: its shapes pair paint and trim, and the paint goes on its body renderer.
    engine::Entity* traffic = engine().find("TrafficCar");
    ASSERT_NE(traffic, nullptr);
    auto* shapes = traffic->getComponent<TrafficBodyShapes>();
    ASSERT_NE(shapes, nullptr);
    EXPECT_GE(shapes->bodyMeshes.size(), 3u);
    EXPECT_EQ(shapes->bodyMeshes.size(), shapes->trimMeshes.size());
    for (const auto& m : shapes->bodyMeshes) {
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->submeshes().size(), 1u) << "a painted body has one material";
    }
    auto* paint = traffic->getComponent<PaintCar>();
    ASSERT_NE(paint, nullptr);
    ASSERT_EQ(paint->carRenderer.size(), 1u);
    EXPECT_EQ(paint->carRenderer[0].get(), shapes->bodyRenderer.get());
    EXPECT_GE(shapes->shape, 0);
    EXPECT_EQ(shapes->bodyRenderer->sharedMesh(), shapes->bodyMeshes[static_cast<std::size_t>(shapes->shape)]);
}

TEST_F(CarTest, TrafficCarsMadeInDifferentPlacesComeInDifferentShapes) {
    loadCity();
    std::set<int> seen;
    for (int i = 0; i < 12; ++i) {
        engine::Entity* car = make(kTrafficCar, kOnTheRoad + glm::vec3(0, 0, 7.3f * static_cast<float>(i)));
        ASSERT_NE(car, nullptr);
        seen.insert(car->getComponent<TrafficBodyShapes>()->shape);
    }
    EXPECT_GE(seen.size(), 3u);
    EXPECT_EQ(TrafficBodyShapes::ShapeFor(kOnTheRoad, 3), TrafficBodyShapes::ShapeFor(kOnTheRoad, 3));
    EXPECT_EQ(TrafficBodyShapes::ShapeFor(kOnTheRoad, 0), 0u);
}

// ----- wheels, steering wheel, brake lamps -----

TEST_F(CarTest, TheWheelMeshesSteerWithTheModelAndSpinWithItsWheelSpeed) {
    loadCity();
    engine::Entity* car = make(kPlayerCar);
    ASSERT_NE(car, nullptr);
    auto* controller = car->getComponent<vehicle::VehicleController>();
    auto* status = car->getComponent<CarStatus>();
    controller->setActiveDriver(vehicle::Driver::Replay);
    frames(30);
    controller->write(vehicle::Driver::Replay, {0.6f, 0.7f, 0.0f, 0.0f});
    frames(90);
    ASSERT_NE(controller->model(), nullptr);
    // Hold the steering still for the spin check: the wheels' steer angles stay put.
    std::vector<glm::quat> before;
    for (auto& w : controller->wheelVisuals) before.push_back(w->localRotation());
    engine().frame(1.0 / 60.0);
    const auto& states = controller->model()->wheels();
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(controller->wheelVisuals[i]->entity().name());
        const glm::quat now = controller->wheelVisuals[i]->localRotation();
        // The axle (the wheel's x) turned about y by the model's steer angle: positive is right.
        const glm::vec3 axle = now * glm::vec3(1, 0, 0);
        EXPECT_NEAR(axle.y, 0.0f, 1e-3f);
        EXPECT_NEAR(glm::degrees(std::atan2(-axle.z, axle.x)), states[i].steerAngle, 0.2f);
        if (i < 2) {
            EXPECT_GT(states[i].steerAngle, 5.0f) << "the front wheels steer";
        } else {
            EXPECT_NEAR(states[i].steerAngle, 0.0f, 1e-3f) << "the rear wheels do not";
        }
        // Between the two frames the wheel turned about its axle by the wheel speed × the frame.
        const glm::quat delta = glm::inverse(before[i]) * now;
        const float turned = 2.0f * std::atan2(glm::length(glm::vec3(delta.x, delta.y, delta.z)), std::abs(delta.w));
        EXPECT_GT(states[i].angularVelocity, 3.0f) << "the car rolls";
        EXPECT_NEAR(turned, states[i].angularVelocity / 60.0f, 0.03f);
        // Rolling forwards, the wheel's top moves forwards.
        const glm::vec3 topBefore = before[i] * glm::vec3(0, 1, 0);
        const glm::vec3 topNow = now * glm::vec3(0, 1, 0);
        const glm::vec3 forward = now * glm::vec3(0, 0, 1);
        EXPECT_GT(glm::dot(topNow - topBefore, forward), 0.0f);
    }
    // The interior steering wheel turns with the front wheels: −520° × angle ÷ maximum.
    const float expected = -520.0f * states[1].steerAngle / controller->maxSteerAngleDegrees();
    const glm::quat wheel = status->SteeringWheels[0]->localRotation();
    const glm::quat tilt = glm::angleAxis(glm::radians(status->SteeringWheels[0]->localEulerAngles().x), glm::vec3(1, 0, 0));
    const glm::vec3 spoke = glm::inverse(tilt) * wheel * glm::vec3(1, 0, 0);
    float turned = glm::degrees(std::atan2(spoke.y, spoke.x));
    float want = std::fmod(expected, 360.0f);
    float diff = std::fmod(std::abs(turned - want), 360.0f);
    EXPECT_LT(std::min(diff, 360.0f - diff), 1.0f) << "turned " << turned << ", expected " << want;
    EXPECT_LT(expected, -40.0f) << "steering right turns the wheel clockwise by a good part of a turn";
}

TEST_F(CarTest, TheBrakeLampsAreLampsOfTheirSizeOnTheTailAndGrowToThemAtFullBrake) {
    loadCity();
    engine::Entity* car = make(kPlayerCar);
    ASSERT_NE(car, nullptr);
    const engine::Bounds body = car->transform().find("Body")->entity().getComponent<engine::MeshRenderer>()->sharedMesh()->bounds();
    auto* input = car->getComponent<VehicleTarvekInput>();
    ASSERT_NE(input, nullptr);
    ASSERT_EQ(input->brakeLights.size(), 2u);
    for (auto& light : input->brakeLights) EXPECT_EQ(light->localScale(), glm::vec3(0.0f)) << "off until braking";
    input->Brake(true);
    frames(90);
    for (auto& light : input->brakeLights) {
        engine::Transform* lamp = light.get();
        SCOPED_TRACE(lamp->entity().name());
        EXPECT_EQ(lamp->localScale(), glm::vec3(1.0f)) << "full brake: the lamp at its own size";
        const engine::Bounds b = lamp->entity().getComponent<engine::MeshRenderer>()->sharedMesh()->bounds();
        EXPECT_NEAR(b.size().x, 0.25f, 0.02f);
        EXPECT_NEAR(b.size().y, 0.12f, 0.02f);
        EXPECT_NEAR(b.size().z, 0.05f, 0.02f);
        const glm::vec3 p = car->transform().inverseTransformPoint(lamp->position());
        EXPECT_GT(p.x - b.extents.x, body.min().x);
        EXPECT_LT(p.x + b.extents.x, body.max().x);
        EXPECT_GT(p.y - b.extents.y, 0.5f) << "above the bumper";
        EXPECT_LT(p.z - b.extents.z, body.min().z) << "not visible behind the tail";
        EXPECT_GT(p.z + b.extents.z, body.min().z - 0.01f) << "not on the tail";
    }
    input->Brake(false);
    frames(60);
    for (auto& light : input->brakeLights) EXPECT_EQ(light->localScale(), glm::vec3(0.0f));
}

// ----- camera positions -----

TEST_F(CarTest, EachCameraPositionIsInsideOrOutsideTheBodyAsItsViewNeeds) {
    loadCity();
    engine::Entity* car = make(kPlayerCar);
    ASSERT_NE(car, nullptr);
    frames(2);
    auto* status = car->getComponent<CarStatus>();
    const auto body = bodyTriangles(*car);
    ASSERT_GT(body.size(), 200u);
    auto local = [&](engine::Transform* t) { return car->transform().inverseTransformPoint(t->position()); };
    auto forwardOf = [&](engine::Transform* t) { return glm::inverse(car->transform().rotation()) * t->forward(); };

    // Driver's seat: inside, under the roof, with the steering wheel ahead beyond the near clip
    // and the road seen through the windscreen (the first thing straight ahead is glass).
    const glm::vec3 eye = local(status->camera_DriverSeat.get());
    EXPECT_TRUE(insideBody(body, eye));
    const glm::vec3 wheel = local(status->SteeringWheels[0].get());
    EXPECT_GT(wheel.z - eye.z, 0.35f);
    EXPECT_LT(glm::distance(wheel, eye), 0.8f);
    EXPECT_LT(std::abs(wheel.x - eye.x), 0.05f) << "the wheel is in front of the driver";
    EXPECT_LT(wheel.y, eye.y) << "the driver looks over the wheel";

    // Bonnet: outside, a little above the bonnet, nothing of the car straight ahead.
    engine::Transform* bonnet = status->camera_Bonnet.get();
    const glm::vec3 b = local(bonnet);
    EXPECT_FALSE(insideBody(body, b));
    auto below = nearestHit(body, b, {0, -1, 0});
    ASSERT_TRUE(below.has_value()) << "the bonnet camera is not over the bonnet";
    EXPECT_LT(*below, 0.35f);
    EXPECT_GT(*below, 0.05f);
    EXPECT_FALSE(nearestHit(body, b, forwardOf(bonnet)).has_value()) << "the bonnet view looks into the car";

    // Wheel: outside the left flank, low, the road ahead clear and the front wheel in the corner
    // of the picture, not filling it.
    engine::Transform* side = status->camera_LeftFrontWheel.get();
    const glm::vec3 s = local(side);
    EXPECT_FALSE(insideBody(body, s));
    EXPECT_LT(s.x, -0.9f);
    EXPECT_LT(s.y, 0.8f);
    EXPECT_FALSE(nearestHit(body, s, forwardOf(side)).has_value()) << "the wheel view looks into the car";
    const glm::vec3 toWheel = glm::vec3(-0.75f, 0.31f, 1.25f) - s;
    const float wheelAngle = glm::degrees(std::atan2(0.31f, glm::length(toWheel))) * 2.0f;
    EXPECT_LT(wheelAngle, 0.45f * 60.0f) << "the tyre fills the picture";
    EXPECT_GT(toWheel.z, 0.5f) << "the wheel is ahead of the camera";

    // Third person: outside, behind and above.
    const glm::vec3 t = local(status->camera_ThirdPerson.get());
    EXPECT_FALSE(insideBody(body, t));
    EXPECT_LT(t.z, -3.0f);
    EXPECT_GT(t.y, 1.5f);
}

// ----- damage -----
// The nose and the tail are closed from the sill to the shoulder: a gap in an end cap shows the
// car's dark inside where the tail panel and its lamps should be.
TEST_F(CarTest, TheEndsOfEveryBodyAreClosedFromTheSillToTheShoulder) {
    engine::Entity* player = make(kPlayerCar, {0, 0, 0});
    ASSERT_NE(player, nullptr);
    std::vector<engine::Entity*> cars{player};
    for (float x : {20.0f, 40.0f, 60.0f, 80.0f, 100.0f, 120.0f}) cars.push_back(make(kTrafficCar, {x, 0, 0}));
    frames(1);
    std::set<const engine::Mesh*> shapes;
    for (engine::Entity* car : cars) {
        ASSERT_NE(car, nullptr);
        const auto body = bodyTriangles(*car);
        auto* renderer = car->transform().find("Body")->entity().getComponent<engine::MeshRenderer>();
        if (!shapes.insert(renderer->drawnMesh().get()).second) continue;  // a shape already looked at
        SCOPED_TRACE(renderer->drawnMesh()->name);
        const engine::Bounds box = renderer->drawnMesh()->bounds();
        for (float sign : {1.0f, -1.0f}) {
            for (float x : {-0.5f, -0.25f, 0.0f, 0.25f, 0.5f}) {
                // The nose's top edge is 0.74 m up, the tail's 0.95 m (their shoulders 5 cm lower).
                for (float y : {0.35f, 0.5f, 0.65f, 0.75f, 0.85f}) {
                    if (sign > 0 && y > 0.68f) continue;
                    const glm::vec3 from{x, y, sign * 4.0f};
                    const auto d = nearestHit(body, from, {0, 0, -sign});
                    ASSERT_TRUE(d.has_value()) << "nothing at x " << x << ", y " << y << (sign > 0 ? " in front" : " behind");
                    const float end = sign > 0 ? box.max().z : -box.min().z;
                    EXPECT_LT(*d, 4.0f - end + 0.05f) << "a hole at x " << x << ", y " << y << (sign > 0 ? " in the nose" : " in the tail");
                }
            }
        }
    }
    EXPECT_GE(shapes.size(), 2u);
}


TEST_F(CarTest, AHitDentsTheBodyWhereItLandsAndTheRepairTakesTheDentOut) {
    loadCity();
    engine::Entity* car = make(kPlayerCar);
    ASSERT_NE(car, nullptr);
    frames(30);
    auto* damage = car->getComponent<vehicle::VehicleDamageComponent>();
    auto* body = car->getComponent<CarStatus>()->rendererBody.get();
    ASSERT_NE(damage, nullptr);
    EXPECT_EQ(damage->deepestDent(), 0.0f);
    // A hard knock on the front left corner, pushing the car back and to the right.
    const glm::vec3 corner = car->transform().transformPoint({-0.8f, 0.6f, 1.9f});
    damage->addWorldImpact(corner, car->transform().rotation() * glm::vec3(6000.0f, 0.0f, -18000.0f));
    frames(2);
    EXPECT_GT(damage->damage(), 0.1f);
    EXPECT_GT(damage->deepestDent(), 0.1f);
    ASSERT_TRUE(body->hasOwnMesh()) << "the dents are drawn on the car's own copy";
    EXPECT_NE(body->drawnMesh()->positions(), body->sharedMesh()->positions());
    // Where it was hit, not elsewhere: the rear right corner stands where it was.
    const auto& rest = body->sharedMesh()->positions();
    const auto& drawn = body->drawnMesh()->positions();
    float front = 0.0f, rear = 0.0f;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        const float moved = glm::distance(rest[i], drawn[i]);
        if (rest[i].z > 1.5f && rest[i].x < -0.5f) front = std::max(front, moved);
        if (rest[i].z < -1.5f && rest[i].x > 0.5f) rear = std::max(rear, moved);
    }
    EXPECT_GT(front, 0.1f);
    EXPECT_EQ(rear, 0.0f);
    // The shared mesh (every other car's) is untouched.
    EXPECT_EQ(body->sharedMesh()->positions(), rest);

    damage->repair = true;
    frames(60);
    EXPECT_EQ(damage->damage(), 0.0f);
    EXPECT_LT(damage->deepestDent(), 1e-5f);
}

// What a renderer draws, in the car's frame, to compare before, during and after a crash.
struct DrawnShape {
    std::vector<glm::vec3> positions;  // car frame
    std::vector<glm::vec3> normals;    // mesh space, as drawn
    std::vector<engine::Color> colors;
};

DrawnShape drawnShape(engine::Entity& car, const engine::MeshRenderer& renderer) {
    const engine::Mesh& mesh = *renderer.drawnMesh();
    const glm::mat4 toCar = car.transform().worldToLocal() * renderer.transform().localToWorld();
    DrawnShape out{{}, mesh.normals(), mesh.colors()};
    for (const glm::vec3& p : mesh.positions()) out.positions.push_back(glm::vec3(toCar * glm::vec4(p, 1.0f)));
    return out;
}

float brightness(const engine::Color& c) { return (c.r + c.g + c.b) / 3.0f; }

TEST_F(CarTest, ADentIsShapedLitAndScuffedWhereItLandsAndTheRepairRestoresTheMeshesBitForBit) {
    struct Case {
        const char* where;
        glm::vec3 point;    // car frame: on the skin
        glm::vec3 impulse;  // car frame: the push the body received
    };
    // Backing into a wall (the middle of the tail, where the old body had no vertex at all), a
    // side hit on the driver's door and a knock on the front right corner.
    const Case cases[] = {
        {"tail", {0.0f, 0.8f, -2.0f}, {0.0f, 0.0f, 14000.0f}},
        {"door", {-0.86f, 0.75f, 0.0f}, {12000.0f, 0.0f, 0.0f}},
        {"corner", {0.8f, 0.6f, 1.9f}, {-6000.0f, 0.0f, -18000.0f}},
    };
    loadCity();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        engine::Entity* car = make(kPlayerCar);
        ASSERT_NE(car, nullptr);
        frames(30);
        auto* damage = car->getComponent<vehicle::VehicleDamageComponent>();
        ASSERT_NE(damage, nullptr);
        std::vector<const engine::MeshRenderer*> renderers;
        for (const auto& ref : damage->deformedRenderers) renderers.push_back(ref.get());
        ASSERT_EQ(renderers.size(), 2u) << "the body and its trim show the dents";
        std::vector<DrawnShape> before;
        for (const auto* r : renderers) before.push_back(drawnShape(*car, *r));

        damage->addWorldImpact(car->transform().transformPoint(c.point), car->transform().rotation() * c.impulse);
        frames(2);
        // A vertex is out of the dent's reach when no triangle it belongs to has a corner within
        // the dent radius: it keeps its place, its normal and its colour.
        const float reach = damage->model().settings().dentRadius;
        float nearMoved = 0.0f, farMoved = 0.0f, nearest = 1e9f;
        float darkest = 1.0f;
        std::size_t turned = 0, farTurned = 0, farScuffed = 0;
        for (std::size_t k = 0; k < renderers.size(); ++k) {
            const DrawnShape now = drawnShape(*car, *renderers[k]);
            ASSERT_EQ(now.positions.size(), before[k].positions.size());
            ASSERT_EQ(now.colors.size(), now.positions.size()) << "a dented mesh has a colour per vertex";
            const auto& indices = renderers[k]->drawnMesh()->indices();
            std::vector<bool> inReach(now.positions.size(), false);
            for (std::size_t t = 0; t + 2 < indices.size(); t += 3) {
                bool touched = false;
                for (std::size_t v = 0; v < 3; ++v) touched = touched || glm::distance(before[k].positions[indices[t + v]], c.point) < reach;
                for (std::size_t v = 0; v < 3 && touched; ++v) inReach[indices[t + v]] = true;
            }
            for (std::size_t i = 0; i < now.positions.size(); ++i) {
                const float distance = glm::distance(before[k].positions[i], c.point);
                const float moved = glm::distance(before[k].positions[i], now.positions[i]);
                const bool normalTurned = glm::dot(now.normals[i], before[k].normals[i]) < 0.999f;
                const glm::vec3 restColour = before[k].colors.empty() ? glm::vec3(1.0f)
                                                                      : glm::vec3(before[k].colors[i].r, before[k].colors[i].g, before[k].colors[i].b);
                const bool scuffed = brightness(now.colors[i]) < (restColour.r + restColour.g + restColour.b) / 3.0f - 1e-6f;
                nearest = std::min(nearest, distance);
                if (distance < 0.25f) {
                    nearMoved = std::max(nearMoved, moved);
                    darkest = std::min(darkest, brightness(now.colors[i]));
                    if (normalTurned) ++turned;
                } else if (!inReach[i]) {
                    farMoved = std::max(farMoved, moved);
                    if (normalTurned) ++farTurned;
                    if (scuffed) ++farScuffed;
                }
            }
        }
        EXPECT_LT(nearest, 0.2f) << "the skin has vertices near every place a crash can land";
        EXPECT_GT(nearMoved, 0.08f) << "pushed in where it landed";
        EXPECT_GT(turned, 0u) << "the dented faces catch the light differently";
        EXPECT_LT(darkest, 0.6f) << "the paint is scuffed where it landed";
        EXPECT_LT(farMoved, 1e-4f);  // rounding of the car's frame only
        EXPECT_EQ(farTurned, 0u) << "faces away from the dent keep their authored normals";
        EXPECT_EQ(farScuffed, 0u);

        damage->repair = true;
        frames(60);
        EXPECT_EQ(damage->damage(), 0.0f);
        for (std::size_t k = 0; k < renderers.size(); ++k) {
            const engine::Mesh& drawn = *renderers[k]->drawnMesh();
            const engine::Mesh& shared = *renderers[k]->sharedMesh();
            EXPECT_EQ(drawn.positions(), shared.positions()) << "positions, renderer " << k;
            EXPECT_EQ(drawn.normals(), shared.normals()) << "normals, renderer " << k;
            EXPECT_EQ(drawn.colors(), shared.colors()) << "colours, renderer " << k;
        }
        engine().destroy(car);
        frames(1);
    }
}

// The authored normals are the faces' own: a face shaded with a normal its triangles do not have
// gets the wrong slope bias in the shadow lookup (speckles of shadow acne in the sun), and a
// dented face, whose normals are made from its shape, would be lit unlike the same face undented.
TEST_F(CarTest, EveryCarMeshIsMadeOfFlatFacesWhoseNormalsAreTheirOwn) {
    for (const char* name : {"CompactCarBody", "CompactCarTrim", "CompactCarInterior", "TrafficCompactBody", "TrafficCompactTrim",
                             "TrafficSedanBody", "TrafficSedanTrim", "TrafficVanBody", "TrafficVanTrim"}) {
        SCOPED_TRACE(name);
        auto loaded = engine::loadMeshFile(std::filesystem::path(DRIVESIM_WORLD_CONTENT_DIR) / "meshes" / (std::string(name) + ".mesh.json"));
        ASSERT_TRUE(loaded) << loaded.error();
        const engine::Mesh& mesh = **loaded;
        const auto made = engine::computeNormals(mesh.positions(), mesh.indices());
        ASSERT_EQ(made.size(), mesh.normals().size());
        std::size_t off = 0;
        for (std::size_t i = 0; i < made.size(); ++i) {
            if (glm::dot(made[i], mesh.normals()[i]) < std::cos(glm::radians(6.0f))) ++off;
        }
        // A few degrees come from faces flat to within the generator's tolerance and from the
        // rounding of the file; a face twisted out of its plane was 20 to 45 degrees off.
        EXPECT_EQ(off, 0u) << "vertices whose normal is more than 6 degrees off their faces'";
    }
}

TEST_F(CarTest, DrivingIntoAWallAtSpeedSoundsShakesAndDentsAndTheRepairButtonUndoesIt) {
    loadCity();
    engine::Entity* car = make(kPlayerCar);
    ASSERT_NE(car, nullptr);
    // A main camera following the car, as in the game scene.
    engine::Entity& camera = *engine().createEntity("Main Camera");
    camera.setTag("MainCamera");
    camera.addComponent<engine::Camera>();
    auto& follow = *camera.addComponent<VehicleTarvekCameraController>();
    follow.target = car->getComponent<CarStatus>()->CoM;
    // A wall across the road 30 m ahead.
    engine::Entity& wall = *engine().createEntity("Wall");
    wall.transform().setPosition(kOnTheRoad + glm::vec3(0, 1.0f, 30.0f));
    wall.addComponent<physics::BoxCollider>()->size = {12.0f, 3.0f, 1.0f};
    frames(30);
    auto* body = car->getComponent<physics::RigidBody>();
    body->setVelocity(car->transform().forward() * 25.0f);  // 90 km/h
    auto* crash = car->getComponent<CarCrashEffects>();
    float shake = 0.0f;
    for (int i = 0; i < 120 && crash->crashCount == 0; ++i) frames(1);
    ASSERT_GE(crash->crashCount, 1) << "no crash";
    frames(1);
    shake = follow.shakeLeft();
    EXPECT_GT(crash->lastImpulse, 15000.0f);
    EXPECT_GT(crash->lastVolume, 0.6f);
    EXPECT_TRUE(crash->crashSound->isPlaying());
    EXPECT_NEAR(crash->crashSound->volume, crash->lastVolume, 0.35f);
    EXPECT_GT(shake, 0.1f) << "a hard hit shakes the camera";
    auto* damage = car->getComponent<vehicle::VehicleDamageComponent>();
    EXPECT_GT(damage->deepestDent(), 0.1f);
    frames(60);
    EXPECT_EQ(follow.shakeLeft(), 0.0f) << "the shake is short";
    // The HUD's repair button sets the damage component's switch.
    damage->repair = true;
    frames(60);
    EXPECT_LT(damage->deepestDent(), 1e-5f);
}

// ----- the third-person camera in the real game -----

TEST_F(CarTest, TheThirdPersonCameraStaysOutsideTheCarWhenBrakingHardAndReversing) {
    const auto dataDir = std::filesystem::temp_directory_path() / ("drivesim-car-camera-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dataDir);
    engine_.reset();
    GameOptions options;
    options.contentRoot = DRIVESIM_WORLD_CONTENT_DIR;
    options.dataDir = dataDir;
    options.deterministicLoads = true;
    auto created = Game::create(options);
    ASSERT_TRUE(created.has_value()) << created.error();
    std::unique_ptr<Game> game = std::move(*created);
    ASSERT_TRUE(game->start());
    engine::Engine& e = game->engine();
    for (int i = 0; i < 5; ++i) e.frame(1.0 / 60.0);
    Manager_ScenarioLoader::instance()->LoadGame(Manager_ScenarioLoader::GameMode::Free);
    engine::Entity* car = nullptr;
    for (int i = 0; i < 300 && !car; ++i) {
        e.frame(1.0 / 60.0);
        if (auto* loader = Manager_CarLoader::instance(); loader && loader->playerCar() && loader->playerCar()->name() == "PlayerCar") {
            car = loader->playerCar();
        }
    }
    ASSERT_NE(car, nullptr);
    for (int i = 0; i < 30; ++i) e.frame(1.0 / 60.0);
    auto* controller = car->getComponent<vehicle::VehicleController>();
    controller->setActiveDriver(vehicle::Driver::Replay);
    engine::Camera* camera = engine::Camera::main(e);
    ASSERT_NE(camera, nullptr);
    const auto body = bodyTriangles(*car);
    struct Phase {
        const char* what;
        vehicle::VehicleControl control;
        int frames;
    };
    const Phase phases[] = {{"accelerating", {0.0f, 1.0f, 0.0f, 0.0f}, 240},
                            {"braking hard", {0.0f, 0.0f, 1.0f, 0.0f}, 120},
                            {"reversing", {0.3f, -1.0f, 0.0f, 0.0f}, 240},
                            {"braking from reverse", {0.0f, 0.0f, 1.0f, 1.0f}, 90}};
    float fastestReverse = 0.0f;
    for (const Phase& phase : phases) {
        SCOPED_TRACE(phase.what);
        int inside = 0;
        for (int i = 0; i < phase.frames; ++i) {
            controller->write(vehicle::Driver::Replay, phase.control);
            e.frame(1.0 / 60.0);
            fastestReverse = std::min(fastestReverse, controller->forwardSpeed());
            const glm::vec3 p = car->transform().inverseTransformPoint(camera->transform().position());
            // Outside the body with room for the near clip plane.
            const bool near = p.x > -1.2f && p.x < 1.2f && p.y < 1.8f && p.z > -2.4f && p.z < 2.4f;
            if (insideBody(body, p) || near) ++inside;
        }
        EXPECT_EQ(inside, 0) << "frames with the camera in or against the car";
    }
    EXPECT_LT(fastestReverse, -3.0f) << "the car did not reverse";
    game.reset();
    std::filesystem::remove_all(dataDir);
}

}  // namespace
