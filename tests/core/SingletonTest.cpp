// The manager accessor, the self-registering singletons, companions and objects kept across loads.

#include <gtest/gtest.h>

#include "core/Companion.h"
#include "core/DontDestroyOnLoad.h"
#include "core/MonoSingleton.h"
#include "core/MyADSingleton.h"
#include "core/Singleton.h"
#include "support/EngineFixture.h"

namespace {

// Pins down how the different singleton kinds find, create and lose their instance. The manager
// accessor searches for an existing component, caches it and refuses to answer once it has been
// destroyed, while the self-registering kind claims its place on creation and the last kind makes
// its own object on first use. Their static state lasts longer than one object, so the tests
// depend on the fixture's new engine run resetting it. Many checks count log entries, because a
// message shows whether a search took place.
class Manager_Ads : public Singleton<Manager_Ads> {};
// The unnamed namespace makes this a separate type from the game's settings manager, so both can
// be linked into one test program.
class Manager_PlayerSettings : public Singleton<Manager_PlayerSettings> {};

class Config_Ads : public engine::Component {};
class Manager_WithCompanion : public Singleton<Manager_WithCompanion> {
public:
    // Looks the companion up at the time of the call, so it may be added to the manager's entity
    // later than the manager.
    Config_Ads* configuration() { return configuration_.get(*this); }

private:
    Companion<Config_Ads> configuration_;
};

class ClientIdeMessage : public MonoSingleton<ClientIdeMessage> {
public:
    int hooks = 0;

protected:
    // Counts how often the base runs the hook; a rejected duplicate must stay at 0.
    void OnStart() override { ++hooks; }
};

class MyADManager : public MyAD::Singleton<MyADManager> {
public:
    int requests = 0;
};

// The colour markup is part of the logged text, and the tests compare whole messages.
const std::string kPrefix = "<color=green>[Singleton]</color> ";

}  // namespace

using SingletonTest = EngineFixture;

TEST_F(SingletonTest, WithoutAnInstanceTheAccessorReturnsNullSilently) {
    // Asked through the base template and then through the derived class: both names reach the
    // same accessor.
    EXPECT_EQ(Singleton<Manager_PlayerSettings>::instance(), nullptr);
    EXPECT_EQ(Manager_PlayerSettings::instance(), nullptr);
    EXPECT_TRUE(log().entries().empty());
}

TEST_F(SingletonTest, ExactlyOneInstanceIsFoundOnceAndCached) {
    engine::Entity* managers = engine().createEntity("Managers");
    auto* ads = managers->addComponent<Manager_Ads>();
    EXPECT_EQ(Manager_Ads::instance(), ads);
    ASSERT_EQ(log().entries().size(), 1u);
    EXPECT_EQ(log().entries()[0].text, kPrefix + "Using instance already created: Managers");
    EXPECT_EQ(log().entries()[0].level, engine::LogLevel::Info);
    EXPECT_EQ(log().entries()[0].contextName, "Managers");
    EXPECT_EQ(Manager_Ads::instance(), ads);
    // Still one entry: a second search would have logged the Info line again.
    EXPECT_EQ(log().entries().size(), 1u);
}

TEST_F(SingletonTest, TwoInstancesLogAnErrorOnceAndOneIsUsedFromThenOn) {
    auto* first = engine().createEntity("First")->addComponent<Manager_Ads>();
    engine().createEntity("Second")->addComponent<Manager_Ads>();
    EXPECT_EQ(Manager_Ads::instance(), first);
    EXPECT_EQ(log().count(kPrefix + "Something went really wrong  - there should never be more than 1 singleton! "
                                     "Reopenning the scene might fix it.",
                          engine::LogLevel::Error),
              1u);
    EXPECT_EQ(Manager_Ads::instance(), first);
    // Both instances still exist, but the choice is cached, so the error is not repeated. It is
    // also the sole entry: the usual Info line is not logged in this case.
    EXPECT_EQ(log().entries().size(), 1u);
}

TEST_F(SingletonTest, AfterDestructionEveryCallWarnsAndReturnsNullForGood) {
    engine::Entity* managers = engine().createEntity("Managers");
    managers->addComponent<Manager_Ads>();
    ASSERT_NE(Manager_Ads::instance(), nullptr);
    // Destroying the instance is enough to set the quitting flag, even though the engine runs on.
    engine().destroyNow(managers);
    EXPECT_TRUE(Manager_Ads::applicationIsQuitting());
    // A live instance exists again, yet the accessor must still return null: the flag is checked
    // before any search.
    engine().createEntity("Again")->addComponent<Manager_Ads>();
    log().clear();
    EXPECT_EQ(Manager_Ads::instance(), nullptr);
    EXPECT_EQ(Manager_Ads::instance(), nullptr);
    const std::string warning = kPrefix + "Instance 'Manager_Ads' already destroyed on application quit.\r\n" +
                                std::string(24, ' ') + "Won't create again - returning null.";
    // Two calls give two warnings; unlike the error for duplicates, this one is repeated.
    ASSERT_EQ(log().entries().size(), 2u);
    EXPECT_EQ(log().entries()[0].text, warning);
    EXPECT_EQ(log().entries()[1].level, engine::LogLevel::Warning);
}

TEST_F(SingletonTest, ANewEngineRunStartsWithFreshStatics) {
    engine().createEntity("Managers")->addComponent<Manager_Ads>();
    ASSERT_NE(Manager_Ads::instance(), nullptr);
    restartEngine();  // the teardown destroyed the instance: quitting, but only for that run
    EXPECT_FALSE(Manager_Ads::applicationIsQuitting());
    // The cached pointer must go together with the flag, or it would lead to a component destroyed
    // with the old engine.
    EXPECT_EQ(Manager_Ads::instance(), nullptr);
}

TEST_F(SingletonTest, ACompanionIsLookedUpAgainWhileAbsent) {
    engine::Entity* managers = engine().createEntity("Managers");
    auto* manager = managers->addComponent<Manager_WithCompanion>();
    // The failed lookup must not be remembered, or the component added next would stay unseen.
    EXPECT_EQ(manager->configuration(), nullptr);
    auto* config = managers->addComponent<Config_Ads>();
    EXPECT_EQ(manager->configuration(), config);
    engine().destroyNow(config);
    // A destroyed companion reads as absent, not as a dangling pointer.
    EXPECT_EQ(manager->configuration(), nullptr);
}

TEST_F(SingletonTest, MonoSingletonRegistersOnCreationAndASecondGlobalOneDestroysItself) {
    engine::Entity* first = engine().createEntity("Receiver");
    auto* receiver = first->addComponent<ClientIdeMessage>();
    EXPECT_EQ(ClientIdeMessage::Instance(), receiver);
    // The hook has run although no frame has: registration happens inside addComponent.
    EXPECT_EQ(receiver->hooks, 1);
    EXPECT_TRUE(first->isKeptAcrossLoads());
    ASSERT_EQ(log().entries().size(), 1u);
    EXPECT_EQ(log().entries()[0].text, "ClientIdeMessage[" + std::to_string(first->instanceId()) + "] Awake");
    EXPECT_EQ(log().entries()[0].level, engine::LogLevel::Warning);

    log().clear();
    engine::Entity* second = engine().createEntity("Duplicate");
    // The reference turns false when its entity is destroyed, so it can be tested after the frame,
    // when the plain pointer no longer may be.
    engine::Ref<engine::Entity> secondRef = second;
    auto* duplicate = second->addComponent<ClientIdeMessage>();
    // Read before the frame, while the duplicate still exists; afterwards neither it nor its
    // entity may be touched.
    EXPECT_EQ(duplicate->hooks, 0);
    frames(1);
    EXPECT_FALSE(secondRef);
    EXPECT_EQ(ClientIdeMessage::Instance(), receiver);
    ASSERT_EQ(log().entries().size(), 1u);  // only its creation warning
    EXPECT_NE(log().entries()[0].text.find("] Awake"), std::string::npos);
}

TEST_F(SingletonTest, MonoSingletonThatIsNotGlobalStaysInItsScene) {
    engine::Entity* local = engine().createEntity("Local");
    auto* receiver = local->addComponent<ClientIdeMessage>();
    receiver->global = false;  // too late for this one: it registered when created
    engine::Entity* other = engine().createEntity("Other");
    // On an inactive entity the component does not register yet, which leaves time to clear its
    // global flag before activation.
    other->setActive(false);
    auto* second = other->addComponent<ClientIdeMessage>();
    second->global = false;
    other->setActive(true);
    EXPECT_FALSE(other->isKeptAcrossLoads());
    EXPECT_EQ(second->hooks, 1);
    // The newcomer ran its hook but did not take over: the first registered instance stays the
    // shared one.
    EXPECT_EQ(ClientIdeMessage::Instance(), receiver);
}

TEST_F(SingletonTest, MyADSingletonIsCreatedOnFirstUse) {
    MyADManager* manager = MyADManager::Instance();
    ASSERT_NE(manager, nullptr);
    manager->requests = 3;
    // The same object through the base template; the count below shows that later calls do not
    // create another.
    EXPECT_EQ(MyAD::Singleton<MyADManager>::Instance(), manager);
    EXPECT_EQ(MyADManager::Instance()->requests, 3);
}

TEST_F(SingletonTest, DontDestroyOnLoadKeepsItsObject) {
    engine::Entity* managers = engine().createEntity("Managers");
    managers->addComponent<DontDestroyOnLoad>();
    EXPECT_TRUE(managers->isKeptAcrossLoads());
    // Single mode replaces the current scene, so the entity is still found only because it was
    // marked as kept.
    engine().scenes().loadScene("Beta", engine::LoadMode::Single);
    frames(1);
    EXPECT_EQ(engine().find("Managers"), managers);
}
