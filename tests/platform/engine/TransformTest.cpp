// Placement: Euler conventions, world and local placement, parenting, watching for changes.

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <glm/gtc/epsilon.hpp>

#include "platform/engine/Engine.h"
#include "support/EngineFixture.h"

using engine::eulerFromQuat;
using engine::quatFromEuler;

namespace {
::testing::AssertionResult near(const glm::vec3& a, const glm::vec3& b, float eps = 1e-4f) {
    // The tolerance is absolute and applies to each component on its own, so a far larger
    // coordinate needs a larger eps. A failure prints both vectors.
    if (glm::all(glm::epsilonEqual(a, b, eps))) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", " << b.y
                                         << ", " << b.z << ")";
}
}  // namespace

// The last check settles the order. With {0, 90, 90} the right axis first rolls from +X to +Y, and
// the yaw about Y then leaves it there. Yawing first would take it to -Z, where the roll about Z
// could not move it.
TEST(EulerAngles, AxesAreLeftHandedWithZFirstThenXThenY) {
    const glm::vec3 forward(0, 0, 1);
    EXPECT_TRUE(near(quatFromEuler({0, 90, 0}) * forward, {1, 0, 0}));   // yaw right
    EXPECT_TRUE(near(quatFromEuler({90, 0, 0}) * forward, {0, -1, 0}));  // pitch down
    EXPECT_TRUE(near(quatFromEuler({0, 0, 90}) * glm::vec3(1, 0, 0), {0, 1, 0}));
    // z is applied first: roll then yaw moves the right axis differently from yaw then roll.
    EXPECT_TRUE(near(quatFromEuler({0, 90, 90}) * glm::vec3(1, 0, 0), {0, 1, 0}));
}

TEST(EulerAngles, RoundTrip) {
    // 350 lies outside the range of -180 to 180, and 89 is close to the pitch of 90 at which yaw
    // and roll turn about the same axis.
    const glm::vec3 cases[] = {{0, 0, 0}, {10, 20, 30}, {350, 45, 5}, {30, 270, 180}, {89, 10, 0}, {0, 180, 0}};
    for (const auto& e : cases) {
        const glm::quat q = quatFromEuler(e);
        const glm::quat back = quatFromEuler(eulerFromQuat(q));
        // Different angle triples can describe one rotation, so the rotations are compared and not
        // the angles. The absolute value is needed because q and -q are the same rotation.
        EXPECT_NEAR(std::abs(glm::dot(q, back)), 1.0f, 1e-4f) << e.x << " " << e.y << " " << e.z;
    }
    EXPECT_TRUE(near(eulerFromQuat(quatFromEuler({10, 20, 30})), {10, 20, 30}, 1e-3f));
}

TEST_F(EngineFixture, WorldAndLocalPlacementUnderAParent) {
    auto& parent = engine().createEntity("P")->transform();
    parent.setLocalPosition({10, 0, 0});
    parent.setLocalEulerAngles({0, 90, 0});
    parent.setLocalScale({2, 2, 2});
    auto& child = engine().createEntity("C", &parent)->transform();
    child.setLocalPosition({0, 0, 1});
    // Scale comes first, then rotation, then the offset: (0, 0, 1) doubles to (0, 0, 2), the yaw
    // turns it to (2, 0, 0), and the parent's place makes it (12, 0, 0).
    EXPECT_TRUE(near(child.position(), {12, 0, 0}));
    EXPECT_TRUE(near(child.forward(), {1, 0, 0}));
    child.setPosition({10, 4, 0});
    // The way back: (10, 4, 0) less the parent's (10, 0, 0) is (0, 4, 0), the yaw leaves the Y
    // axis alone, and halving for the scale gives (0, 2, 0).
    EXPECT_TRUE(near(child.localPosition(), {0, 2, 0}));
    EXPECT_TRUE(near(parent.inverseTransformPoint(child.position()), child.localPosition()));
}

TEST_F(EngineFixture, ReparentingKeepsOrResetsWorldPlacement) {
    auto& a = engine().createEntity("A")->transform();
    a.setPosition({5, 0, 0});
    auto& b = engine().createEntity("B")->transform();
    b.setPosition({1, 1, 1});
    // With true the world place is kept and the local one recomputed: 1 - 5 gives -4 on x.
    b.setParent(&a, true);
    EXPECT_TRUE(near(b.position(), {1, 1, 1}));
    EXPECT_TRUE(near(b.localPosition(), {-4, 1, 1}));
    // Detaching with true puts (1, 1, 1) back as the local position. The next call passes false,
    // which keeps those local numbers, so the world x becomes 5 + 1 = 6.
    b.setParent(nullptr, true);
    b.setParent(&a, false);
    EXPECT_TRUE(near(b.localPosition(), {1, 1, 1}));
    EXPECT_TRUE(near(b.position(), {6, 1, 1}));
    // B already hangs under A, so the call must report false and leave A a root.
    EXPECT_FALSE(a.setParent(&b));  // no cycles
    EXPECT_EQ(a.parent(), nullptr);
}

TEST_F(EngineFixture, ChildrenFollowTheirParentIntoItsScene) {
    auto& kept = engine().createEntity("Kept")->transform();
    engine().keepAcrossLoads(kept.entity());
    auto& loose = engine().createEntity("Loose")->transform();
    loose.setParent(&kept);
    // Loose was never marked itself; it counts as kept because its new parent is.
    EXPECT_TRUE(loose.entity().isKeptAcrossLoads());
}

namespace {
std::vector<std::string> namesOf(const std::vector<engine::Transform*>& changed) {
    std::vector<std::string> names;
    for (const engine::Transform* t : changed) names.push_back(t->entity().name());
    // Sorting makes the order of the engine's list irrelevant, while duplicates stay, so a
    // transform listed twice would still fail the comparison.
    std::sort(names.begin(), names.end());
    return names;
}
}  // namespace

TEST_F(EngineFixture, WatchedTransformsAreListedOnceForEveryKindOfChange) {
    // Block ─┬─ Sign (watched) ── Plate (watched)
    //        └─ Bench
    // Other    (another root)
    engine::Engine& e = engine();
    auto& block = e.createEntity("Block")->transform();
    auto& sign = e.createEntity("Sign", &block)->transform();
    auto& plate = e.createEntity("Plate", &sign)->transform();
    auto& bench = e.createEntity("Bench", &block)->transform();
    auto& other = e.createEntity("Other")->transform();
    // Only these two are watched. The take that follows discards whatever the setup recorded, so
    // the first case starts from an empty list.
    sign.watch();
    plate.watch();
    (void)e.takeWatchedChanges();

    using Names = std::vector<std::string>;
    // The cases run in order on one tree and build on each other: the second layer change relies
    // on the first, and after the move to another parent Sign and Plate hang under Other. The last
    // case destroys Plate, so nothing after it may use that reference.
    const struct {
        const char* what;
        std::function<void()> change;
        Names listed;
    } cases[] = {
        {"its own move", [&] { plate.setLocalPosition({1, 0, 0}); }, Names{"Plate"}},
        {"an ancestor's turn", [&] { block.setLocalEulerAngles({0, 30, 0}); }, Names{"Plate", "Sign"}},
        {"a parent's scale", [&] { sign.setLocalScale({2, 2, 2}); }, Names{"Plate", "Sign"}},
        {"its entity's layer", [&] { plate.entity().setLayer(9); }, Names{"Plate"}},
        {"the same layer again", [&] { plate.entity().setLayer(9); }, Names{}},
        {"a sibling's move", [&] { bench.setLocalPosition({0, 0, 3}); }, Names{}},
        {"two changes", [&] { sign.setLocalPosition({1, 0, 0}); sign.setLocalPosition({2, 0, 0}); }, Names{"Plate", "Sign"}},
        {"a move to another parent", [&] { sign.setParent(&other); }, Names{"Plate", "Sign"}},
        {"the old parent's move", [&] { block.setLocalPosition({0, 5, 0}); }, Names{}},
        {"the new parent's move", [&] { other.setLocalPosition({0, 5, 0}); }, Names{"Plate", "Sign"}},
        {"a move after unwatching", [&] { sign.unwatch(); other.setLocalPosition({0, 6, 0}); }, Names{"Plate"}},
        {"a move of a destroyed one", [&] { plate.setLocalPosition({3, 0, 0}); e.destroyNow(&plate.entity()); }, Names{}},
    };
    for (const auto& c : cases) {
        // Taking the changes also empties the list, so each case sees only what its own change
        // caused.
        c.change();
        EXPECT_EQ(namesOf(e.takeWatchedChanges()), c.listed) << c.what;
    }
    // Counts are kept: the entity left holds no watch, so its old tree hears nothing more.
    other.setLocalPosition({0, 7, 0});
    // Sign still hangs under Other but is unwatched, and the watched Plate is gone, so this move
    // has nobody to report.
    EXPECT_TRUE(e.takeWatchedChanges().empty());
}
