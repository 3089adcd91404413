// The game-elements sequence by frame, for each mode, the workshop return and LoadGame(None).

#include <gtest/gtest.h>

#include "menus/GameMenuReferences.h"
#include "menus/Manager_GameMenu.h"
#include "platform/traffic/TrafficSpawner.h"
#include "scenario/GameFlowFixture.h"
#include "workshop/Manager_Workshop.h"

using Zones = Config_ScenarioLoader::Zones;

// The fixture's SetUp has already run the whole start-up, so this test only looks at the state it
// left.
TEST_F(GameFlowFixture, StartUpLoadsTheMenuAsynchronouslyOnce) {
    EXPECT_EQ(sceneNames(), std::vector<std::string>{"Menu"});
    EXPECT_EQ(loader->currentGameMode, Mode::None);
    EXPECT_FALSE(loader->isAsyncLoadRunning);
    EXPECT_FLOAT_EQ(loader->loadingProgressValue, 1.0f);  // read once more in the frame the load ended
}

TEST_F(GameFlowFixture, AFreeGameAssemblesTheWorldOneStepPerFrame) {
    // Frame numbers are compared relative to this one, because start-up has already used some
    // frames.
    const std::int64_t f = engine().frameCount();
    loader->LoadGame(Mode::Free);
    untilGameLoaded();
    EXPECT_EQ(loadedFrame("Game"), f + 1);
    EXPECT_EQ(loadedFrame("World"), f + 3);
    EXPECT_EQ(loadedFrame("City_A"), f + 5);
    EXPECT_EQ(gameLoadedFrame, f + 8);
    // Build index 4 is World and 5 is City_A. The Game scene is loaded as well but raises no
    // OnAsyncLoadSceneStart, so it is not in the list.
    EXPECT_EQ(asyncStarts, (std::vector<int>{4, 5}));
    EXPECT_EQ(sceneNames(), (std::vector<std::string>{"Game", "World", "City_A"}));
    EXPECT_FALSE(loader->isTrafficActivated);
    EXPECT_EQ(loader->lastZoneLoaded, Zones::City_A);
    EXPECT_EQ(engine().find("TrafficManager"), nullptr);  // destroyed: no traffic in this mode
    engine::Entity* car = Manager_CarLoader::instance()->playerCar();
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(car->name(), "PlayerCar");
    // This is not the zone's spawn point, which is at (1, 0, 1) in City_A.
    EXPECT_EQ(car->transform().position(), glm::vec3(59.42f, 0.11f, 56.01f));
    // The zone's level-of-detail object is hidden, the others shown.
    EXPECT_EQ(engine().find("LOD_City_A"), nullptr);
    // A hidden entity is not found by name, so null above means hidden and a result here means
    // shown.
    EXPECT_NE(engine().find("LOD_City_B"), nullptr);
}

TEST_F(GameFlowFixture, ATrafficGameParentsTheSpawnerToTheCarAndAnnouncesAFrameLater) {
    const std::int64_t f = engine().frameCount();
    loader->LoadGame(Mode::Traffic);
    untilGameLoaded();
    // One frame more than the f + 8 of a free game.
    EXPECT_EQ(gameLoadedFrame, f + 9);
    engine::Entity* car = Manager_CarLoader::instance()->playerCar();
    ASSERT_NE(car, nullptr);
    auto* spawner = car->getComponentInChildren<traffic::TrafficSpawner>();
    ASSERT_NE(spawner, nullptr);
    EXPECT_TRUE(spawner->isInitialized());
    EXPECT_EQ(spawner->transform().parent(), &car->transform());
    // A zero local position puts the spawner exactly at the car, and as a child it moves along
    // with it.
    EXPECT_EQ(spawner->transform().localPosition(), glm::vec3(0.0f));
    EXPECT_NE(engine().find("TrafficManager"), nullptr);
}

TEST_F(GameFlowFixture, ACheckpointGameStartsInCityBAtTheCheckpointStart) {
    // Forest is set so that the mode has something to overrule: City_B is loaded all the same.
    Manager_ScenarioLoader::instance()->configuration()->spawnZone = Zones::Forest;
    const std::int64_t f = engine().frameCount();
    loader->LoadGame(Mode::Checkpoint);
    untilGameLoaded();
    EXPECT_EQ(sceneNames(), (std::vector<std::string>{"Game", "World", "City_B", "Checkpoints"}));
    EXPECT_EQ(asyncStarts, (std::vector<int>{4, 6}));  // the checkpoint scene is not tracked
    EXPECT_LT(loadedFrame("Checkpoints"), gameLoadedFrame);
    // Two frames later than a free game, and the checkpoint scene has to be there by then.
    EXPECT_EQ(gameLoadedFrame, f + 10);
    EXPECT_EQ(engine().find("TrafficManager"), nullptr);
    engine::Entity* car = Manager_CarLoader::instance()->playerCar();
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(car->transform().position(), glm::vec3(10, 0, 450));
    EXPECT_NEAR(car->transform().eulerAngles().y, 30.0f, 1e-3f);
}

TEST_F(GameFlowFixture, LoadGameWithNoModeKeepsThePreviousFlags) {
    loader->LoadGame(Mode::Traffic);
    untilGameLoaded();
    // Without this reset the second untilGameLoaded would return at once on the first game's
    // frame.
    gameLoadedFrame = -1;
    loader->LoadGame(Mode::None);
    // The flag was set by the traffic game above. LoadGame(None) changes currentGameMode but
    // leaves this flag as it was.
    EXPECT_TRUE(loader->isTrafficActivated);
    EXPECT_EQ(loader->currentGameMode, Mode::None);
    untilGameLoaded();
    EXPECT_EQ(sceneNames().front(), "Game");
}

TEST_F(GameFlowFixture, ReturningFromTheWorkshopRestoresTheZoneAndThePlace) {
    loader->LoadGame(Mode::Free);
    untilGameLoaded();
    // Set by hand to a zone the free game did not load. Forest can then only come back through
    // lastZoneLoaded, not through the configured spawn zone.
    loader->lastZoneLoaded = Zones::Forest;
    // Set while the game scene is still loaded; the values have to outlast the change to the
    // workshop and back.
    Manager_Workshop::instance()->carSpawnPoint2GamePosition = {-400, 12, 300};
    Manager_Workshop::instance()->carSpawnPoint2GameRotation = {0, 90, 0};
    loader->LoadWorkshopScene();
    frames(2);
    EXPECT_EQ(sceneNames(), std::vector<std::string>{"Workshop"});
    gameLoadedFrame = -1;
    bool flagAtEvent = false;
    // Records the flag at the moment of the event. It is still true then and false once that frame
    // is over, so subscribers can tell a return from the workshop from a new game.
    loader->OnGameSceneLoaded.subscribe([&] { flagAtEvent = loader->isLoadingGameFromWorkshop; });
    // Has to be set before LoadGame, which is otherwise called just as for a new game.
    loader->isLoadingGameFromWorkshop = true;
    loader->LoadGame(loader->currentGameMode);
    untilGameLoaded();
    EXPECT_TRUE(flagAtEvent);
    EXPECT_FALSE(loader->isLoadingGameFromWorkshop);
    EXPECT_EQ(sceneNames(), (std::vector<std::string>{"Game", "World", "Forest"}));
    engine::Entity* car = Manager_CarLoader::instance()->playerCar();
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(car->transform().position(), glm::vec3(-400, 12, 300));
}

TEST_F(GameFlowFixture, LoadingAZoneThatIsLoadedOrOnItsWayStartsNothing) {
    loader->LoadGame(Mode::Free);
    untilGameLoaded();
    asyncStarts.clear();
    // Index 5 is City_A, which the free game has already loaded.
    loader->LoadZone(5);
    frames(3);
    EXPECT_TRUE(asyncStarts.empty());
    // Nor does one whose load is still in flight: the zone is built once.
    loader->LoadZone(6);
    // Asks again in the same frame, and once more a frame later. The three calls together give a
    // single start and a single copy.
    loader->LoadZone(6);
    frames(1);
    loader->LoadZone(6);
    EXPECT_EQ(asyncStarts, (std::vector<int>{6}));
    frames(3);
    int copies = 0;
    for (const engine::Scene& scene : engine().scenes().loadedScenes()) copies += scene.buildIndex() == 6 ? 1 : 0;
    EXPECT_EQ(copies, 1);
    // Once it has gone, asking again loads it again.
    loader->UnloadZone(6);
    // An unload is not immediate; the zone has to be gone before the next request counts as a new
    // one.
    frames(2);
    loader->LoadZone(6);
    EXPECT_EQ(asyncStarts, (std::vector<int>{6, 6}));
}

TEST_F(GameFlowFixture, TheSpawnPointIsAbsentBeforeAnyZoneAndAfterItsZoneIsGone) {
    // Only the menu is loaded here, so there is no zone to take a spawn point from.
    EXPECT_EQ(loader->GetCurrentSpawnPoint(), nullptr);
    loader->LoadGame(Mode::Free);
    untilGameLoaded();
    ASSERT_NE(loader->GetCurrentSpawnPoint(), nullptr);
    EXPECT_EQ(loader->GetCurrentSpawnPoint()->position(), glm::vec3(1, 0, 1));
    // Index 5 is City_A, the zone the spawn point belongs to. One frame later the scene is gone
    // and the result is null again, so callers must check it each time and not keep the pointer
    // over an unload.
    loader->UnloadZone(5);
    frames(1);
    EXPECT_EQ(loader->GetCurrentSpawnPoint(), nullptr);
}

TEST_F(GameFlowFixture, AnIndexWithoutASceneGivesNoZoneAndTheSequenceGoesOn) {
    // Has to be set before LoadGame. The sequence then skips the zone but still raises
    // OnGameSceneLoaded, which untilGameLoaded checks.
    Manager_ScenarioLoader::instance()->configuration()->spawnZone = Zones::None;
    loader->LoadGame(Mode::Free);
    untilGameLoaded();
    EXPECT_EQ(loader->lastZoneLoaded, Zones::None);
    EXPECT_EQ(sceneNames(), (std::vector<std::string>{"Game", "World"}));
}
