// Scene loading: single and additive, plain and asynchronous, unloading, kept objects, templates.

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "platform/engine/Engine.h"
#include "support/EngineFixture.h"

using engine::LoadMode;

namespace {
// Keeps the order in which the engine lists its scenes, so comparing the result with {"Alpha",
// "Beta"} checks the order as well as the names.
std::vector<std::string> loadedNames(engine::Engine& e) {
    std::vector<std::string> names;
    for (const auto& s : e.scenes().loadedScenes()) names.push_back(s.name());
    return names;
}
}  // namespace

TEST_F(EngineFixture, ObjectsKeptAcrossASingleLoadSurviveIt) {
    engine().scenes().loadScene("Boot");
    frames(1);
    engine::Entity* keeper = engine().find("Keeper");
    ASSERT_NE(keeper, nullptr);
    // Has to come before the single load is requested, since that load takes away whatever is not
    // marked as kept.
    engine().keepAcrossLoads(*keeper);
    engine().scenes().loadScene("Alpha", LoadMode::Single);
    frames(1);
    // Keeper lives on, yet Boot is gone from the list and nothing stands in for it: kept objects
    // do not show up as a loaded scene.
    EXPECT_EQ(loadedNames(engine()), std::vector<std::string>{"Alpha"});
    // Comparing pointers shows that this is the same object and not a new one with the same name.
    EXPECT_EQ(engine().find("Keeper"), keeper);
    EXPECT_TRUE(journalWith("keeper:destroy").empty());
    // Finds see kept objects and the new scene alike.
    EXPECT_EQ(engine().findComponents<Probe>().size(), 4u);  // keeper, a1, a1child, widget (a2 is inactive)
    EXPECT_EQ(engine().scenes().activeScene().name(), "Alpha");
}

TEST_F(EngineFixture, ASingleLoadUnloadsEveryOtherScene) {
    engine().scenes().loadScene("Alpha");
    engine().scenes().loadScene("Beta", LoadMode::Additive);
    frames(1);
    EXPECT_EQ(loadedNames(engine()), (std::vector<std::string>{"Alpha", "Beta"}));
    EXPECT_EQ(engine().scenes().activeScene().name(), "Alpha");  // additive loads keep the active scene
    engine().scenes().loadScene("Beta", LoadMode::Single);
    frames(1);
    // A Beta that had simply stayed would give the same list, so the destroy lines in the journal
    // are what prove the reload.
    EXPECT_EQ(loadedNames(engine()), std::vector<std::string>{"Beta"});
    EXPECT_EQ(journalWith("a1:destroy").size(), 1u);
    EXPECT_EQ(journalWith("b1:destroy").size(), 1u);  // the old Beta went too
}

TEST_F(EngineFixture, AsyncLoadReportsProgressAndCompletesNoEarlierThanTheNextFrame) {
    auto op = engine().scenes().loadSceneAsync("Alpha", LoadMode::Additive);
    ASSERT_TRUE(op);
    // No frame has run yet, so these checks describe the operation exactly as the request returned
    // it.
    EXPECT_FALSE(op->isDone());
    EXPECT_TRUE(op->isAsync());
    EXPECT_LT(op->progress(), 1.0f);
    frames(1);  // deterministic loads: done in the first frame after the request
    EXPECT_TRUE(op->isDone());
    EXPECT_FLOAT_EQ(op->progress(), 1.0f);
    // Alpha was asked for by name and is looked up here by its place in the build list, which is
    // 1.
    EXPECT_TRUE(engine().scenes().sceneByBuildIndex(1).isLoaded());
    EXPECT_TRUE(op->error().empty());
}

TEST_F(EngineFixture, SceneLoadedNoticesCarryTheBuildIndex) {
    std::vector<std::pair<int, LoadMode>> heard;
    // The notice is checked along two routes: this listener on the scene manager, and a component
    // that writes what it hears to the journal.
    engine().scenes().addLoadedListener([&](const engine::Scene& s, LoadMode m) { heard.emplace_back(s.buildIndex(), m); });
    // Created before the loads are requested, so that the component is already there when the
    // first scene arrives.
    engine().createEntity("Listener")->addComponent<Probe>()->label = "listener";
    engine().scenes().loadScene(1, LoadMode::Additive);
    engine().scenes().loadScene(2, LoadMode::Additive);
    frames(1);
    EXPECT_EQ(heard, (std::vector<std::pair<int, LoadMode>>{{1, LoadMode::Additive}, {2, LoadMode::Additive}}));
    // The leading 1 is the frame and the trailing number the build index, so both scenes were
    // announced in the same frame, in the order asked.
    EXPECT_EQ(journalWith("listener:scene-loaded"), (std::vector<std::string>{"1:listener:scene-loaded 1", "1:listener:scene-loaded 2"}));
}

TEST_F(EngineFixture, UnloadIsImmediate) {
    engine().scenes().loadScene("Alpha", LoadMode::Additive);
    frames(1);
    // A Ref turns false once its entity is destroyed, so it can be tested after the unload, where
    // a raw pointer would dangle.
    engine::Ref<engine::Entity> a1 = engine().find("A1");
    ASSERT_TRUE(a1);
    // No frame runs between this call and the checks below, which is what pins the unload as
    // immediate.
    ASSERT_TRUE(engine().scenes().unloadScene(1));
    EXPECT_FALSE(a1);
    EXPECT_EQ(journalWith("a1:disable").size(), 1u);
    EXPECT_EQ(journalWith("a1:destroy").size(), 1u);
    EXPECT_FALSE(engine().scenes().sceneByBuildIndex(1).isLoaded());
    // Nothing is loaded at index 1 any more, so a second unload reports false.
    EXPECT_FALSE(engine().scenes().unloadScene(1));
}

TEST_F(EngineFixture, AnIndexOutsideTheBuildListYieldsNoOperation) {
    EXPECT_EQ(engine().scenes().loadSceneAsync(-1), nullptr);
    EXPECT_EQ(engine().scenes().loadSceneAsync(42), nullptr);
    EXPECT_FALSE(engine().scenes().loadScene(42));
    EXPECT_FALSE(engine().scenes().hasPendingLoads());
    // One error for each refused request: -1 and 42 asynchronously, then 42 plainly.
    EXPECT_EQ(log().count("not in the build list", engine::LogLevel::Error), 3u);
}

TEST_F(EngineFixture, SceneFilesSetFieldsReferencesAndTemplates) {
    engine().scenes().loadScene("Alpha");
    frames(1);
    engine::Entity* a1 = engine().find("A1");
    ASSERT_NE(a1, nullptr);
    EXPECT_EQ(a1->tag(), "SpawnPoint");
    EXPECT_EQ(a1->transform().position(), glm::vec3(1, 2, 3));
    auto* probe = a1->getComponent<Probe>();
    EXPECT_EQ(probe->label, "a1");
    // The file refers to its objects by local id; after loading, the field must point at the live
    // child, found here by its path from the root.
    EXPECT_EQ(probe->other.get(), engine().find("A1/A1Child"));
    // Inactive entities are loaded but neither found nor created.
    EXPECT_EQ(engine().find("A2"), nullptr);
    EXPECT_TRUE(journalWith("a2:").empty());
    // A template instance keeps its own ids and takes the instance's overrides.
    engine::Entity* car = engine().find("Car");
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(car->transform().position(), glm::vec3(10, 0, 0));
    // A reference written inside the template must lead to the Knob of this very instance.
    EXPECT_EQ(car->getComponent<Probe>()->other.get(), engine().find("Car/Knob"));
}

TEST_F(EngineFixture, ReferencesReachAcrossTheRootsOfAFile) {
    engine().scenes().loadScene("Beta");
    frames(1);
    engine::Entity* b2 = engine().find("B2");
    ASSERT_NE(b2, nullptr);
    EXPECT_EQ(b2->getComponent<Probe>()->other.get(), engine().find("B1"));
}

TEST_F(EngineFixture, InstantiateATemplateAtAPlaceOrUnderAParent) {
    auto placed = engine().instantiate({"templates/Widget.json"}, {0, 5, 0}, engine::quatFromEuler({0, 90, 0}));
    ASSERT_TRUE(placed);
    EXPECT_EQ((*placed)->transform().position(), glm::vec3(0, 5, 0));
    // The create line is already there although no frame has run: instantiating does not wait for
    // one.
    EXPECT_EQ(journalWith("widget:create").size(), 1u);
    engine::Entity* holder = engine().createEntity("Holder");
    holder->transform().setPosition({100, 0, 0});
    auto under = engine().instantiate({"templates/Widget.json"}, &holder->transform());
    ASSERT_TRUE(under);
    EXPECT_EQ((*under)->transform().parent(), &holder->transform());
    // The template lands exactly on its holder, so its world position is the holder's (100, 0, 0)
    // plus a local offset of zero.
    EXPECT_EQ((*under)->transform().position(), glm::vec3(100, 0, 0));
    // A missing template is reported both ways, as a failed result to the caller and as a log line
    // naming the file.
    auto missing = engine().instantiate({"templates/Nope.json"}, nullptr);
    EXPECT_FALSE(missing);
    EXPECT_TRUE(log().contains("templates/Nope.json"));
}

TEST(SceneLoadRealTime, AnAsyncLoadCompletesWhenItsWorkerIsDone) {
    // Built without the fixture, whose loads are deterministic, so that here the load depends on a
    // real worker thread.
    engine::EngineOptions options;
    options.contentRoot = DRIVESIM_TEST_CONTENT_DIR;
    engine::Engine e(options);
    // Must be registered before the load, because Beta's entities carry Probe components and an
    // unknown type makes a scene fail.
    e.registry().add<Probe>("Probe").field("label", &Probe::label).field("value", &Probe::value).field("other", &Probe::other);
    auto op = e.scenes().loadSceneAsync("Beta", LoadMode::Additive);
    ASSERT_TRUE(op);
    EXPECT_FALSE(op->isDone());  // never within the frame of the request
    // The time passed to frame is only game time; the sleeps are what give the worker real time.
    // 500 rounds of 2 ms allow it at least a second, and the loop ends as soon as the load is
    // done.
    for (int i = 0; i < 500 && !op->isDone(); ++i) {
        e.frame(0.01);
        if (!op->isDone()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(op->isDone());
    EXPECT_TRUE(e.scenes().sceneByName("Beta").isLoaded());
}
