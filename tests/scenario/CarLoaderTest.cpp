// Creating, announcing and rescuing the player car.

#include <gtest/gtest.h>

#include "platform/engine/MeshRenderer.h"
#include "platform/engine/RenderComponents.h"
#include "platform/physics/RigidBody.h"
#include "scenario/GameFlowFixture.h"
#include "scenario/InfoZone.h"
#include "scenario/MultigameResources.h"
#include "vehicle/CarStatus.h"
#include "vehicle/CarsColors.h"
#include "vehicle/PaintCar.h"
#include "vehicle/VehicleTarvekCameraController.h"

// Starts each test in a loaded free-mode game, so a player car and a current spawn point already
// exist. The car loader is fetched only once loading has ended.
class CarLoaderTest : public GameFlowFixture {
protected:
    void SetUp() override {
        GameFlowFixture::SetUp();
        loader->LoadGame(Mode::Free);
        untilGameLoaded();
        carLoader = Manager_CarLoader::instance();
    }
    Manager_CarLoader* carLoader = nullptr;
};

TEST_F(CarLoaderTest, ACarIsAnnouncedOneFrameAfterItsCreationAndTheCameraFollowsIt) {
    std::vector<std::int64_t> announced;
    // Records the frame of each announcement, so one list shows both when it came and that it came
    // once.
    carLoader->OnPlayerCarLoaded.subscribe([&](engine::Entity*) { announced.push_back(engine().frameCount()); });
    engine::Entity* first = carLoader->playerCar();
    ASSERT_TRUE(carLoader->InstantiatePlayerCar({0, 5, 0}, {0, 0, 0}));
    EXPECT_TRUE(announced.empty());  // never within the call
    engine::Entity* second = carLoader->playerCar();
    EXPECT_NE(second, first);
    EXPECT_NE(engine().find("PlayerCar"), nullptr);  // the first car stays
    const std::int64_t created = engine().frameCount();
    frames(1);
    EXPECT_EQ(announced, std::vector<std::int64_t>{created + 1});
    engine::Entity* camera = engine().findWithTag("MainCamera");
    auto* controller = camera->getComponent<VehicleTarvekCameraController>();
    // All three links move to the second car: both targets and the parent. One left on the first
    // would keep the camera tied to a car that still exists.
    EXPECT_EQ(controller->target.get(), second->getComponent<CarStatus>()->CoM.get());
    EXPECT_EQ(controller->targetFixedPosition.get(), &second->transform());
    EXPECT_EQ(camera->transform().parent(), &second->transform());
}

TEST_F(CarLoaderTest, AMissingTemplateIsAnErrorAndNoCar) {
    carLoader->configuration()->playerCarPrefab = {};
    capture_->clear();
    EXPECT_FALSE(carLoader->InstantiatePlayerCar({0, 0, 0}, {0, 0, 0}));
    EXPECT_EQ(capture_->count("Se ha intentado instanciar un coche de jugador pero el prefab de la configuracion está a null.",
                              engine::LogLevel::Error),
              1u);
    // A prefab that is set but cannot be loaded takes another failure path than an empty one, with
    // its own message.
    carLoader->configuration()->playerCarPrefab = {"templates/NoSuchCar.json"};
    EXPECT_FALSE(carLoader->InstantiatePlayerCar({0, 0, 0}, {0, 0, 0}));
    EXPECT_EQ(capture_->count("Ha ocurrido un error al instanciar un coche de jugador.¿El prefab era correcto?",
                              engine::LogLevel::Error),
              1u);
}

TEST_F(CarLoaderTest, ARescueWithASpawnPointMovesTheCarAtOnceUprightAndStill) {
    engine::Entity* car = carLoader->playerCar();
    // The car is far below the spawn point and turned on all three axes, so a rescue that only
    // moved it or only levelled it would show.
    car->transform().setPositionAndRotation({5, -80, 5}, engine::quatFromEuler({40, 10, 170}));
    carLoader->ResetCarAtCurrentSpawnPoint();
    EXPECT_EQ(car->transform().position(), glm::vec3(1, 0, 1));  // the spawn point's, not its rotation
    // The identity rotation, so the heading of 10 degrees is dropped together with the tilt.
    EXPECT_EQ(car->transform().localRotation(), glm::quat(1, 0, 0, 0));
    EXPECT_EQ(car->getComponent<physics::RigidBody>()->velocity(), glm::vec3(0.0f));
}

TEST_F(CarLoaderTest, ARescueWithoutASpawnPointReloadsTheZoneFirst) {
    // Zone 5 holds the current spawn point; once it is unloaded the rescue has nowhere to put the
    // car and has to load first.
    loader->UnloadZone(5);
    frames(1);
    ASSERT_EQ(loader->GetCurrentSpawnPoint(), nullptr);
    engine::Entity* car = carLoader->playerCar();
    car->transform().setPosition({5, -80, 5});
    carLoader->ResetCarAtCurrentSpawnPoint();
    EXPECT_TRUE(loader->isAsyncLoadRunning);
    std::int64_t stoppedLoading = -1;
    // The rescue now spans frames. The loop ends when the car arrives, with 20 frames as the
    // limit, and notes the first frame after which no load is running.
    for (int i = 0; i < 20 && car->transform().position() != glm::vec3(1, 0, 1); ++i) {
        frames(1);
        if (stoppedLoading < 0 && !loader->isAsyncLoadRunning) stoppedLoading = engine().frameCount();
    }
    EXPECT_EQ(car->transform().position(), glm::vec3(1, 0, 1));
    // The car is moved no sooner than two frames after that, not in the frame where loading ends.
    EXPECT_GE(engine().frameCount(), stoppedLoading + 2);
}

// Every zone holds a spawn point, and the zone the car drives into is loaded while the one it
// leaves still is: a rescue must use the spawn point of the zone last entered, at once while that
// zone is there and after reloading it once it has gone.
TEST_F(CarLoaderTest, ARescueInEachZonePutsTheCarOnThatZonesOwnSpawnPoint) {
    struct Case {
        const char* zone;
        int index;
        glm::vec3 spawn;
    };
    // The game starts in zone 5, so the order visits two other zones and then comes back. Each
    // LoadZone() thus targets a zone that is not loaded at that moment.
    for (const Case c : {Case{"City_B", 6, {2, 0, 500}}, Case{"Forest", 7, {-400, 10, 300}}, Case{"City_A", 5, {1, 0, 1}}}) {
        SCOPED_TRACE(c.zone);
        loader->LoadZone(c.index);
        for (int i = 0; i < 10; ++i) {
            frames(1);
            // Until the new zone reports itself, lastInfoZone may still be that of the previous
            // zone, so the wait compares the scene's index and not just null.
            InfoZone* info = loader->lastInfoZone.get();
            if (info && info->entity().scene().buildIndex() == c.index) break;
        }
        ASSERT_NE(loader->lastInfoZone.get(), nullptr);
        ASSERT_EQ(loader->lastInfoZone->entity().scene().buildIndex(), c.index);
        ASSERT_NE(loader->GetCurrentSpawnPoint(), nullptr);
        EXPECT_EQ(loader->GetCurrentSpawnPoint()->position(), c.spawn);
        // The zones behind the car unload.
        for (int other : {5, 6, 7}) {
            // Unloaded only now, after the new zone has taken over as the last one entered, so a
            // spawn point is available throughout.
            if (other != c.index && loader->GetSceneFromIndex(other).isLoaded()) loader->UnloadZone(other);
        }
        frames(2);
        engine::Entity* car = carLoader->playerCar();
        car->transform().setPosition({5, -80, 5});
        carLoader->ResetCarAtCurrentSpawnPoint();
        EXPECT_EQ(car->transform().position(), c.spawn) << "at once, while the zone is loaded";

        // A rescue after the zone itself has gone reloads it and puts the car on its spawn point.
        loader->UnloadZone(c.index);
        frames(1);
        // Null here proves that the rescue below cannot use a leftover spawn point and must reload
        // the zone.
        ASSERT_EQ(loader->GetCurrentSpawnPoint(), nullptr);
        car->transform().setPosition({5, -80, 5});
        carLoader->ResetCarAtCurrentSpawnPoint();
        for (int i = 0; i < 20 && car->transform().position() != c.spawn; ++i) frames(1);
        EXPECT_EQ(car->transform().position(), c.spawn) << "after reloading the zone";
    }
}

TEST(MultigameResources, TheTableIsAbsentUntilBuiltThenHoldsTheRows) {
    // The table is static and may have been built by an earlier test in the same process, so the
    // absent state is made here.
    MultigameResources::gamesArray.reset();
    EXPECT_FALSE(MultigameResources::gamesArray.has_value());
    MultigameResources::InitializeArray();
    ASSERT_TRUE(MultigameResources::gamesArray.has_value());
    const auto& games = *MultigameResources::gamesArray;
    ASSERT_EQ(games.size(), 13u);
    // The first and last ids show a table numbered from 1, so index 3 below is row 4 and index 8
    // is row 9.
    EXPECT_EQ(games[0].carId, 1);
    EXPECT_EQ(games[12].carId, 13);
    const auto& row4 = games[3];
    EXPECT_EQ(row4.startingZone, Config_ScenarioLoader::Zones::Forest);
    EXPECT_EQ(row4.spawnPosition, glm::vec3(-645.72f, 17.8f, 680.54f));
    EXPECT_EQ(row4.spawnRotation, glm::vec3(0.0f, -124.28f, 0.0f));
    EXPECT_EQ(row4.environment, MultigameResources::Environment::Forest);
    EXPECT_EQ(games[8].environment, MultigameResources::Environment::City);  // row 9: a forest start, a city car
}

TEST(TrafficPaint, PaintGroupZeroTakesATableColourAndOthersComeOutMagenta) {
    engine::Engine e;
    engine::registerRenderComponents(e.registry());
    auto* colors = e.createEntity("Spawner")->addComponent<CarsColors>();
    // A single colour makes the result certain whichever entry the painter picks.
    colors->colorGroup0 = {{0.1f, 0.2f, 0.3f, 1.0f}};
    struct Case {
        PaintCar::PaintGroup group;
        engine::Color expected;
    };
    for (const Case c : {Case{PaintCar::PaintGroup::paintGroup0, {0.1f, 0.2f, 0.3f, 1.0f}},
                         Case{PaintCar::PaintGroup::paintGroup2, {1.0f, 0.0f, 1.0f, 1.0f}}}) {
        engine::Entity* car = e.createEntity("TrafficCar");
        auto* renderer = car->addComponent<engine::MeshRenderer>();
        auto* paint = car->addComponent<PaintCar>();
        paint->paintGroup = c.group;
        paint->carRenderer = {renderer};
        // White is neither of the expected colours, so an unpainted car fails the check.
        paint->carMaterial = {std::make_shared<engine::Material>(engine::Color::white())};
        static_cast<traffic::CarPainter*>(colors)->paint(*car);
        EXPECT_EQ(renderer->material()->color("_Color"), c.expected);
        // Painting must not write to the listed material, which several cars could share.
        EXPECT_NE(renderer->material(), paint->carMaterial[0]);  // the renderer's own instance
    }
}
