// The loading bars follow the tracked loads and leave when their load or the game is done.

#include <gtest/gtest.h>

#include "platform/ui/Sprite.h"
#include "scenario/GameFlowFixture.h"
#include "scenario/LoadingBars.h"

TEST_F(GameFlowFixture, TheGameBarLastsUntilTheGameIsAnnouncedAndTheZoneBarUntilItsLoadEnds) {
    capture_->clear();
    loader->LoadGame(Mode::Free);
    frames(1);  // the game scene
    EXPECT_EQ(capture_->count("Barra de progreso de carga asincrona de escena sin escena asignada", engine::LogLevel::Warning), 1u);
    engine::Ref<engine::Entity> gameBar = engine().find("GameLoadingBar");
    engine::Ref<engine::Entity> zoneBar = engine().find("ZoneBar");
    ASSERT_TRUE(gameBar);
    ASSERT_TRUE(zoneBar);
    std::int64_t zoneBarGone = -1;
    while (gameLoadedFrame < 0 && engine().frameCount() < 100) {
        frames(1);
        if (zoneBarGone < 0 && !zoneBar) zoneBarGone = engine().frameCount();
        if (gameLoadedFrame < 0) {
            EXPECT_TRUE(gameBar) << "frame " << engine().frameCount();
        }
    }
    // The zone bar saw its load end one frame after the zone loaded.
    EXPECT_EQ(zoneBarGone, loadedFrame("City_A") + 1);
    frames(1);
    EXPECT_FALSE(gameBar);  // destroyed at the end of the frame the game was announced
    EXPECT_NE(engine().find("UnassignedBar"), nullptr);  // inert, but there
}
