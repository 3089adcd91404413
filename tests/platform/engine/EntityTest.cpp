// Entities and components: lifecycle calls, activation, absent references, finding.

#include <gtest/gtest.h>

#include "platform/engine/Engine.h"
#include "support/EngineFixture.h"

using engine::Entity;
using engine::Ref;

// Journal entries read frame, label, event. Create and enable happen inside addComponent, before
// the label is set, so they carry the default label; start waits for the next frame and carries
// the new one.
TEST_F(EngineFixture, AddingAComponentToAnActiveEntityCreatesAndEnablesItAtOnce) {
    Entity* e = engine().createEntity("E");
    auto* p = e->addComponent<Probe>();
    p->label = "p";
    EXPECT_EQ(journal(), (std::vector<std::string>{"0:probe:create", "0:probe:enable"}));
    frames(1);
    EXPECT_EQ(journal().back(), "1:p:start");
}

// Under an inactive parent addComponent returns a usable component, but its create call is held
// back. The label is therefore already in place when the first activation brings create and
// enable.
TEST_F(EngineFixture, AnInactiveEntityCreatesItsComponentsOnFirstActivation) {
    Entity* parent = engine().createEntity("Parent");
    parent->setActive(false);
    Entity* child = engine().createEntity("Child", &parent->transform());
    child->addComponent<Probe>()->label = "c";
    EXPECT_TRUE(journal().empty());
    // The child's own flag was not touched; it reads inactive because its parent is.
    EXPECT_FALSE(child->activeInHierarchy());
    parent->setActive(true);
    EXPECT_EQ(journal(), (std::vector<std::string>{"0:c:create", "0:c:enable"}));
    // Deactivating before any frame has run leaves the start pending. It comes in frame 2, the
    // first frame that finds the entity active.
    parent->setActive(false);
    EXPECT_EQ(journal().back(), "0:c:disable");
    frames(1);
    EXPECT_TRUE(journalWith("start").empty());  // never started while inactive
    parent->setActive(true);
    frames(1);
    EXPECT_EQ(journal().back(), "2:c:start");
}

TEST_F(EngineFixture, DisabledComponentsGetNoPerFrameCalls) {
    // The flag is static, so it applies to Probe as a whole and not to one instance.
    Probe::recordPerFrame = true;
    auto* p = engine().createEntity("E")->addComponent<Probe>();
    frames(1);
    p->setEnabled(false);
    frames(1);
    EXPECT_TRUE(journalWith("2:probe:frame").empty());
    p->setEnabled(true);
    frames(1);
    // Enabling between frames is enough for the very next frame to call the component.
    EXPECT_EQ(journalWith("3:probe:frame").size(), 1u);
    EXPECT_EQ(journalWith("start").size(), 1u);  // started once only
}

// The name becomes part of the test's name, so it may hold only characters that gtest accepts
// there. The flag picks immediate or end-of-frame destruction.
struct DestroyCase {
    const char* name;
    bool now;
};

class DestroyTest : public EngineFixture, public ::testing::WithParamInterface<DestroyCase> {};

// Both kinds must end in the same state and differ only in when they get there.
TEST_P(DestroyTest, ReferencesReadAbsentAfterDestruction) {
    Entity* e = engine().createEntity("Doomed");
    Entity* child = engine().createEntity("Child", &e->transform());
    auto* probe = child->addComponent<Probe>();
    // The references are taken while everything is alive. After destruction the raw pointers must
    // not be followed; the checks read the references instead.
    Ref<Entity> ref = e;
    Ref<Entity> childRef = child;
    Ref<Probe> probeRef = probe;
    Ref<engine::Transform> transformRef = &e->transform();
    if (GetParam().now) {
        engine().destroyNow(e);
        EXPECT_FALSE(ref);
        EXPECT_FALSE(probeRef);
    } else {
        engine().destroy(e);
        EXPECT_TRUE(ref);  // present until the end of the frame
        EXPECT_TRUE(probeRef);
        // The end of this frame carries out the destruction, so its journal entry bears frame 1,
        // against frame 0 for the immediate kind.
        frames(1);
    }
    EXPECT_FALSE(ref);
    EXPECT_FALSE(childRef);
    EXPECT_FALSE(probeRef);
    EXPECT_FALSE(transformRef);
    EXPECT_TRUE(ref == nullptr);
    // The probe sits on the child although the parent was destroyed, so this single entry shows
    // that destruction goes down the hierarchy and reaches the component once.
    EXPECT_EQ(journalWith("destroy"), std::vector<std::string>{(GetParam().now ? "0" : "1") + std::string(":probe:destroy")});
    EXPECT_EQ(engine().find("Doomed"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(BothKinds, DestroyTest, ::testing::Values(DestroyCase{"EndOfFrame", false}, DestroyCase{"Now", true}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(EngineFixture, DestroyingAComponentLeavesItsEntity) {
    Entity* e = engine().createEntity("E");
    auto* p = e->addComponent<Probe>();
    engine().destroy(p);
    // Destruction of a component also waits for the end of the frame, so the lookup below comes
    // after it.
    frames(1);
    EXPECT_EQ(e->getComponent<Probe>(), nullptr);
    EXPECT_TRUE(Ref<Entity>(e));
    EXPECT_EQ(journalWith("destroy"), std::vector<std::string>{"1:probe:destroy"});
}

TEST_F(EngineFixture, FindsSeeActiveEntitiesOnly) {
    Entity* a = engine().createEntity("A");
    a->setTag("Player");
    a->addComponent<Probe>();
    Entity* b = engine().createEntity("B");
    b->setTag("Player");
    b->addComponent<Probe>();
    b->setActive(false);
    Entity* child = engine().createEntity("Child", &a->transform());
    // B has the same tag and a probe of its own, but is inactive, so the searches by tag, by
    // component and by name all pass it over.
    EXPECT_EQ(engine().findWithTag("Player"), a);
    EXPECT_EQ(engine().findAllWithTag("Player").size(), 1u);
    EXPECT_EQ(engine().findComponents<Probe>().size(), 1u);
    EXPECT_EQ(engine().find("B"), nullptr);
    // A slash leads from parent to child. The bare name finds the same child, so a search by name
    // is not limited to entities at the top.
    EXPECT_EQ(engine().find("A/Child"), child);
    EXPECT_EQ(engine().find("Child"), child);
    // An undefined tag is refused with false and a logged message.
    EXPECT_FALSE(a->setTag("NoSuchTag"));
    EXPECT_TRUE(log().contains("Tag: NoSuchTag is not defined."));
}

TEST_F(EngineFixture, ComponentLookupsOnEntities) {
    Entity* root = engine().createEntity("Root");
    Entity* mid = engine().createEntity("Mid", &root->transform());
    Entity* leaf = engine().createEntity("Leaf", &mid->transform());
    auto* p = leaf->addComponent<Probe>();
    EXPECT_EQ(root->getComponentInChildren<Probe>(), p);
    // The search upward begins at the entity itself, so the leaf gets its own transform and not
    // Mid's.
    EXPECT_EQ(leaf->getComponentInParent<engine::Transform>(), &leaf->transform());
    // The search downward also includes its starting entity: Root, Mid and Leaf make three.
    EXPECT_EQ(root->getComponentsInChildren<engine::Transform>().size(), 3u);
    // Leaf stays active itself, but an inactive Mid hides all below it unless the search is told
    // to include inactive entities.
    mid->setActive(false);
    EXPECT_EQ(root->getComponentInChildren<Probe>(), nullptr);
    EXPECT_EQ(root->getComponentInChildren<Probe>(true), p);
}

// No frame is run here: pause and resume reach both the component and the hook within the calls
// themselves, and the hook runs once for each.
TEST_F(EngineFixture, ApplicationPauseReachesLiveComponents) {
    engine().createEntity("E")->addComponent<Probe>();
    int hookCalls = 0;
    engine().addPauseHook([&](bool) { ++hookCalls; });
    engine().setApplicationPaused(true);
    engine().setApplicationPaused(false);
    EXPECT_EQ(journalWith("pause").size(), 1u);
    EXPECT_EQ(journalWith("resume").size(), 1u);
    EXPECT_EQ(hookCalls, 2);
}

TEST_F(EngineFixture, ShutdownDisablesAndDestroysEverything) {
    engine().createEntity("E")->addComponent<Probe>();
    frames(1);
    // No frame follows, so the disable and destroy calls must be made before shutdown returns.
    engine().shutdown();
    EXPECT_EQ(journalWith("disable").size(), 1u);
    EXPECT_EQ(journalWith("destroy").size(), 1u);
}
