// The generated crashable props (tools/world, worldgen/crashables.py) as the game loads them: each
// prop's wiring, where it stands (off the roads and the traffic's lanes and junction curves, clear
// of the start points), how many there are,
// and meshes that look like what they are.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Game.h"
#include "LoadedWorld.h"
#include "modes/Crashable.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Material.h"
#include "platform/engine/Mesh.h"
#include "platform/engine/MeshRenderer.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidBody.h"
#include "platform/services/LocalNotificationService.h"
#include "platform/traffic/LaneGraph.h"
#include "scenario/MultigameResources.h"

namespace {

class PropsContentTest : public LoadedWorldTest {
protected:
    void SetUp() override { loadWorld({"World", "City_A", "City_B", "Forest"}); }
    /// The prop's kind: its name up to the underscore ("Cone_012").
    static std::string kindOf(const Crashable& prop) {
        const std::string& name = prop.entity().name();
        return name.substr(0, name.find('_'));
    }
    /// One prop of each kind.
    std::map<std::string, Crashable*> oneOfEach() {
        std::map<std::string, Crashable*> out;
        for (Crashable* prop : engine().findComponents<Crashable>()) out.emplace(kindOf(*prop), prop);
        return out;
    }
};

/// The points a car is put down at: the variant table's rows and the zones' spawn points.
std::vector<glm::vec3> startPoints(engine::Engine& e) {
    std::vector<glm::vec3> out;
    MultigameResources::InitializeArray();
    for (const auto& row : *MultigameResources::gamesArray) out.push_back(row.spawnPosition);
    for (const char* tag : {"SpawnPoint", "CheckpointSpawnPoint"}) {
        for (engine::Entity* point : e.findAllWithTag(tag)) out.push_back(point->transform().position());
    }
    return out;
}

TEST_F(PropsContentTest, EveryPropIsWiredAsACrashableAtRestOffTheRoadsAndClearOfTheStartPoints) {
    for (const auto& entry : capture_->entries()) {
        EXPECT_LT(entry.level, engine::LogLevel::Warning) << entry.text;
    }
    const int resting = *engine().project().layerIndex("Crashable Off");
    const std::vector<glm::vec3> starts = startPoints(engine());
    ASSERT_GE(starts.size(), 16u);
    auto& world = physics::attach(engine());
    ASSERT_TRUE(world.raycast(starts.front() + glm::vec3(0.0f, 1.0f, 0.0f), {0.0f, -1.0f, 0.0f}, 2.5f, layerBit("Road")))
        << "the road check below sees the roads";
    // The traffic's lanes, junction curves included: a traffic car reaches 0.9 m either side.
    const traffic::LaneGraph* lanes = traffic::LaneGraph::find(engine());
    ASSERT_NE(lanes, nullptr);
    ASSERT_GT(lanes->lanes().size(), 100u);
    traffic::LaneGraph::NearestOptions near;
    near.includeConnectors = true;
    near.maxDistance = 1.1f;
    std::map<std::string, int> perZone;
    std::set<std::string> kinds;
    int notRespawnable = 0, flat = 0;
    for (Crashable* prop : engine().findComponents<Crashable>()) {
        engine::Entity& e = prop->entity();
        SCOPED_TRACE(e.scene().name() + "/" + e.name());
        ++perZone[e.scene().name()];
        kinds.insert(kindOf(*prop));
        notRespawnable += prop->respawnable ? 0 : 1;
        flat += prop->isPlane ? 1 : 0;
        EXPECT_EQ(e.layer(), resting);
        EXPECT_FALSE(prop->crashableReady);
        EXPECT_NE(prop->crashSound, nullptr) << "a crash sound";
        EXPECT_GT(prop->mass, 1.0f);
        // The collider is the trigger, on the prop itself; no physics until a car comes.
        const auto* trigger = dynamic_cast<const physics::BoxCollider*>(prop->trigger.get());
        ASSERT_NE(trigger, nullptr) << "a trigger box";
        EXPECT_EQ(&trigger->entity(), &e);
        EXPECT_TRUE(trigger->isTrigger);
        EXPECT_TRUE(trigger->isActiveAndEnabled());
        EXPECT_EQ(e.getComponents<physics::Collider>().size(), 1u);
        EXPECT_EQ(e.getComponent<physics::RigidBody>(), nullptr);
        // The mesh drawn is the shape that will collide, with a material for each submesh.
        const auto* renderer = e.getComponent<engine::MeshRenderer>();
        ASSERT_NE(renderer, nullptr);
        ASSERT_NE(renderer->sharedMesh(), nullptr);
        EXPECT_EQ(prop->mainMesh, renderer->sharedMesh());
        EXPECT_GE(prop->mainMesh->vertexCount(), 4u);
        EXPECT_EQ(renderer->sharedMaterials().size(), prop->mainMesh->submeshes().size());
        // The trigger reaches past the prop on every side, so a car arms it before it touches it.
        const engine::Bounds& b = prop->mainMesh->bounds();
        for (int axis : {0, 2}) {
            EXPECT_GE(trigger->size[axis] / 2 - std::abs(trigger->center[axis] - b.center[axis]), b.extents[axis] + 0.5f) << axis;
        }
        // Off the roads: no road under the corners of its footprint or its middle.
        for (float sx : {-1.0f, 0.0f, 1.0f}) {
            for (float sz : {-1.0f, 0.0f, 1.0f}) {
                if (sx * sz == 0.0f && sx + sz != 0.0f) continue;
                const glm::vec3 local = b.center + glm::vec3(sx * b.extents.x, 0.0f, sz * b.extents.z);
                const glm::vec3 p = e.transform().position() + e.transform().rotation() * glm::vec3(local.x, 0.0f, local.z);
                EXPECT_FALSE(world.raycast(p + glm::vec3(0.0f, 1.0f, 0.0f), {0.0f, -1.0f, 0.0f}, 1.5f, layerBit("Road")))
                    << "on a road at (" << p.x << ", " << p.z << ")";
                const auto lane = lanes->nearest(p, near);
                EXPECT_FALSE(lane.has_value()) << "in the way of the traffic at (" << p.x << ", " << p.z << "): "
                                               << (lane ? lanes->lane(lane->lane).key : std::string()) << " "
                                               << (lane ? lane->offset : 0.0f) << " m";
            }
        }
        for (const glm::vec3& s : starts) {
            EXPECT_GE(glm::distance(glm::vec2(s.x, s.z), glm::vec2(e.transform().position().x, e.transform().position().z)), 6.0f)
                << "by the start point (" << s.x << ", " << s.z << ")";
        }
    }
    for (const char* zone : {"City_A", "City_B", "Forest"}) EXPECT_GE(perZone[zone], 60) << zone;
    int total = 0;
    for (const auto& [zone, n] : perZone) total += n;
    EXPECT_GE(total, 300);
    EXPECT_EQ(kinds, (std::set<std::string>{"Barrier", "Bench", "Bin", "Cone", "LampPost", "Sign"}));
    EXPECT_GT(notRespawnable, 0) << "benches break";
    EXPECT_GT(flat, 0) << "signs collide as boxes";
}

/// The box of one submesh's vertices.
engine::Bounds submeshBounds(const engine::Mesh& mesh, std::size_t index) {
    const engine::SubMesh& sub = mesh.submeshes().at(index);
    glm::vec3 lo(1e9f), hi(-1e9f);
    for (std::uint32_t i = sub.indexStart; i < sub.indexStart + sub.indexCount; ++i) {
        const glm::vec3& p = mesh.positions()[mesh.indices()[i]];
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    return {(lo + hi) * 0.5f, (hi - lo) * 0.5f};
}

TEST_F(PropsContentTest, PropMeshesLookLikeWhatTheyAre) {
    auto props = oneOfEach();
    ASSERT_EQ(props.size(), 6u);
    auto colour = [](Crashable* prop, std::size_t material) {
        return prop->getComponent<engine::MeshRenderer>()->sharedMaterials().at(material)->color();
    };
    {
        // A cone: 0.75 m, orange, with a white band round its middle, on a square black foot.
        Crashable* cone = props["Cone"];
        const engine::Mesh& mesh = *cone->mainMesh;
        EXPECT_NEAR(mesh.bounds().size().y, 0.75f, 0.03f);
        const engine::Color orange = colour(cone, 0), band = colour(cone, 1), foot = colour(cone, 2);
        EXPECT_GT(orange.r, 0.8f);
        EXPECT_LT(orange.g, 0.5f);
        EXPECT_LT(orange.b, 0.3f);
        EXPECT_GT(std::min({band.r, band.g, band.b}), 0.9f) << "the band is white";
        EXPECT_LT(std::max({foot.r, foot.g, foot.b}), 0.2f);
        const engine::Bounds b = submeshBounds(mesh, 1);
        EXPECT_GT(b.min().y, 0.25f);
        EXPECT_LT(b.max().y, 0.55f);
        EXPECT_NEAR(submeshBounds(mesh, 2).size().x, 0.42f, 0.01f);
    }
    {
        // A bin: a drum with a lid on top, wider than it.
        Crashable* bin = props["Bin"];
        const engine::Bounds body = submeshBounds(*bin->mainMesh, 0), lid = submeshBounds(*bin->mainMesh, 1);
        EXPECT_NEAR(body.max().y, 0.84f, 0.02f);
        EXPECT_GT(lid.max().y, body.max().y + 0.1f);
        EXPECT_GT(lid.extents.x, body.extents.x);
    }
    {
        // A sign: a red-rimmed plate high on a post, thin; a barrier: red and white, wide and low.
        const engine::Mesh& sign = *props["Sign"]->mainMesh;
        EXPECT_GT(sign.bounds().max().y, 2.3f);
        EXPECT_LT(sign.bounds().size().z, 0.25f);
        EXPECT_GT(colour(props["Sign"], 1).r, 0.7f);
        const engine::Mesh& barrier = *props["Barrier"]->mainMesh;
        EXPECT_NEAR(barrier.bounds().size().x, 1.6f, 0.05f);
        EXPECT_LT(barrier.bounds().max().y, 1.1f);
        EXPECT_GT(colour(props["Barrier"], 0).r, 0.7f);
        EXPECT_GT(colour(props["Barrier"], 1).g, 0.9f);
    }
    {
        // A bench 1.8 m long with a back; a lamp post over 4 m with a glowing lantern.
        EXPECT_NEAR(props["Bench"]->mainMesh->bounds().size().x, 1.8f, 0.1f);
        EXPECT_GT(props["Bench"]->mainMesh->bounds().max().y, 0.9f);
        EXPECT_GT(props["LampPost"]->mainMesh->bounds().max().y, 4.0f);
        EXPECT_GT(props["LampPost"]->getComponent<engine::MeshRenderer>()->sharedMaterials().at(1)->emission().r, 0.5f);
    }
}

}  // namespace
