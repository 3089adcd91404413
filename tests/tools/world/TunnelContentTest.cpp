// The forest tunnel as shipped: one reverb volume covering its inside on the layer only the
// player car reaches, the game scene's reverb filter there for it to switch, nothing inside that
// must not be (start points, zone volumes, props), the traffic's lanes clear of its walls and
// ceiling; and the hanging signs, markers and beacons at its portals.

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Game.h"
#include "LoadedWorld.h"
#include "menus/GameMenuReferences.h"
#include "modes/Crashable.h"
#include "modes/WorldBehaviours.h"
#include "platform/engine/AudioReverbFilter.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Physics.h"
#include "platform/services/LocalNotificationService.h"
#include "platform/traffic/LaneGraph.h"
#include "scenario/MultigameResources.h"

namespace {

class TunnelContentTest : public LoadedWorldTest {
protected:
    void SetUp() override { loadWorld({"World", "City_A", "City_B", "Forest", "Park_A", "Checkpoints"}); }
};

/// A turned trigger box in world space: a point's coordinates in its frame, and whether it holds one.
struct Volume {
    glm::vec3 centre;
    glm::quat rotation;
    glm::vec3 half;
    glm::vec3 local(const glm::vec3& p) const { return glm::inverse(rotation) * (p - centre); }
    bool holds(const glm::vec3& p, float grow = 0.0f) const {
        const glm::vec3 l = local(p);
        return std::abs(l.x) <= half.x + grow && std::abs(l.y) <= half.y + grow && std::abs(l.z) <= half.z + grow;
    }
};

Volume volumeOf(const engine::Entity& e) {
    const auto* box = e.getComponent<physics::BoxCollider>();
    const auto& t = e.transform();
    return {t.position() + t.rotation() * box->center, t.rotation(), box->size * 0.5f};
}

TEST_F(TunnelContentTest, OneReverbVolumeCoversTheTunnelOnTheZoneTriggerLayerWithNothingInsideThatMustNotBe) {
    const auto reverbs = engine().findComponents<TunnelReverb>();
    ASSERT_EQ(reverbs.size(), 1u) << "one volume per tunnel: the reverb does not count entries";
    engine::Entity& zone = reverbs.front()->entity();
    EXPECT_EQ(zone.scene().name(), "Forest");
    // Only the player car reaches this layer: traffic driving through leaves the reverb alone.
    EXPECT_EQ(zone.layer(), *engine().project().layerIndex("ZoneTrigger"));
    auto* box = zone.getComponent<physics::BoxCollider>();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isTrigger);
    const Volume v = volumeOf(zone);
    EXPECT_GT(v.half.z * 2.0f, 40.0f) << "a tunnel, not an arch";
    EXPECT_GT(v.half.y * 2.0f, 4.5f);

    auto& world = physics::attach(engine());
    // Walls either side, a ceiling over it and the road under it, along the box's axis.
    int roofed = 0, walled = 0, road = 0;
    const glm::vec3 along = v.rotation * glm::vec3(0, 0, 1), across = v.rotation * glm::vec3(1, 0, 0);
    const std::uint32_t solid = ~(layerBit("ZoneTrigger") | layerBit("PlayerCar") | layerBit("TrafficCar"));
    for (float s = -0.8f; s <= 0.8f; s += 0.1f) {
        const glm::vec3 p = v.centre + along * (s * v.half.z);
        auto down = world.raycast(p + glm::vec3(0, 4, 0), {0, -1, 0}, 12.0f, layerBit("Road"));
        if (!down) continue;
        ++road;
        const glm::vec3 onRoad = down->point + glm::vec3(0, 1.5f, 0);
        if (world.raycast(onRoad, {0, 1, 0}, 6.0f)) ++roofed;
        if (world.raycast(onRoad, across, 8.0f, solid) && world.raycast(onRoad, -across, 8.0f, solid)) ++walled;
    }
    EXPECT_GE(road, 15);
    EXPECT_EQ(roofed, road) << "the roof covers the whole length of the volume";
    EXPECT_EQ(walled, road) << "walls on both sides";

    // Nothing in it but itself: no zone volume, checkpoint gate or prop trigger.
    for (auto* c : world.overlapBox(v.centre, v.half + glm::vec3(2.0f), v.rotation, physics::kAllLayers,
                                    physics::QueryTriggers::Collide)) {
        if (&c->entity() == &zone) continue;
        EXPECT_FALSE(c->isTrigger) << c->entity().name() << " has a trigger in the tunnel";
    }
    // No start point in it: a game starting there would begin with the reverb on and never see it go off.
    MultigameResources::InitializeArray();
    std::vector<glm::vec3> starts;
    for (const auto& row : *MultigameResources::gamesArray) starts.push_back(row.spawnPosition);
    for (const char* tag : {"SpawnPoint", "CheckpointSpawnPoint"}) {
        for (engine::Entity* point : engine().findAllWithTag(tag)) starts.push_back(point->transform().position());
    }
    ASSERT_GE(starts.size(), 16u);
    for (const glm::vec3& p : starts) EXPECT_FALSE(v.holds(p, 10.0f)) << p.x << ", " << p.z;

    // The traffic's lanes through it run clear of its walls and ceiling: a box a car's size round
    // each lane point inside touches nothing solid.
    const traffic::LaneGraph* lanes = traffic::LaneGraph::find(engine());
    ASSERT_NE(lanes, nullptr);
    int inside = 0, lanesThrough = 0;
    for (const auto& lane : lanes->lanes()) {
        bool through = false;
        for (const glm::vec3& p : lane.points) {
            if (!v.holds(p)) continue;
            ++inside;
            through = true;
            const auto hits = world.overlapBox(p + glm::vec3(0, 1.6f, 0), {1.2f, 1.3f, 1.2f}, v.rotation,
                                               solid & ~layerBit("Road") & ~layerBit("Terrain"));
            EXPECT_TRUE(hits.empty()) << lane.key << " at (" << p.x << ", " << p.z << ") meets "
                                      << (hits.empty() ? std::string() : hits.front()->entity().name());
        }
        lanesThrough += through ? 1 : 0;
    }
    EXPECT_GE(lanesThrough, 2) << "both directions of the road run through the tunnel";
    EXPECT_GE(inside, 10);
    EXPECT_TRUE(capture_->entries().empty() || capture_->entries().back().level < engine::LogLevel::Error);
}

TEST_F(TunnelContentTest, TheGameScenesReverbFilterIsThereForTheTunnelAndStartsOff) {
    ASSERT_TRUE(engine().scenes().loadScene("Game", engine::LoadMode::Additive));
    for (int i = 0; i < 2; ++i) engine().frame(1.0 / 60.0);
    const auto references = engine().findComponents<GameMenuReferences>();
    ASSERT_EQ(references.size(), 1u);
    engine::AudioReverbFilter* filter = references.front()->reverbFilter.get();
    ASSERT_NE(filter, nullptr) << "GameMenuReferences.reverbFilter is not set";
    EXPECT_FALSE(filter->enabled()) << "the reverb is off until the car enters a tunnel";
}

TEST_F(TunnelContentTest, ThePortalsHaveHangingSignsMarkersAndBeaconsAndTheWorldHasAFewOfEach) {
    const auto hanging = engine().findComponents<LimitRotation>();
    ASSERT_GE(hanging.size(), 2u);
    for (LimitRotation* sign : hanging) {
        SCOPED_TRACE(sign->entity().name());
        ASSERT_NE(sign->transform().parent(), nullptr) << "it turns with its parent's heading";
        // After a frame it points straight down.
        EXPECT_NEAR((sign->transform().rotation() * glm::vec3(0, 0, 1)).y, -1.0f, 1e-4f);
    }
    EXPECT_GE(engine().findComponents<Billboard>().size(), 3u);
    EXPECT_GE(engine().findComponents<Rotate>().size(), 3u);
}

}  // namespace
