// The pause-menu manager's music: the source on its own object, the stored volume, changing and
// stopping the song, muting every sound; and the game's content wiring the music source and the
// tunnel reverb.

#include <filesystem>
#include <optional>

#include <unistd.h>

#include <gtest/gtest.h>

#include "Game.h"
#include "core/Data_PlayerSettings.h"
#include "core/Manager_PlayerSettings.h"
#include "menus/GameMenuReferences.h"
#include "menus/Manager_GameMenu.h"
#include "platform/engine/AudioMixer.h"
#include "platform/engine/AudioSource.h"
#include "platform/services/Stores.h"
#include "support/EngineFixture.h"

namespace {

// Returns a path that is unique to the process and the running test, with leftovers of an earlier
// run removed. The directory is not created here and the caller deletes it at the end. It needs a
// running test, because the name comes from the current test info.
std::filesystem::path freshDataDir() {
    const auto dir = std::filesystem::temp_directory_path() /
                     ("drivesim-music-" + std::to_string(::getpid()) + "-" +
                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    return dir;
}

// A mono clip of constant samples, since the tests look only at name, length and position. The
// length is turned into samples: half a second at 22050 Hz is 11025.
engine::AudioClipPtr song(const char* name, double seconds = 1.0) {
    return engine::AudioClip::generate(name, 1, 22050, static_cast<std::size_t>(seconds * 22050),
                                       [](std::size_t, int) { return 0.25f; });
}

}  // namespace

class GameMenuMusic : public EngineFixture {
protected:
    void SetUp() override {
        dataDir_ = freshDataDir();
        EngineFixture::SetUp();
        auto stores = services::Stores::open({dataDir_, std::nullopt});
        ASSERT_TRUE(stores) << stores.error().message;
        // The plain pointer is taken before ownership moves to the engine on the next line, as the
        // local result is empty afterwards. It stays usable for as long as the engine keeps the
        // stores.
        stores_ = stores->get();
        engine().provide(std::shared_ptr<services::Stores>(std::move(*stores)));
    }
    void TearDown() override {
        // The engine goes first, so the stores are no longer in use when their directory is
        // deleted.
        EngineFixture::TearDown();
        std::filesystem::remove_all(dataDir_);
    }
    /// The persistent object as the start-up scene has it, with the stored volume set first.
    void boot(std::optional<float> storedVolume) {
        // Written before the settings components exist, so they find it when they start. Without a
        // value the key is left out altogether, which is a different case from a stored zero.
        if (storedVolume) stores_->protectedPrefs().setFloat(Data_PlayerSettings::kVolume, *storedVolume);
        engine::Entity* managers = engine().createEntity("Managers");
        managers->addComponent<Data_PlayerSettings>();
        managers->addComponent<Manager_PlayerSettings>();
        // Sits on the same object as the menu manager and is added before it, so the manager can
        // find it there when it starts.
        music_ = managers->addComponent<engine::AudioSource>();
        music_->loop = true;
        // The source stays silent by itself; only SetBackgroundSong starts it.
        music_->playOnAwake = false;
        menu_ = managers->addComponent<Manager_GameMenu>();
        // One frame lets the components start, so the tests can check their state right after
        // boot.
        frames(1);
    }

    std::filesystem::path dataDir_;
    services::Stores* stores_ = nullptr;
    engine::AudioSource* music_ = nullptr;
    Manager_GameMenu* menu_ = nullptr;
};

TEST_F(GameMenuMusic, AtStartTheManagerFindsItsSourceAndGivesItTheStoredVolume) {
    boot(0.3f);
    EXPECT_EQ(menu_->audioSource.get(), music_);
    EXPECT_FALSE(menu_->gameIsPaused);
    EXPECT_FLOAT_EQ(music_->volume, 0.3f);
}

TEST_F(GameMenuMusic, WithNothingStoredTheMusicPlaysAtFullVolume) {
    boot(std::nullopt);
    EXPECT_FLOAT_EQ(music_->volume, 1.0f);
}

TEST_F(GameMenuMusic, ANewSongStartsFromItsBeginningAndLoopsUntilTheMusicStops) {
    boot(1.0f);
    menu_->SetBackgroundSong(song("Menu"));
    // The frame in which a song starts leaves it at zero, so 31 frames of a sixtieth of a second
    // give 30/60, or 0.5 s.
    frames(31);
    EXPECT_NEAR(music_->time(), 0.5, 1e-9);

    menu_->SetBackgroundSong(song("Game", 0.5));
    ASSERT_NE(music_->clip(), nullptr);
    EXPECT_EQ(music_->clip()->name(), "Game");
    frames(1);
    // The first song had reached 0.5 s; the new one must not take over that position.
    EXPECT_DOUBLE_EQ(music_->time(), 0.0);
    frames(60);  // twice the song's length
    // The half-second clip would have ended by now without the loop flag set in boot.
    EXPECT_TRUE(music_->isPlaying());

    menu_->StopMusic();
    EXPECT_FALSE(music_->isPlaying());
    menu_->SetBackgroundSong(nullptr);  // no song: nothing plays, nothing breaks
    EXPECT_FALSE(music_->isPlaying());
}

TEST_F(GameMenuMusic, TheStoredVolumeReachesTheMusicOnly) {
    boot(1.0f);
    engine::Entity* horn = engine().createEntity("Horn");
    auto* other = horn->addComponent<engine::AudioSource>();
    // A second source with a volume of its own, to show that the music setting does not spread to
    // other sounds.
    other->volume = 0.8f;
    Manager_PlayerSettings::instance()->SetSoundVolume(0.4f);
    EXPECT_FLOAT_EQ(music_->volume, 1.0f);  // applied when asked
    menu_->SetSoundVolume();
    EXPECT_FLOAT_EQ(music_->volume, 0.4f);
    EXPECT_FLOAT_EQ(other->volume, 0.8f);
}

TEST_F(GameMenuMusic, MuteHoldsEverySoundAndUnmuteLetsThemGoOn) {
    boot(1.0f);
    // Ten seconds are far more than the test plays, so the position cannot wrap round and upset
    // the times checked below.
    menu_->SetBackgroundSong(song("Game", 10.0));
    frames(31);
    menu_->Mute();
    EXPECT_TRUE(engine().audio().paused());
    frames(60);
    // Sixty frames pass and the position stays where it was: muting pauses the sound rather than
    // turning it down while it runs on.
    EXPECT_NEAR(music_->time(), 0.5, 1e-9);
    menu_->Unmute();
    EXPECT_FALSE(engine().audio().paused());
    frames(30);
    // The song goes on from 0.5 s, and 30 frames add another 0.5. No starting frame is lost this
    // time, as the song is not started again.
    EXPECT_NEAR(music_->time(), 1.0, 1e-9);

    // Pausing the game stops the sound as Mute does, and in addition halts game time and sets the
    // flag.
    menu_->Pause();
    EXPECT_TRUE(engine().audio().paused());
    EXPECT_TRUE(menu_->gameIsPaused);
    EXPECT_DOUBLE_EQ(engine().time().timeScale, 0.0);
}

// ----- the game's content -----

TEST(GameMenuContent, TheManagersObjectCarriesALooping2DMusicSourceAndTheGameSceneItsTunnelReverb) {
    const auto dataDir = freshDataDir();
    GameOptions options;
    options.contentRoot = DRIVESIM_CONTENT_DIR;
    options.dataDir = dataDir;
    options.deterministicLoads = true;
    auto created = Game::create(options);
    ASSERT_TRUE(created) << created.error();
    {
        // The game lives in this inner block, so it is destroyed before its data directory is
        // removed below.
        std::unique_ptr<Game> game = std::move(*created);
        engine::Engine& e = game->engine();
        ASSERT_TRUE(game->start());
        for (int i = 0; i < 3; ++i) e.frame(1.0 / 60.0);
        Manager_GameMenu* menu = Manager_GameMenu::instance();
        ASSERT_NE(menu, nullptr);
        engine::AudioSource* music = menu->audioSource.get();
        ASSERT_NE(music, nullptr);
        EXPECT_TRUE(music->loop);
        // Zero means fully 2D, so the music is equally loud wherever the listener is.
        EXPECT_EQ(music->spatialBlend, 0.0f);
        // The song comes from the scene that has one: the menu's.
        EXPECT_TRUE(music->isPlaying());
        ASSERT_NE(music->clip(), nullptr);
        EXPECT_EQ(music->clip()->name(), "MenuMusic");

        // Loaded on top of what is already there, so the managers' object stays and can pick up
        // the references that the new scene brings.
        ASSERT_TRUE(e.scenes().loadScene("Game", engine::LoadMode::Additive));
        for (int i = 0; i < 2; ++i) e.frame(1.0 / 60.0);
        GameMenuReferences* references = menu->gameMenuReferences.get();
        ASSERT_NE(references, nullptr);
        engine::AudioReverbFilter* reverb = references->reverbFilter.get();
        ASSERT_NE(reverb, nullptr);
        // The filter is there from the start but switched off, and the mixer must agree with it.
        EXPECT_FALSE(reverb->enabled());
        EXPECT_FALSE(e.audio().mixer().reverb());
        reverb->setEnabled(true);  // what a tunnel does
        // The mixer is checked after one frame, which gives it time to take up the filter's new
        // state.
        e.frame(1.0 / 60.0);
        EXPECT_TRUE(e.audio().mixer().reverb());
    }
    std::filesystem::remove_all(dataDir);
}
