// Zone and sub-zone triggers, level-of-detail switching and the wait panel.

#include <gtest/gtest.h>

#include "scenario/GameFlowFixture.h"
#include "scenario/ZoneLODsLoader.h"
#include "scenario/ZoneTrigger.h"

using TriggerMode = ZoneTrigger::ZoneTriggerMode;

// Starts each test inside a running free game with City_A (index 5) loaded and no load under way.
// Triggers are made in code and their callbacks called directly, so no physics is involved.
class ZoneStreamingTest : public GameFlowFixture {
protected:
    void SetUp() override {
        GameFlowFixture::SetUp();
        loader->LoadGame(Mode::Free);
        untilGameLoaded();
        // Forgets the loads of World and City_A, so the list holds only what a trigger starts.
        asyncStarts.clear();
    }
    ZoneTrigger* makeTrigger(TriggerMode mode, int sceneIndex, bool subzone = false) {
        engine::Entity* e = engine().createEntity("Trigger");
        // The component is added before its mode and scene are set, so whatever it does on being
        // added sees the default values.
        auto* t = e->addComponent<ZoneTrigger>();
        t->triggerMode = mode;
        t->sceneIndex = sceneIndex;
        t->isSubzone = subzone;
        return t;
    }
    engine::Entity* anything() { return engine().createEntity("Car body"); }
    // Each call passes a newly made entity, so the body that leaves is not the one that entered.
    // Tests using both rely on a trigger reacting to any body.
    void enter(ZoneTrigger* t) { t->onTriggerEnter(anything()->transform()); }
    void leave(ZoneTrigger* t) { t->onTriggerExit(anything()->transform()); }
};

TEST_F(ZoneStreamingTest, ATriggerOnTheWrongLayerMovesToTheRightOneWithOneWarning) {
    capture_->clear();
    ZoneTrigger* t = makeTrigger(TriggerMode::Load, 6);
    // No frame has run since the trigger was made, so the layer is already put right by the time
    // makeTrigger returns.
    EXPECT_EQ(t->entity().layer(), *engine().project().layerIndex("ZoneTrigger"));
    EXPECT_EQ(capture_->count("Este ZoneTrigger no estaba en la capa correcta. Arreglado", engine::LogLevel::Warning), 1u);
}

TEST_F(ZoneStreamingTest, ALoadVolumeLoadsTheZoneWhoseStandInHidesInTheFrameItAppears) {
    enter(makeTrigger(TriggerMode::Load, 6));
    EXPECT_EQ(asyncStarts, std::vector<int>{6});
    // Every frame: a stand-in is shown exactly while its zone is not loaded.
    for (int i = 0; i < 3; ++i) {
        frames(1);
        EXPECT_EQ(engine().find("LOD_City_B") == nullptr, loader->GetSceneFromIndex(6).isLoaded()) << "frame " << i;
        EXPECT_EQ(engine().find("LOD_City_A"), nullptr) << "City_A is still loaded";
    }
    EXPECT_EQ(sceneNames(), (std::vector<std::string>{"Game", "World", "City_A", "City_B"}));
    EXPECT_EQ(loader->lastZoneLoaded, Config_ScenarioLoader::Zones::City_B);
    EXPECT_NE(engine().find("LOD_Forest"), nullptr);
}

TEST_F(ZoneStreamingTest, AnUnloadVolumeUnloadsAFrameLaterAndTheStandInTakesTheZonesPlaceThen) {
    enter(makeTrigger(TriggerMode::Unload, 5));
    EXPECT_EQ(engine().find("LOD_City_A"), nullptr) << "not over the zone while it is still there";
    EXPECT_TRUE(loader->GetSceneFromIndex(5).isLoaded());
    frames(1);
    EXPECT_FALSE(loader->GetSceneFromIndex(5).isLoaded());
    EXPECT_NE(engine().find("LOD_City_A"), nullptr);
}

TEST_F(ZoneStreamingTest, SubzonesLoadUntrackedAndUnloadOnLeaving) {
    ZoneTrigger* load = makeTrigger(TriggerMode::Load, 9, true);
    ZoneTrigger* unload = makeTrigger(TriggerMode::Unload, 9, true);
    enter(load);
    // A sub-zone load raises no start event and leaves isAsyncLoadRunning false, so loading bars
    // and the wait panel do not react to it.
    EXPECT_TRUE(asyncStarts.empty());
    EXPECT_FALSE(loader->isAsyncLoadRunning);
    frames(1);
    EXPECT_TRUE(loader->GetSceneFromIndex(9).isLoaded());
    enter(unload);  // entering an unload sub-zone volume does nothing
    frames(2);
    EXPECT_TRUE(loader->GetSceneFromIndex(9).isLoaded());
    leave(unload);
    // Leaving only asks for the unload, which takes effect in the next frame.
    EXPECT_TRUE(loader->GetSceneFromIndex(9).isLoaded());
    frames(1);
    EXPECT_FALSE(loader->GetSceneFromIndex(9).isLoaded());
}

TEST_F(ZoneStreamingTest, TheWaitPanelShowsOnlyDuringATrackedLoad) {
    ZoneTrigger* wait = makeTrigger(TriggerMode::LoadingWait, 0);
    // A value other than 0 and 1 tells an untouched time scale (0.5) from a paused one (0) and
    // from one set back after the wait (1).
    engine().time().timeScale = 0.5;
    enter(wait);
    EXPECT_DOUBLE_EQ(engine().time().timeScale, 0.5);  // no tracked load: nothing happens
    EXPECT_EQ(engine().find("WaitScreen/WaitPanel"), nullptr);

    loader->LoadZone(6);  // the tracked load starts at once and ends in the next frame
    ASSERT_TRUE(loader->isAsyncLoadRunning);
    // No frame may run between LoadZone and this call, or the load would be over and the panel
    // would not show.
    enter(wait);
    EXPECT_DOUBLE_EQ(engine().time().timeScale, 0.0);
    EXPECT_NE(engine().find("WaitScreen/WaitPanel"), nullptr);
    // Frames still run at time scale 0, so the load can finish and end the wait.
    frames(3);
    EXPECT_DOUBLE_EQ(engine().time().timeScale, 1.0);  // whatever it was before
    EXPECT_EQ(engine().find("WaitScreen/WaitPanel"), nullptr);
}

TEST_F(ZoneStreamingTest, ATriggerWithoutAModeLogsOnEveryEntry) {
    ZoneTrigger* t = makeTrigger(TriggerMode::None, 6);
    capture_->clear();
    enter(t);
    // The second entry shows that the error is not limited to the first one.
    enter(t);
    EXPECT_EQ(capture_->count("Este ZoneTrigger no esta configurado ni para carga ni para descarga.¿Se te olvido configurarlo?",
                              engine::LogLevel::Error),
              2u);
    EXPECT_TRUE(asyncStarts.empty());
}
