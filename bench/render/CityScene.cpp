/*
 * Generates a city of simple shapes and moves a camera along one of its streets. buildCity takes
 * its meshes and materials from one Kit and creates entities through a Builder, which tallies what
 * it makes for the returned stats. All random choices come from one generator seeded by the
 * options, so the order of the draws is part of the result. placeStreetCamera finds the camera by
 * the tag buildCity gave it, so the city has to be built first, and with the same options, because
 * both work out the street positions from them.
 */
#include "CityScene.h"

#include <cmath>
#include <random>
#include <vector>

#include "platform/engine/Camera.h"
#include "platform/engine/Light.h"
#include "platform/engine/MeshBuilder.h"
#include "platform/engine/MeshRenderer.h"
#include "platform/engine/Primitives.h"
#include "platform/engine/Transform.h"

namespace bench {

namespace {

using engine::Color;
using engine::MaterialPtr;
using engine::MeshPtr;

// Every call makes a new material; sharing comes from keeping the result in Kit and handing that
// pointer to many renderers.
MaterialPtr material(Color c, float smoothness = 0.15f) {
    auto m = std::make_shared<engine::Material>(c);
    m->smoothness = smoothness;
    return m;
}

/// Props are low-poly, as a game's would be: the software renderer the figures are taken on
/// shades vertices on one thread.
struct Kit {
    MeshPtr cube = engine::sharedPrimitive(engine::PrimitiveType::Cube);
    MeshPtr sphere = engine::createSphere(0.5f, 12, 8);
    MeshPtr cylinder = engine::createCylinder(0.5f, 2.0f, 10);
    MeshPtr plane = engine::sharedPrimitive(engine::PrimitiveType::Plane);
    std::vector<MaterialPtr> facades{material({0.78f, 0.72f, 0.62f, 1}), material({0.62f, 0.64f, 0.68f, 1}),
                                     material({0.70f, 0.45f, 0.36f, 1}), material({0.85f, 0.83f, 0.78f, 1}),
                                     material({0.45f, 0.50f, 0.58f, 1}, 0.6f), material({0.55f, 0.52f, 0.46f, 1})};
    MaterialPtr pavement = material({0.58f, 0.57f, 0.55f, 1});
    MaterialPtr asphalt = material({0.22f, 0.22f, 0.24f, 1}, 0.05f);
    MaterialPtr grass = material({0.30f, 0.45f, 0.22f, 1}, 0.0f);
    MaterialPtr bark = material({0.35f, 0.25f, 0.16f, 1}, 0.0f);
    MaterialPtr leaves = material({0.22f, 0.48f, 0.20f, 1}, 0.05f);
    MaterialPtr metal = material({0.30f, 0.31f, 0.33f, 1}, 0.5f);
    // Emission needs a call after construction, so a lambda run on the spot builds the material
    // within the member initializer.
    MaterialPtr lampGlow = [] {
        auto m = material({1.0f, 0.95f, 0.8f, 1});
        m->setEmission({0.9f, 0.85f, 0.6f, 1});
        return m;
    }();
    MaterialPtr glass = material({0.15f, 0.18f, 0.22f, 1}, 0.9f);
    MaterialPtr tyre = material({0.08f, 0.08f, 0.08f, 1}, 0.1f);
    MaterialPtr brake = material({0.35f, 0.02f, 0.02f, 1}, 0.3f);
};

// Creates entities and renderers and counts them in the same step; anything added to the city
// without going through it would be absent from the stats.
struct Builder {
    engine::Engine& engine;
    CityStats stats;

    // Position, scale and yaw (degrees) are relative to the parent; a null parent makes a root
    // entity. Children inherit the parent's scale, so grouping entities such as trees and cars
    // keep scale 1.
    engine::Entity* entity(const char* name, engine::Transform* parent, glm::vec3 position, glm::vec3 scale = glm::vec3(1.0f),
                           float yaw = 0.0f) {
        engine::Entity* e = engine.createEntity(name, parent);
        e->transform().setLocalPosition(position);
        e->transform().setLocalScale(scale);
        if (yaw != 0.0f) e->transform().setLocalEulerAngles({0, yaw, 0});
        ++stats.entities;
        return e;
    }
    engine::MeshRenderer* draw(engine::Entity* e, const MeshPtr& mesh, const MaterialPtr& mat) {
        auto* r = e->addComponent<engine::MeshRenderer>();
        r->setSharedMesh(mesh);
        r->setSharedMaterial(mat);
        ++stats.renderers;
        return r;
    }
    void prop(const char* name, engine::Transform* parent, const MeshPtr& mesh, const MaterialPtr& mat, glm::vec3 position,
              glm::vec3 scale, float yaw = 0.0f) {
        draw(entity(name, parent, position, scale, yaw), mesh, mat);
    }
};

}  // namespace

CityStats buildCity(engine::Engine& engine, const CityOptions& o) {
    Kit kit;
    Builder b{engine, {}};
    std::mt19937 rng(o.seed);
    // Captures the generator by reference, so each call advances the shared sequence. An extra
    // draw anywhere changes everything generated after it.
    const auto uniform = [&rng](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    // One block plus the road beside it. With 60 m blocks, 12 m roads and 4 blocks per side, pitch
    // is 72 and extent 288.
    const float pitch = o.blockSize + o.roadWidth;
    const float extent = pitch * static_cast<float>(o.blocks);

    engine::Entity* sun = b.entity("Sun", nullptr, {0, 100, 0});
    sun->transform().setEulerAngles({50, -35, 0});
    auto* light = sun->addComponent<engine::Light>();
    light->color = {1.0f, 0.96f, 0.88f, 1};
    light->intensity = 0.95f;

    engine::Entity* eye = b.entity("Main Camera", nullptr, {0, 0, 0});
    (void)eye->setTag("MainCamera");
    auto* camera = eye->addComponent<engine::Camera>();
    camera->fieldOfView = 60.0f;
    camera->farClip = 600.0f;

    // Dividing by 10 allows for a plane mesh 10 units wide. The ground is 1.5 times the extent and
    // centred on the city; at -0.05 it lies below the streets and does not flicker through them.
    b.prop("Ground", nullptr, kit.plane, kit.grass, {extent * 0.5f, -0.05f, extent * 0.5f}, glm::vec3(extent / 10.0f * 1.5f, 1, extent / 10.0f * 1.5f));

    // Streets: one ribbon mesh per street, north-south and east-west, on the road centre lines.
    for (int i = 0; i <= o.blocks; ++i) {
        // Middle of the gap before block i: with a pitch of 72 and 12 m roads, street 1 is at 66,
        // between 60 and 72. Running i up to and including blocks puts a street on both sides of
        // every block.
        const float c = static_cast<float>(i) * pitch - o.roadWidth * 0.5f;
        for (int dir = 0; dir < 2; ++dir) {
            engine::MeshBuilder road;
            std::vector<glm::vec3> line;
            for (int s = 0; s <= o.blocks * 4; ++s) {
                const float t = static_cast<float>(s) / static_cast<float>(o.blocks * 4) * extent;
                // The two directions lie at heights 0.01 and 0.02, so crossing ribbons are not
                // coplanar and do not fight for depth.
                line.push_back(dir == 0 ? glm::vec3(c, 0.01f * static_cast<float>(dir + 1), t) : glm::vec3(t, 0.01f * static_cast<float>(dir + 1), c));
            }
            road.addRibbon(line, o.roadWidth);
            b.draw(b.entity("Street", nullptr, {0, 0, 0}), road.build("Street"), kit.asphalt);
        }
    }

    for (int bx = 0; bx < o.blocks; ++bx) {
        for (int bz = 0; bz < o.blocks; ++bz) {
            const glm::vec3 origin(static_cast<float>(bx) * pitch, 0, static_cast<float>(bz) * pitch);
            engine::Entity* block = b.entity("Block", nullptr, origin);
            engine::Transform* t = &block->transform();
            const float half = o.blockSize * 0.5f;
            // The slab's top is at 0.2, which is why trees and lamps start at that height.
            b.prop("Pavement", t, kit.cube, kit.pavement, {half, 0.1f, half}, {o.blockSize, 0.2f, o.blockSize});
            // Buildings: a row of two to four along each of two sides.
            for (int side = 0; side < 2; ++side) {
                const int count = 2 + static_cast<int>(rng() % 3);
                // Leaves 4 m free at each end. On a 60 m block four buildings get 13 m each, drawn
                // 12 m wide with 1 m between them.
                const float width = (o.blockSize - 8.0f) / static_cast<float>(count);
                for (int k = 0; k < count; ++k) {
                    const float height = uniform(8.0f, 55.0f);
                    const float depth = uniform(14.0f, 22.0f);
                    const float along = 4.0f + width * (static_cast<float>(k) + 0.5f);
                    // Each row's outer face stays 3 m inside its edge whatever the depth. Two rows
                    // of the greatest depth need 50 m, so smaller blocks could make them overlap.
                    const glm::vec3 p = side == 0 ? glm::vec3(along, height * 0.5f, 3.0f + depth * 0.5f)
                                                  : glm::vec3(along, height * 0.5f, o.blockSize - 3.0f - depth * 0.5f);
                    b.prop("Building", t, kit.cube, kit.facades[rng() % kit.facades.size()], p, {width - 1.0f, height, depth});
                }
            }
            // Trees and lamps along the pavement edges.
            for (int k = 0; k < 6; ++k) {
                // Six even steps from 5 m to 5 m before the end: 5, 15, 25, 35, 45, 55 on a 60 m
                // block. Lamps use every second step, shifted by 4 m.
                const float along = 5.0f + static_cast<float>(k) * (o.blockSize - 10.0f) / 5.0f;
                for (float edge : {1.2f, o.blockSize - 1.2f}) {
                    engine::Entity* tree = b.entity("Tree", t, {edge, 0.2f, along});
                    b.prop("Trunk", &tree->transform(), kit.cylinder, kit.bark, {0, 1.5f, 0}, {0.35f, 1.5f, 0.35f});
                    // The crown's lower edge is between 2.3 and 2.8, below the trunk's top at 3,
                    // so no gap shows.
                    b.prop("Crown", &tree->transform(), kit.sphere, kit.leaves, {0, 4.2f, 0}, glm::vec3(uniform(2.8f, 3.8f)));
                }
                if (k % 2 == 0) {
                    for (float edge : {0.6f, o.blockSize - 0.6f}) {
                        engine::Entity* lamp = b.entity("Lamp", t, {along + 4.0f, 0.2f, edge});
                        b.prop("Pole", &lamp->transform(), kit.cylinder, kit.metal, {0, 3.0f, 0}, {0.15f, 3.0f, 0.15f});
                        b.prop("Glow", &lamp->transform(), kit.sphere, kit.lampGlow, {0, 6.1f, 0}, glm::vec3(0.5f));
                    }
                }
            }
        }
    }

    // Cars along the north-south streets, both lanes.
    for (int i = 0; i <= o.blocks; ++i) {
        const float c = static_cast<float>(i) * pitch - o.roadWidth * 0.5f;
        for (int k = 0; k < o.carsPerStreet; ++k) {
            const bool north = k % 2 == 0;
            // Even cars take the +x lane facing +z, odd ones the other lane turned round. The
            // range needs an extent of at least 10 m.
            const glm::vec3 p(c + (north ? 2.5f : -2.5f), 0.0f, uniform(5.0f, extent - 5.0f));
            engine::Entity* car = b.entity("Car", nullptr, p, glm::vec3(1.0f), north ? 0.0f : 180.0f);
            engine::Transform* t = &car->transform();
            auto* body = b.draw(b.entity("Body", t, {0, 0.75f, 0}, {1.8f, 0.7f, 4.2f}), kit.cube, kit.metal);
            // Braces evaluate left to right, which fixes the order of the three draws. The lamp
            // poles use kit.metal too, so the paint has to stay with this renderer.
            body->material()->setColor(Color{uniform(0.1f, 0.9f), uniform(0.05f, 0.6f), uniform(0.05f, 0.9f), 1});
            body->material()->smoothness = 0.7f;
            b.prop("Cabin", t, kit.cube, kit.glass, {0, 1.35f, -0.3f}, {1.6f, 0.55f, 2.2f});
            for (float sx : {-0.8f, 0.8f}) {
                for (float sz : {-1.35f, 1.35f}) {
                    engine::Entity* wheel = b.entity("Wheel", t, {sx, 0.35f, sz}, {0.7f, 0.12f, 0.7f});
                    // Tips the upright cylinder so its axis runs across the car; entity() can only
                    // set yaw. The 0.35 m radius equals the hub height, so the wheel touches y =
                    // 0.
                    wheel->transform().setLocalEulerAngles({0, 0, 90});
                    b.draw(wheel, kit.cylinder, kit.tyre);
                }
            }
            for (float sx : {-0.65f, 0.65f}) {
                // The body ends at z = -2.1, so the lamp sticks out 3 cm behind it instead of
                // being buried.
                auto* lamp = b.draw(b.entity("BrakeLight", t, {sx, 0.9f, -2.11f}, {0.35f, 0.15f, 0.04f}), kit.cube, kit.brake);
                // Half the cars are braking: their brake lights glow.
                if (k % 4 < 2) lamp->material()->setEmission({0.9f, 0.05f, 0.03f, 1});
            }
        }
    }
    return b.stats;
}

void placeStreetCamera(engine::Engine& engine, const CityOptions& o, float metres) {
    engine::Entity* eye = engine.findWithTag("MainCamera");
    if (!eye) return;
    const float pitch = o.blockSize + o.roadWidth;
    const float extent = pitch * static_cast<float>(o.blocks);
    // Integer division picks a middle street: 4 or 5 blocks both give street 2. The camera runs on
    // its centre line, between the lanes.
    const float street = pitch * static_cast<float>(o.blocks / 2) - o.roadWidth * 0.5f;
    // Jumps back to the start after 80 % of the extent, so city always remains ahead: with 288 m
    // the wrap is at 230.4, and 240 m driven gives z = 9.6.
    const float z = std::fmod(metres, extent * 0.8f);
    eye->transform().setPosition({street, 3.2f, z});
    eye->transform().setEulerAngles({8.0f, 0.0f, 0.0f});
}

}  // namespace bench
