// The quality level: its settings, the stored setting and `--quality`, which sets it for this
// run and the next ones.

#include <cmath>
#include <filesystem>
#include <vector>

#include <gtest/gtest.h>

#include "QualitySetting.h"
#include "RunProgram.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/services/Stores.h"

namespace {

// Gives each test its own data directory and a sink that captures the log. Tests that need several
// runs build one engine after another on the same directory, so what passes between them goes
// through the stored files.
class Quality : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's name is part of the path because the tests of this fixture can share one
        // process, where the process id alone would not separate them.
        dir_ = std::filesystem::temp_directory_path() /
               ("drivesim-quality-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // The directory is removed but not created again, so a test that needs it to exist
        // beforehand has to make it.
        std::filesystem::remove_all(dir_);
        log_ = std::make_shared<engine::CaptureSink>();
        engine::Log::get().addSink(log_);
    }
    void TearDown() override {
        // The log is shared by the whole process, so a sink left behind would go on collecting the
        // lines of later tests.
        engine::Log::get().removeSink(log_);
        std::filesystem::remove_all(dir_);
    }
    /// An engine with the stores of the test's data directory, as the game opens them.
    std::unique_ptr<engine::Engine> engineWithStores() {
        auto e = std::make_unique<engine::Engine>(engine::EngineOptions{});
        auto stores = services::Stores::open({dir_ / "data", std::nullopt});
        // A fatal assertion needs a function that returns void, so a failure is recorded here and
        // the engine is returned without stores.
        EXPECT_TRUE(stores) << stores.error();
        // Ownership moves to the engine. Destroying the engine lets go of the stores, which is why
        // the tests put each simulated run in its own block.
        if (stores) e->provide(std::shared_ptr<services::Stores>(std::move(*stores)));
        return e;
    }
    std::filesystem::path dir_;
    // Shared with the log: the log writes to it and the tests search it for warnings.
    std::shared_ptr<engine::CaptureSink> log_;
};

TEST_F(Quality, LevelsTradeShadowsAntiAliasingAndDrawDistance) {
    const auto low = render::qualitySettings(render::Quality::Low);
    const auto medium = render::qualitySettings(render::Quality::Medium);
    const auto high = render::qualitySettings(render::Quality::High);
    // A size of zero means no shadow map at all, which is why low needs the blob shadows checked
    // next.
    EXPECT_EQ(low.shadowMapSize, 0);
    EXPECT_TRUE(low.blobShadows) << "the cheaper shadows at low";
    EXPECT_EQ(low.msaaSamples, 0);
    EXPECT_FALSE(low.fxaa) << "low's smaller view is scaled up without the smoothing pass";
    // Most levels are compared with each other and not with fixed numbers, so they can be tuned as
    // long as their order holds.
    EXPECT_LT(low.renderScale, medium.renderScale);
    EXPECT_EQ(high.renderScale, 1.0f);
    for (const auto& s : {medium, high}) {
        EXPECT_GT(s.shadowMapSize, 0);
        EXPECT_GT(s.shadowDistance, 0.0f);
        EXPECT_FALSE(s.blobShadows);
        // Medium may smooth with either method; high is held to multisampling below.
        EXPECT_TRUE(s.msaaSamples >= 2 || s.fxaa) << "edges smoothed one way or the other";
    }
    EXPECT_GE(high.msaaSamples, 2) << "high multisamples";
    EXPECT_GE(high.shadowTaps, medium.shadowTaps);
    EXPECT_LT(low.drawDistance, medium.drawDistance);
    EXPECT_LE(medium.drawDistance, high.drawDistance);
    // The distance is a factor, and high is the full 1.0 that the other levels are measured
    // against.
    EXPECT_EQ(high.drawDistance, 1.0f);
    EXPECT_GT(high.shadowMapSize, medium.shadowMapSize);

    EXPECT_EQ(render::parseQuality("low"), render::Quality::Low);
    EXPECT_EQ(render::parseQuality("HIGH"), render::Quality::High);
    EXPECT_EQ(render::parseQuality("Medium"), render::Quality::Medium);
    // Letter case is ignored but the word must match whole: a prefix, a trailing space or a
    // level's number is refused.
    for (const char* bad : {"", "ultra", "lo", "medium ", "2"}) EXPECT_EQ(render::parseQuality(bad), std::nullopt) << bad;
}

TEST_F(Quality, TheOptionIsStoredAndARunWithoutItReadsTheStoredLevel) {
    {
        auto e = engineWithStores();
        // Has to come first, because the next call stores the level it is given.
        EXPECT_EQ(resolveQuality(*e, std::nullopt), kDefaultQuality) << "nothing stored yet";
        // Resolving with an option does two things: it returns the level and writes it to the
        // protected store, which the line below reads back.
        EXPECT_EQ(resolveQuality(*e, render::Quality::Low), render::Quality::Low);
        EXPECT_EQ(e->service<services::Stores>()->protectedPrefs().getText(kQualityKey), "Low") << "stored as its value name";
    }
    {
        auto e = engineWithStores();  // the next run, from the files
        EXPECT_EQ(resolveQuality(*e, std::nullopt), render::Quality::Low);
        storeQuality(e->service<services::Stores>()->protectedPrefs(), render::Quality::High);  // as the pause menu will
        EXPECT_EQ(resolveQuality(*e, std::nullopt), render::Quality::High);
        // A hand edit that names no level reads as the default, with a warning.
        e->service<services::Stores>()->protectedPrefs().setText(kQualityKey, "Ultra");
        EXPECT_EQ(resolveQuality(*e, std::nullopt), kDefaultQuality);
        // The sink was attached before the engine was made, so it has the warning from the call
        // just above. The message quotes the stored text as it was found.
        EXPECT_TRUE(log_->contains("The stored quality \"Ultra\" is not Low, Medium or High"));
    }
    // This engine has no stores service, so there is nothing to read or write, and resolving must
    // still work.
    engine::Engine bare{engine::EngineOptions{}};
    EXPECT_EQ(resolveQuality(bare, render::Quality::High), render::Quality::High) << "no stores: the option";
    EXPECT_EQ(resolveQuality(bare, std::nullopt), kDefaultQuality);
}

TEST_F(Quality, AReducedViewIsDrawnWhereverNothingMultisamples) {
    const auto low = render::qualitySettings(render::Quality::Low);
    const auto medium = render::qualitySettings(render::Quality::Medium);
    const auto high = render::qualitySettings(render::Quality::High);
    struct Case {
        render::QualitySettings settings;
        glm::ivec2 framebuffer, expected;
        const char* what;
    };
    // This and the next two are copies of medium with one field changed, so a different result can
    // be traced to that field.
    render::QualitySettings unlimited = medium;
    // Zero switches the pixel budget off; it does not mean a budget of no pixels.
    unlimited.maxScenePixels = 0;
    render::QualitySettings tooSmall = medium;
    // A tenth of 1280x720 would be 128x72, but the floor of half the side gives 640x360.
    tooSmall.renderScale = 0.1f;
    render::QualitySettings multisampled = medium;
    multisampled.msaaSamples = 4;
    render::QualitySettings fullSize = low;
    fullSize.renderScale = 1.0f;
    fullSize.maxScenePixels = 0;
    // Medium scales each side by 0.75: 1280x720 becomes 960x540. At 2400x1080 that would be
    // 1800x810, or 1,458,000 pixels, which exceeds the budget, so the scale drops until it meets
    // the floor of one half: 1200x540. With the budget off, the same window keeps 1800x810.
    // Multisampled settings skip the scaling. A 1x1 window stays at one pixel, while 0x0 stays
    // zero and is not raised to one.
    for (const Case& c : {Case{fullSize, {1280, 720}, {1280, 720}, "no scale, no budget: drawn at the window's size"},
                          Case{low, {1280, 720}, {768, 432}, "low, not smoothed: three fifths"},
                          Case{high, {1280, 720}, {1280, 720}, "multisampled: at the window's size"},
                          Case{multisampled, {1280, 720}, {1280, 720}, "multisampling wins over the pass"},
                          Case{medium, {1280, 720}, {960, 540}, "three quarters"},
                          Case{medium, {720, 1280}, {540, 960}, "portrait"},
                          Case{medium, {2400, 1080}, {1200, 540}, "a large window: the pixel budget, down to half"},
                          Case{medium, {1000, 500}, {750, 375}, "within the budget"},
                          Case{unlimited, {2400, 1080}, {1800, 810}, "no budget"},
                          Case{tooSmall, {1280, 720}, {640, 360}, "never below half"},
                          Case{medium, {1, 1}, {1, 1}, "at least a pixel"},
                          Case{medium, {0, 0}, {0, 0}, "a minimised window"}}) {
        EXPECT_EQ(render::sceneSize(c.settings, c.framebuffer), c.expected) << c.what;
    }
    const glm::ivec2 big = render::sceneSize(medium, {3840, 2160});
    // Half of 3840x2160 is 1920x1080. The floor outranks the budget, so the larger of the two is
    // the bound.
    EXPECT_LE(big.x * big.y, std::max(medium.maxScenePixels, 1920 * 1080)) << "the budget holds, or half the side";
}

TEST_F(Quality, EveryRendererDefaultsToMediumUnlessALevelIsGivenOrStored) {
    struct Case {
        const char* renderer;
        bool software;
    };
    // The Radeon name mentions LLVM although it is a GPU, so that word alone must not mark a
    // renderer as software. Names are matched in several spellings, such as "swrast" and
    // "SwiftShader".
    for (const Case& c : {Case{"llvmpipe (LLVM 15.0.6, 256 bits)", true}, Case{"softpipe", true}, Case{"Software Rasterizer", true},
                          Case{"Mesa DRI swrast", true}, Case{"Google SwiftShader", true}, Case{"GDI Generic", true},
                          Case{"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false}, Case{"NVIDIA GeForce RTX 3060/PCIe/SSE2", false},
                          Case{"AMD Radeon RX 6600 (radeonsi, navy_flounder, LLVM 15.0.6, DRM 3.49)", false},
                          Case{"Adreno (TM) 640", false}, Case{"Mali-G78", false}, Case{"", false}}) {
        EXPECT_EQ(render::isSoftwareRenderer(c.renderer), c.software) << c.renderer;
    }
    // A software rasteriser is still recognised (the log names it) but draws with shadows and
    // smoothing too: medium's reduced view keeps its frame rate there.
    EXPECT_EQ(defaultQuality(true), render::Quality::Medium);
    EXPECT_EQ(defaultQuality(false), render::Quality::Medium);

    auto e = engineWithStores();
    auto& prefs = e->service<services::Stores>()->protectedPrefs();
    // Low is not what defaultQuality returns for either kind of renderer, so this result can only
    // have come from the fallback argument.
    EXPECT_EQ(resolveQuality(*e, std::nullopt, render::Quality::Low), render::Quality::Low);
    EXPECT_FALSE(prefs.hasKey(kQualityKey)) << "the renderer's default is not stored: a GPU machine gets its own";
    EXPECT_EQ(resolveQuality(*e, std::nullopt, kDefaultQuality), kDefaultQuality);
    storeQuality(prefs, render::Quality::High);
    EXPECT_EQ(resolveQuality(*e, std::nullopt, render::Quality::Low), render::Quality::High) << "a stored level wins";
    // The order is the option, then the stored level, then the fallback. Three different levels
    // are in play here, so the result shows which one won.
    EXPECT_EQ(resolveQuality(*e, render::Quality::Medium, render::Quality::Low), render::Quality::Medium) << "so does the option";
    prefs.setText(kQualityKey, "Ultra");
    EXPECT_EQ(resolveQuality(*e, std::nullopt, render::Quality::Low), render::Quality::Low) << "a bad stored text: the fallback";
}

TEST_F(Quality, TheFirstSecondsFrameRateLowersALevelNobodyChose) {
    struct Case {
        const char* what;
        render::Quality start;
        // The pattern wraps around, so one entry gives a steady rate and three entries give a
        // spike in every third frame.
        std::vector<double> pattern;  ///< frame times, repeated until the measurement ends
        // Empty when the level is expected to stay as it started.
        std::optional<render::Quality> after;
    };
    const double loadSpike = 0.4;  // a scene load or a shader compile
    // The median decides, not the mean. With two frames of 1/60 s and one of 0.4 s the mean is
    // about 0.144 s, near 7 fps, yet the median is still 60 fps and the level stays. The limit is
    // strict: 29.5 fps lowers the level and 30 does not. A change is a single step, so high goes
    // to medium, and low has nowhere to go.
    for (const Case& c : {
             Case{"a steady 60 fps", render::Quality::Medium, {1.0 / 60}, std::nullopt},
             Case{"a steady 11 fps (SwiftShader)", render::Quality::Medium, {1.0 / 11}, render::Quality::Low},
             Case{"just under 30 fps", render::Quality::Medium, {1.0 / 29.5}, render::Quality::Low},
             Case{"exactly 30 fps stays", render::Quality::Medium, {1.0 / 30}, std::nullopt},
             Case{"fast frames with load spikes", render::Quality::Medium, {1.0 / 60, 1.0 / 60, loadSpike}, std::nullopt},
             Case{"slow at high: one step down", render::Quality::High, {1.0 / 20}, render::Quality::Medium},
             Case{"already low", render::Quality::Low, {1.0 / 5}, std::nullopt},
         }) {
        QualityFromFrameRate rule(c.start);
        std::optional<render::Quality> changed;
        int frames = 0;
        double total = 0.0;
        // The rule itself ends the loop once it has seen enough time; the frame limit inside stops
        // a rule that would measure forever.
        for (std::size_t i = 0; rule.measuring(); ++i) {
            const double dt = c.pattern[i % c.pattern.size()];
            auto change = rule.addFrame(dt);
            total += dt;
            ++frames;
            if (change) {
                EXPECT_FALSE(changed) << c.what << ": changed twice";
                changed = change;
            }
            ASSERT_LT(frames, 100000) << c.what;
        }
        EXPECT_EQ(changed, c.after) << c.what;
        // The small allowance is for rounding when many frame times are added up.
        EXPECT_GE(total, QualityFromFrameRate::kSeconds - 1e-9) << c.what << ": decided before the seconds were in";
        // Without the last frame the total must still be short of the limit, which proves that the
        // decision fell on the very frame that crossed it. The index finds that frame's time in
        // the repeating pattern.
        EXPECT_LT(total - c.pattern[(frames - 1) % c.pattern.size()], QualityFromFrameRate::kSeconds) << c.what << ": decided late";
        EXPECT_EQ(rule.level(), c.after.value_or(c.start)) << c.what;
        // A one-second frame would be slow enough to lower the level, but the measurement is over
        // and later frames are ignored.
        EXPECT_FALSE(rule.addFrame(1.0)) << c.what << ": measured once";
    }
    // Frame times that are no time (a clock that stood still, NaN) are left out, not counted as
    // infinitely fast frames.
    QualityFromFrameRate rule(render::Quality::Medium);
    // Even turns pass NaN and odd turns pass zero. A NaN added to the total would spoil every
    // later comparison with the limit.
    for (int i = 0; i < 1000; ++i) rule.addFrame(i % 2 ? 0.0 : std::nan(""));
    // A thousand calls have added no time, so the measurement has not moved forward.
    EXPECT_TRUE(rule.measuring());
    // With no accepted frame there is no median, and the answer is zero instead of a division by
    // nothing.
    EXPECT_EQ(rule.medianFps(), 0.0);
}

TEST_F(Quality, AChosenLevelIsGivenOrStoredNotTheDefault) {
    auto e = engineWithStores();
    EXPECT_FALSE(qualityChosen(*e, std::nullopt));
    EXPECT_EQ(resolveQuality(*e, std::nullopt, kDefaultQuality), kDefaultQuality);
    // Asked again after resolving, because storing the fallback would turn it into a choice and
    // keep the frame rate rule from lowering it.
    EXPECT_FALSE(qualityChosen(*e, std::nullopt)) << "the default a run falls back on is no choice";
    EXPECT_TRUE(qualityChosen(*e, render::Quality::Medium));
    // What counts is that a level is stored, not which one: medium is a choice here even though a
    // renderer's default is medium too.
    storeQuality(e->service<services::Stores>()->protectedPrefs(), render::Quality::Medium);
    EXPECT_TRUE(qualityChosen(*e, std::nullopt));
    engine::Engine bare(engine::EngineOptions{});
    EXPECT_FALSE(qualityChosen(bare, std::nullopt)) << "no stores, no stored choice";
}

TEST_F(Quality, TheCommandLineTakesTheThreeLevelsAndRefusesOthers) {
    // SetUp leaves the directory absent, and the program runs below are given it.
    std::filesystem::create_directories(dir_);
    // Two frames are enough to show that the option is accepted and the game starts with it.
    const auto good = app_test::runProgram({DRIVESIM_EXE, "--headless", "--quality", "low", "--frames", "2", "--data-dir",
                                            (dir_ / "data").string()},
                                           dir_);
    EXPECT_EQ(good.status, 0) << good.err;
    const auto bad = app_test::runProgram({DRIVESIM_EXE, "--headless", "--quality", "ultra", "--data-dir", (dir_ / "bad").string()}, dir_);
    // Status 2 sets a refused command line apart from a run that started and then failed.
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("--quality"), std::string::npos) << bad.err;
    // The options have to be checked before the stores are opened, or a mistyped level would leave
    // an empty data directory behind.
    EXPECT_FALSE(std::filesystem::exists(dir_ / "bad")) << "refused before the data directory is touched";
}

}  // namespace
