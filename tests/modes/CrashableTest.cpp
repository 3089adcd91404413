// Crashable props on a real engine with the shipped layers and collision matrix: arming on
// approach, the crash, the run's queue and its cap, the put-back by distance, non-respawnable
// props and flat props.

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "modes/Crashable.h"
#include "platform/engine/Audio.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/MeshRenderer.h"
#include "platform/engine/Primitives.h"
#include "platform/engine/ProjectSettings.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidBody.h"
#include "support/EngineFixture.h"
#include "vehicle/Manager_CarLoader.h"

namespace {

class CrashableTest : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        // The shipped project: its layers and the matrix that keeps resting props cheap.
        auto project = engine::ProjectSettings::load(std::string(DRIVESIM_CONTENT_DIR) + "/project.json");
        ASSERT_TRUE(project.has_value()) << project.error();
        engine().project() = *project;
        engine::Entity* managers = engine().createEntity("Managers");
        loader = managers->addComponent<Manager_CarLoader>();
        car = engine().createEntity("PlayerCar");
        car->setLayer(layer("PlayerCar"));
        car->transform().setPosition({0.0f, 0.5f, -100.0f});
        loader->instantiatedPlayerCar = car;
        clip = engine::AudioClip::generate("Knock", 1, 22050, 2205, [](std::size_t, int) { return 0.5f; });
    }
    void TearDown() override {
        Crashable::activeCrashables().clear();
        EngineFixture::TearDown();
    }

    int layer(const char* name) { return *engine().project().layerIndex(name); }

    /// A 1 m cube prop standing at `position` with a trigger 0.8 m larger on each side; started.
    Crashable* makeProp(const glm::vec3& position, bool respawnable = true, bool plane = false) {
        engine::Entity* e = engine().createEntity("Prop" + std::to_string(props.size()));
        e->transform().setPosition(position);
        e->transform().setEulerAngles({0.0f, 30.0f, 0.0f});
        e->addComponent<engine::MeshRenderer>()->setSharedMesh(engine::sharedPrimitive(engine::PrimitiveType::Cube));
        auto* trigger = e->addComponent<physics::BoxCollider>();
        trigger->size = glm::vec3(2.6f);
        auto* prop = e->addComponent<Crashable>();
        prop->respawnable = respawnable;
        prop->isPlane = plane;
        prop->crashSound = clip;
        props.push_back(prop);
        return prop;
    }
    /// Arms and crashes a prop as a hit would.
    void crash(Crashable* prop) {
        prop->Arm();
        prop->Crash();
    }
    void placeCar(const glm::vec3& p) { car->transform().setPosition(p); }

    Manager_CarLoader* loader = nullptr;
    engine::Entity* car = nullptr;
    engine::AudioClipPtr clip;
    std::vector<Crashable*> props;
};

TEST_F(CrashableTest, TheShippedMatrixLetsRestingPropsTouchOnlyCarsAndCrashedPropsAndCrashedPropsTheWorld) {
    const engine::ProjectSettings& p = engine().project();
    const int off = layer("Crashable Off"), active = layer("CrashableActive");
    for (const char* other : {"PlayerCar", "TrafficCar", "CrashableActive"}) {
        EXPECT_TRUE(p.layersCollide(off, layer(other))) << other;
    }
    for (const char* other : {"Default", "Road", "Terrain", "Props", "ZoneTrigger", "Crashable Off", "Water"}) {
        EXPECT_FALSE(p.layersCollide(off, layer(other))) << other;
    }
    for (const char* other : {"Default", "Road", "Terrain", "Props", "PlayerCar", "TrafficCar", "CrashableActive"}) {
        EXPECT_TRUE(p.layersCollide(active, layer(other))) << other;
    }
    EXPECT_FALSE(p.layersCollide(active, layer("ZoneTrigger")));
}

TEST_F(CrashableTest, ACarDrivingThroughArmsThePropThenCrashesItOnceWithItsSound) {
    // The ground the prop falls on once crashed; resting props do not touch it.
    engine::Entity* ground = engine().createEntity("Ground");
    ground->addComponent<physics::BoxCollider>()->size = {50.0f, 1.0f, 50.0f};
    ground->transform().setPosition({0.0f, -0.5f, 0.0f});
    Crashable* prop = makeProp({0.0f, 0.5f, 0.0f});
    int reset = 0, crashes = 0;
    prop->onReset.add([&] { ++reset; });
    prop->onCrash.add([&] { ++crashes; });
    frames(2);
    EXPECT_EQ(prop->entity().layer(), layer("Crashable Off"));
    EXPECT_TRUE(prop->trigger->isTrigger);
    EXPECT_EQ(prop->getComponent<physics::RigidBody>(), nullptr) << "a resting prop has no physics";
    EXPECT_EQ(prop->resetPosition, glm::vec3(0.0f, 0.5f, 0.0f));

    // A car of 1 t sliding along z at 8 m/s, its path through the prop.
    placeCar({0.0f, 0.7f, -6.0f});
    car->addComponent<physics::BoxCollider>()->size = {1.8f, 1.2f, 4.0f};
    auto* body = car->addComponent<physics::RigidBody>();
    body->mass = 1000.0f;
    body->useGravity = false;
    frames(1);
    body->setVelocity({0.0f, 0.0f, 8.0f});
    bool armedAsleep = false;
    const std::size_t voicesBefore = engine().audio().emitters().size();
    std::size_t voicesAtCrash = voicesBefore;
    for (int i = 0; i < 60 && !prop->crashed; ++i) {
        frames(1);
        if (prop->crashableReady && !prop->crashed) {
            // Armed before the car touches it: a hull and a sleeping body, still where it stood.
            const auto* hull = dynamic_cast<const physics::MeshCollider*>(prop->rigidbodyCollider.get());
            ASSERT_NE(hull, nullptr);
            EXPECT_TRUE(hull->convex);
            EXPECT_EQ(hull->mesh, prop->mainMesh);
            auto* propBody = prop->getComponent<physics::RigidBody>();
            ASSERT_NE(propBody, nullptr);
            EXPECT_FLOAT_EQ(propBody->mass, 5.0f);
            armedAsleep = armedAsleep || propBody->isSleeping();
            EXPECT_NEAR(prop->transform().position().y, 0.5f, 1e-4f);
        }
        voicesAtCrash = engine().audio().emitters().size();
    }
    EXPECT_TRUE(armedAsleep) << "the prop was never seen armed and asleep";
    ASSERT_TRUE(prop->crashed);
    EXPECT_GT(voicesAtCrash, voicesBefore) << "the crash sound plays";
    EXPECT_EQ(prop->entity().layer(), layer("CrashableActive"));
    EXPECT_FALSE(prop->trigger->enabled());
    EXPECT_TRUE(prop->checkingResetDistance);
    // The car keeps pushing it: more contacts, no second crash.
    frames(30);
    EXPECT_EQ(crashes, 1);
    EXPECT_EQ(Crashable::activeCrashables().size(), 1u);
    EXPECT_GT(glm::distance(prop->transform().position(), prop->resetPosition), 0.3f) << "the hit moved it";
    EXPECT_GT(prop->transform().position().y, -0.1f) << "a crashed prop lands on the ground";
    EXPECT_EQ(reset, 0);
}

TEST_F(CrashableTest, AnArmedPropThatIsNeverHitStaysArmedAsleepAndWhereItStood) {
    Crashable* prop = makeProp({0.0f, 0.5f, 0.0f});
    car->addComponent<physics::BoxCollider>()->size = {1.8f, 1.2f, 4.0f};
    frames(2);
    EXPECT_FALSE(prop->crashableReady);
    placeCar({0.0f, 0.7f, -2.8f});  // inside the trigger, 0.3 m short of the prop
    frames(3);
    ASSERT_TRUE(prop->crashableReady);
    frames(180);
    EXPECT_TRUE(prop->crashableReady);
    EXPECT_FALSE(prop->crashed);
    EXPECT_EQ(prop->transform().position(), glm::vec3(0.0f, 0.5f, 0.0f)) << "no ground under it, yet it does not fall";
    EXPECT_TRUE(prop->getComponent<physics::RigidBody>()->isSleeping());
    EXPECT_EQ(prop->entity().layer(), layer("Crashable Off"));
}

TEST_F(CrashableTest, ACrashedPropIsPutBackInTheFrameTheCarIsFortyMetresAwayNotBefore) {
    Crashable* prop = makeProp({10.0f, 0.5f, 10.0f});
    frames(1);
    crash(prop);
    prop->transform().setPosition({12.0f, 0.2f, 11.0f});  // knocked over there
    prop->transform().setEulerAngles({80.0f, 0.0f, 0.0f});
    const glm::vec3 at = prop->transform().position();
    placeCar(at + glm::vec3(0.0f, 0.0f, 39.9f));
    frames(1);
    EXPECT_TRUE(prop->crashed);
    EXPECT_TRUE(prop->crashableReady);
    placeCar(at + glm::vec3(0.0f, 0.0f, 40.0f));
    frames(1);
    EXPECT_FALSE(prop->crashed);
    EXPECT_FALSE(prop->checkingResetDistance);
    EXPECT_FALSE(prop->crashableReady);
    EXPECT_EQ(prop->transform().position(), glm::vec3(10.0f, 0.5f, 10.0f));
    EXPECT_NEAR(prop->transform().eulerAngles().y, 30.0f, 1e-3f);
    EXPECT_NEAR(prop->transform().eulerAngles().x, 0.0f, 1e-3f);
    EXPECT_EQ(prop->entity().layer(), layer("Crashable Off"));
    EXPECT_TRUE(prop->trigger->enabled());
    // The physics went at the end of that frame; the queue keeps the entry.
    EXPECT_EQ(prop->getComponent<physics::RigidBody>(), nullptr);
    EXPECT_EQ(prop->getComponent<physics::MeshCollider>(), nullptr);
    EXPECT_EQ(Crashable::activeCrashables().size(), 1u);
}

TEST_F(CrashableTest, WithoutAPlayerCarACrashedPropStaysCrashed) {
    Crashable* prop = makeProp({0.0f, 0.5f, 0.0f});
    frames(1);
    crash(prop);
    engine().destroyNow(car);
    frames(3);
    EXPECT_TRUE(prop->crashed);
}

TEST_F(CrashableTest, TheThirtyFirstCrashPutsBackTheOldestAndRepeatedEntriesCount) {
    // In a row 60 m long with the car in its middle, so that none is far enough to go back by distance.
    for (int i = 0; i < 31; ++i) makeProp({static_cast<float>(i) * 2.0f, 0.5f, 0.0f});
    placeCar({30.0f, 0.5f, 3.0f});
    frames(1);
    for (int i = 0; i < 30; ++i) crash(props[static_cast<std::size_t>(i)]);
    EXPECT_EQ(Crashable::activeCrashables().size(), 30u);
    crash(props[30]);
    EXPECT_FALSE(props[0]->crashed) << "the oldest went back";
    for (int i = 1; i <= 30; ++i) EXPECT_TRUE(props[static_cast<std::size_t>(i)]->crashed) << i;
    ASSERT_EQ(Crashable::activeCrashables().size(), 30u);
    EXPECT_EQ(Crashable::activeCrashables().front().get(), props[1]);

    // Prop 1, put back by distance, keeps its entry; crashing again adds a second one, and the
    // cap counts both: the next crash beyond the cap takes out the old entry of prop 1 (putting
    // back the prop, crashed again though it is) before anything else.
    props[1]->PutBack();
    frames(1);
    crash(props[1]);
    EXPECT_EQ(Crashable::activeCrashables().size(), 30u) << "its entry and the oldest of the rest";
    EXPECT_FALSE(props[1]->crashed) << "taken out by its first entry";
    EXPECT_TRUE(props[2]->crashed);
    EXPECT_EQ(Crashable::activeCrashables().front().get(), props[2]);
    EXPECT_EQ(Crashable::activeCrashables().back().get(), props[1]);
}

TEST_F(CrashableTest, EntriesOfDestroyedPropsNeitherCountNorStay) {
    // In a row 60 m long with the car in its middle, so that none is far enough to go back by distance.
    for (int i = 0; i < 31; ++i) makeProp({static_cast<float>(i) * 2.0f, 0.5f, 0.0f});
    placeCar({30.0f, 0.5f, 3.0f});
    frames(1);
    for (int i = 0; i < 30; ++i) crash(props[static_cast<std::size_t>(i)]);
    // Their zone unloads: thirty entries of props that are gone.
    for (int i = 0; i < 30; ++i) engine().destroy(&props[static_cast<std::size_t>(i)]->entity());
    frames(1);
    EXPECT_EQ(Crashable::activeCrashables().size(), 30u);
    EXPECT_EQ(Crashable::LiveCrashables(), 0);
    crash(props[30]);
    EXPECT_TRUE(props[30]->crashed) << "a new crash is not undone by the entries of an unloaded zone";
    ASSERT_EQ(Crashable::activeCrashables().size(), 1u);
    EXPECT_EQ(Crashable::activeCrashables().front().get(), props[30]);
}

TEST_F(CrashableTest, ANonRespawnablePropIsDestroyedOnPutBackAndItsResetCallbacksStillRun) {
    Crashable* prop = makeProp({0.0f, 0.5f, 0.0f}, /*respawnable=*/false);
    int reset = 0;
    prop->onReset.add([&] { ++reset; });
    frames(1);
    crash(prop);
    engine::Ref<engine::Entity> entity = &prop->entity();
    placeCar({0.0f, 0.5f, 45.0f});
    frames(1);
    EXPECT_EQ(reset, 1);
    EXPECT_FALSE(entity) << "destroyed at the end of the frame";
    frames(2);
    EXPECT_EQ(reset, 1);
    EXPECT_EQ(Crashable::LiveCrashables(), 0);
}

TEST_F(CrashableTest, ANonRespawnablePropTakenOutTwiceInOneFrameIsClearedAwayOnce) {
    // Put back by distance, then met again by the cap's check before the end of the frame.
    Crashable* bench = makeProp({0.0f, 0.5f, 0.0f}, /*respawnable=*/false);
    int reset = 0;
    bench->onReset.add([&] { ++reset; });
    frames(1);
    crash(bench);
    bench->PutBack();
    bench->PutBack();
    EXPECT_EQ(reset, 1);
    frames(1);
    EXPECT_EQ(reset, 1);
}

TEST_F(CrashableTest, APlanePropGetsABoxFiveCentimetresLargerThanItsMeshOnEachAxis) {
    engine::Entity* e = engine().createEntity("Sign");
    auto mesh = engine::createPrimitive(engine::PrimitiveType::Quad);
    e->addComponent<engine::MeshRenderer>()->setSharedMesh(mesh);
    auto* prop = e->addComponent<Crashable>();
    prop->isPlane = true;
    frames(1);
    // No collider of its own: a trigger box round its mesh was made for it.
    ASSERT_NE(prop->trigger, nullptr);
    EXPECT_TRUE(prop->trigger->isTrigger);
    prop->Arm();
    const auto* box = dynamic_cast<const physics::BoxCollider*>(prop->rigidbodyCollider.get());
    ASSERT_NE(box, nullptr);
    EXPECT_NE(box, prop->trigger.get());
    const glm::vec3 expected = mesh->bounds().size() + glm::vec3(0.05f);
    for (int axis = 0; axis < 3; ++axis) EXPECT_NEAR(box->size[axis], expected[axis], 1e-6f) << axis;
    EXPECT_EQ(box->center, mesh->bounds().center);
    EXPECT_FALSE(box->isTrigger);
    EXPECT_EQ(e->getComponent<physics::MeshCollider>(), nullptr);
}

TEST_F(CrashableTest, APropWithoutAMeshWarnsAndCollidesWithItsTriggersBox) {
    engine::Entity* e = engine().createEntity("Bare");
    auto* trigger = e->addComponent<physics::BoxCollider>();
    trigger->size = {0.4f, 0.9f, 0.4f};
    trigger->center = {0.0f, 0.45f, 0.0f};
    auto* prop = e->addComponent<Crashable>();
    frames(1);
    log().clear();
    prop->Arm();
    EXPECT_EQ(log().count("Crashable sin malla", engine::LogLevel::Warning), 1u);
    const auto* box = dynamic_cast<const physics::BoxCollider*>(prop->rigidbodyCollider.get());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->size, trigger->size);
    EXPECT_EQ(box->center, trigger->center);
    placeCar({0.0f, 0.5f, 3.0f});
    prop->Crash();
    frames(2);
    EXPECT_TRUE(prop->crashed);
    EXPECT_EQ(prop->entity().layer(), layer("CrashableActive"));
}

TEST_F(CrashableTest, APropApproachedAgainInTheFrameItWasPutBackArmsOnceItsOldBodyHasGone) {
    Crashable* prop = makeProp({0.0f, 0.5f, 0.0f});
    frames(1);
    crash(prop);
    engine::Ref<physics::RigidBody> old = prop->getComponent<physics::RigidBody>();
    prop->PutBack();
    prop->Arm();  // the trigger hears the car again before the end of the frame
    EXPECT_FALSE(prop->crashableReady);
    frames(1);  // the old body goes at the end of this frame
    EXPECT_FALSE(old);
    frames(1);
    EXPECT_TRUE(prop->crashableReady);
    EXPECT_EQ(prop->entity().getComponents<physics::RigidBody>().size(), 1u);
    EXPECT_EQ(prop->entity().getComponents<physics::MeshCollider>().size(), 1u);
}

TEST_F(CrashableTest, TheQueueOutlivesScenesAndANewRunStartsItEmpty) {
    Crashable* prop = makeProp({0.0f, 0.5f, 0.0f});
    frames(1);
    crash(prop);
    EXPECT_EQ(Crashable::activeCrashables().size(), 1u);
    Crashable::activeCrashablesLimit() = 5;
    restartEngine();
    EXPECT_TRUE(Crashable::activeCrashables().empty());
    EXPECT_EQ(Crashable::activeCrashablesLimit(), 30);
}

}  // namespace
