/*
 * Checks the damage model by itself, without a physics world: impacts are given as a point and an
 * impulse, and the tests read back the damage total and the offset of each mesh vertex. Impacts
 * add to both, and a repair started by the switch brings both back to zero as step() is called.
 * The settings supply the expected numbers, so most checks follow a change of tuning.
 */
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "platform/vehicle/model/VehicleDamage.h"

namespace vehicle {
namespace {

/// A strip of vertices along the car's front bumper, z = 2, x from -0.8 to 0.8.
std::vector<glm::vec3> bumper() {
    std::vector<glm::vec3> v;
    // Gives 17 vertices 0.1 apart: index 8 lies at x = 0, index 11 at 0.3 and index 0 at -0.8.
    for (int i = 0; i <= 16; ++i) v.emplace_back(-0.8f + 0.1f * static_cast<float>(i), 0.0f, 2.0f);
    return v;
}

TEST(VehicleDamage, KnocksBelowTheThresholdLeaveNoMark) {
    VehicleDamage damage({}, bumper());
    damage.addImpact({0, 0, 2}, {0, 0, -(damage.settings().impulseThreshold - 1.0f)});
    EXPECT_FLOAT_EQ(damage.damage(), 0.0f);
    for (const auto& o : damage.offsets()) EXPECT_EQ(o, glm::vec3(0.0f));
}

TEST(VehicleDamage, ImpactsDentNearThePointAndAddUpToAWreck) {
    DamageSettings s;
    VehicleDamage damage(s, bumper());
    const float excess = 10000.0f;
    damage.addImpact({0, 0, 2}, {0, 0, -(s.impulseThreshold + excess)});
    // Only the part of the impulse above the threshold counts towards the total.
    EXPECT_NEAR(damage.damage(), excess / s.impulseToWreck, 1e-6f);
    const auto& o = damage.offsets();
    EXPECT_NEAR(o[8].z, -excess * s.dentPerImpulse, 1e-6f);  // pushed in along the impulse
    EXPECT_GT(std::abs(o[8].z), std::abs(o[11].z));          // less with distance
    EXPECT_EQ(o[0], glm::vec3(0.0f));                        // outside the dent radius
    // With the first hit this makes 21, enough to run into both limits: a total of 1 and maxDent
    // for each offset.
    for (int i = 0; i < 20; ++i) damage.addImpact({0, 0, 2}, {0, 0, -(s.impulseThreshold + excess)});
    EXPECT_FLOAT_EQ(damage.damage(), 1.0f);
    for (const auto& v : damage.offsets()) EXPECT_LE(glm::length(v), s.maxDent + 1e-6f);
}

TEST(VehicleDamage, RepairSwitchRestoresOverTheRepairTimeAndClears) {
    DamageSettings s;
    s.repairTime = 0.5f;
    VehicleDamage damage(s, bumper());
    damage.addImpact({0, 0, 2}, {0, 0, -20000.0f});
    const float dented = damage.damage();
    damage.setRepairSwitch(true);
    // Half of the 0.5 s repair time, so half the damage remains; the switch has already cleared
    // itself while the repair goes on.
    damage.step(0.25f);
    EXPECT_FALSE(damage.repairSwitch());
    EXPECT_TRUE(damage.repairing());
    EXPECT_NEAR(damage.damage(), dented * 0.5f, 1e-5f);
    damage.step(0.25f);
    EXPECT_FALSE(damage.repairing());
    EXPECT_FLOAT_EQ(damage.damage(), 0.0f);
    for (const auto& o : damage.offsets()) EXPECT_EQ(o, glm::vec3(0.0f));
}

TEST(VehicleDamage, RepairTimeZeroRepairsOnTheNextStep) {
    DamageSettings s;
    s.repairTime = 0.0f;
    VehicleDamage damage(s);  // no mesh: the total alone
    damage.addImpact({0, 0, 0}, {30000.0f, 0, 0});
    ASSERT_GT(damage.damage(), 0.0f);
    damage.step(0.02f);
    EXPECT_GT(damage.damage(), 0.0f);  // no repair without the switch
    damage.setRepairSwitch(true);
    damage.step(0.02f);
    EXPECT_FLOAT_EQ(damage.damage(), 0.0f);
    EXPECT_FALSE(damage.repairSwitch());
}

}  // namespace
}  // namespace vehicle
