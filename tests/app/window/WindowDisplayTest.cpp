// The window itself, in a virtual display: ctest runs this under xvfb-run with Mesa's software
// renderer. Each test runs the game on a small scene of primitives (content/scenes/
// Primitives.json) and reads back the screenshot it writes:
//   a red cube in the middle, a blue sphere on the left, a yellow cylinder on the right, green
//   ground below a sky, a white wall on a layer the camera does not draw, right in front of it,
//   and a UI root with a magenta square near the top-right corner.

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include <SDL.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <stb/stb_image.h>

#include "GameShell.h"
#include "RunProgram.h"
#include "platform/engine/Log.h"
#include "platform/engine/RenderComponents.h"
#include "platform/render/AdPlaceholderView.h"
#include "platform/render/ShellScreenView.h"
#include "platform/render/UiLayer.h"
#include "platform/services/EmbeddedShell.h"
#include "platform/services/LocalNotificationService.h"
#include "platform/services/ShellBridge.h"
#include "platform/services/ads/SimulatedAdNetworks.h"
#include "platform/ui/UiResources.h"
#include "window/Screenshot.h"
#include "window/Window.h"

namespace {

struct Pixel {
    int r, g, b;
};

struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;
    /// x from the left, y from the top, in fractions of the picture.
    Pixel at(float fx, float fy) const {
        const int x = std::min(width - 1, static_cast<int>(fx * static_cast<float>(width)));
        const int y = std::min(height - 1, static_cast<int>(fy * static_cast<float>(height)));
        const unsigned char* p = rgba.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
        return {p[0], p[1], p[2]};
    }
    std::size_t distinctColours() const {
        std::set<std::uint32_t> seen;
        for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) seen.insert(rgba[i] << 16 | rgba[i + 1] << 8 | rgba[i + 2]);
        return seen.size();
    }
};

::testing::AssertionResult isRed(Pixel p) {
    if (p.r > 110 && p.r > 2 * p.g && p.r > 2 * p.b) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "rgb(" << p.r << ", " << p.g << ", " << p.b << ") is not red";
}
::testing::AssertionResult isBlue(Pixel p) {
    if (p.b > 100 && p.b > p.r + 40 && p.b > p.g + 20) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "rgb(" << p.r << ", " << p.g << ", " << p.b << ") is not blue";
}
::testing::AssertionResult isYellow(Pixel p) {
    if (p.r > 120 && p.g > 90 && p.b < p.g / 2) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "rgb(" << p.r << ", " << p.g << ", " << p.b << ") is not yellow";
}
::testing::AssertionResult isGreen(Pixel p) {
    if (p.g > p.r + 20 && p.g > p.b + 20) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "rgb(" << p.r << ", " << p.g << ", " << p.b << ") is not green";
}
::testing::AssertionResult isMagenta(Pixel p) {
    if (p.r > 240 && p.g < 15 && p.b > 240) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "rgb(" << p.r << ", " << p.g << ", " << p.b << ") is not magenta";
}
::testing::AssertionResult isSky(Pixel p) {
    if (p.b > 150 && p.b >= p.r && p.b >= p.g) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "rgb(" << p.r << ", " << p.g << ", " << p.b << ") is not sky";
}

Picture loadPng(const std::filesystem::path& file) {
    Picture p;
    int channels = 0;
    unsigned char* data = stbi_load(file.string().c_str(), &p.width, &p.height, &channels, 4);
    if (!data) return p;
    p.rgba.assign(data, data + static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height) * 4);
    stbi_image_free(data);
    return p;
}

/// Runs a program (as tests/app/RunProgram.h does: killed past a time-out) with its output, both
/// streams, in `output`; returns its exit status (-1 when it could not start or did not exit).
int runProgram(const std::vector<std::string>& args, const std::filesystem::path& output) {
    const app_test::ProgramRun run = app_test::runProgram(args, output.parent_path(), std::chrono::seconds(120));
    std::ofstream(output) << run.out << run.err;
    return run.status;
}

std::string readText(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class WindowRun : public ::testing::Test {
protected:
    void SetUp() override {
        // ctest runs these under xvfb-run: without a display the set-up is broken, not the test.
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "no display: run this under xvfb-run, as ctest does";
        dir_ = std::filesystem::temp_directory_path() / ("drivesim-window-" + std::to_string(::getpid()) + "-" +
                                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        options.size = {320, 240};
        options.vsync = false;
        options.screenshot = dir_ / "shot.png";
        options.screenshotAt = 0.3;
        game.contentRoot = DRIVESIM_WINDOW_TEST_CONTENT;
        game.dataDir = dir_ / "data";
        hooks.beforeStart = [this](Game& g) {
            engine::registerRenderComponents(g.engine().registry());
            if (beforeStart) beforeStart(g);
        };
        engine::Log::get().addSink(log_);
    }
    void TearDown() override {
        engine::Log::get().removeSink(log_);
        // No load error, no GL error, no mesh refused.
        for (const auto& entry : log_->entries()) EXPECT_LT(entry.level, engine::LogLevel::Warning) << entry.text;
        if (!dir_.empty()) std::filesystem::remove_all(dir_);
    }

    Picture run() {
        status = window::runWindow(options, game, hooks);
        return loadPng(dir_ / "shot.png");
    }

    window::WindowOptions options;
    GameOptions game;
    window::WindowHooks hooks;
    std::function<void(Game&)> beforeStart;
    int status = -1;
    std::filesystem::path dir_;
    std::shared_ptr<engine::CaptureSink> log_ = std::make_shared<engine::CaptureSink>();
};

class ColourSquare final : public render::UiLayer {
public:
    void buildUi(ui::DrawList& out, const render::UiFrame& frame) override {
        out.addQuad(ui::DrawQuad::rect({static_cast<float>(frame.screenSize.x) - 40.0f, 0.0f, 40.0f, 40.0f}, {1.0f, 0.0f, 1.0f, 1.0f}));
        ui::DrawQuad clipped = ui::DrawQuad::rect({0.0f, 0.0f, 100.0f, 100.0f}, {0.0f, 1.0f, 1.0f, 1.0f});
        clipped.clipped = true;
        clipped.clip = {0.0f, 0.0f, 20.0f, 20.0f};  // drawn 20 × 20
        out.addQuad(clipped);
    }
};

/// Three white lines on black, 40 px: Chinese in the Default font (DejaVu Sans, which lacks
/// it), the same in Droid Sans Fallback itself at the same em size, and as many replacement
/// glyphs.
class ChineseLines final : public render::UiLayer {
public:
    explicit ChineseLines(ui::UiResources& fonts) : fonts_(fonts) {}
    void buildUi(ui::DrawList& out, const render::UiFrame& frame) override {
        out.addQuad(ui::DrawQuad::rect({0.0f, 0.0f, static_cast<float>(frame.screenSize.x), static_cast<float>(frame.screenSize.y)},
                                       {0.0f, 0.0f, 0.0f, 1.0f}));
        const ui::Font& chain = fonts_.font("");
        const ui::Font& droid = fonts_.fontFile(ui::kDefaultFallbackFontFile);
        ui::DrawText run;
        run.size = 40.0f;
        run.position = {10.0f, 180.0f};
        out.addText(run, kText);
        run.font = droid.path();
        run.size = 40.0f * chain.emSize(1.0f) / droid.emSize(1.0f);
        run.position = {10.0f, 100.0f};
        out.addText(run, kText);
        run.font = {};
        run.size = 40.0f;
        run.position = {10.0f, 20.0f};
        out.addText(run, "\uFFFD\uFFFD\uFFFD\uFFFD");
    }
    static constexpr const char* kText = "广告获取";

private:
    ui::UiResources& fonts_;
};

}  // namespace

TEST_F(WindowRun, ChineseTextIsDrawnWithTheFallbackFontsGlyphs) {
    beforeStart = [](Game& g) { g.engine().provide<render::UiLayer>(std::make_shared<ChineseLines>(ui::UiResources::of(g.engine()))); };
    const Picture shot = run();
    ASSERT_EQ(status, 0);
    // Lit pixels of each line's band (rows from the top; baselines at 60, 140 and 220).
    const auto lit = [&](int top, int bottom) {
        std::vector<bool> mask;
        for (int y = top; y < bottom; ++y) {
            for (int x = 0; x < 200; ++x) {
                const Pixel p = shot.at((static_cast<float>(x) + 0.5f) / 320.0f, (static_cast<float>(y) + 0.5f) / 240.0f);
                mask.push_back(p.r + p.g + p.b > 380);
            }
        }
        return mask;
    };
    const auto count = [](const std::vector<bool>& m) { return std::count(m.begin(), m.end(), true); };
    const auto differing = [](const std::vector<bool>& a, const std::vector<bool>& b) {
        std::size_t n = 0;
        for (std::size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
        return static_cast<long>(n);
    };
    const auto chinese = lit(20, 70), droid = lit(100, 150), boxes = lit(180, 230);
    ASSERT_GT(count(chinese), 400) << "the ideographs are drawn";
    EXPECT_LT(differing(chinese, droid), count(chinese) / 4) << "they are Droid Sans Fallback's glyphs";
    EXPECT_GT(differing(chinese, boxes), count(chinese) / 2) << "not replacement boxes";
}

TEST_F(WindowRun, DrawsTheMainCamerasViewOfTheScene) {
    const Picture shot = run();
    ASSERT_EQ(status, 0);
    ASSERT_EQ(shot.width, 320);
    ASSERT_EQ(shot.height, 240);
    EXPECT_GT(shot.distinctColours(), 200u);  // shaded, not flat
    EXPECT_TRUE(isRed(shot.at(0.5f, 0.5f)));  // the wall on the hidden layer is not drawn over it
    EXPECT_TRUE(isBlue(shot.at(0.23f, 0.5f)));
    EXPECT_TRUE(isYellow(shot.at(0.77f, 0.5f)));
    EXPECT_TRUE(isGreen(shot.at(0.5f, 0.95f)));
    EXPECT_TRUE(isSky(shot.at(0.5f, 0.05f)));
    EXPECT_TRUE(isMagenta(shot.at(0.9f, 0.133f)));  // the UI toolkit's root, on top
    // The sun lights the faces turned to it: the cube's two visible sides differ in brightness.
    const Pixel left = shot.at(0.45f, 0.52f), right = shot.at(0.56f, 0.52f);
    EXPECT_GT(std::abs(left.r - right.r), 12) << left.r << " vs " << right.r;
}

TEST_F(WindowRun, TheUiLayerAndTheOverlayAreDrawnOnTop) {
    options.overlay = true;
    beforeStart = [](Game& g) { g.engine().provide<render::UiLayer>(std::make_shared<ColourSquare>()); };
    const Picture shot = run();
    ASSERT_EQ(status, 0);
    EXPECT_TRUE(isMagenta(shot.at(0.97f, 0.97f)));
    const Pixel cyan = shot.at(0.03f, 0.97f);
    EXPECT_TRUE(cyan.r < 15 && cyan.g > 240 && cyan.b > 240);
    EXPECT_TRUE(isGreen(shot.at(0.1f, 0.8f)));  // outside the clip rectangle
    // The overlay: a dark panel top-left with light text in it (the badge takes no input, so the
    // overlay need not keep clear of it).
    int dark = 0, text = 0;
    for (int y = 12; y < 48; ++y) {
        for (int x = 12; x < 120; ++x) {
            const Pixel p = shot.at(static_cast<float>(x) / 320.0f, static_cast<float>(y) / 240.0f);
            if (p.r + p.g + p.b < 330) ++dark;
            if (p.g > 200) ++text;
        }
    }
    EXPECT_GT(dark, 1000);
    EXPECT_GT(text, 30);
}

TEST_F(WindowRun, ANotificationDueWhileTheGameRunsIsDrawnAsAToastNearTheTop) {
    beforeStart = [](Game& g) {
        services::LocalNotification n;
        n.id = 1;
        n.title = "Reward ready";
        g.engine().service<services::LocalNotificationService>()->schedule(n, 0);  // due at once
    };
    const Picture shot = run();
    ASSERT_EQ(status, 0);
    // A dark strip across the top middle (over the sky), with white text in it.
    int dark = 0, white = 0;
    for (int y = 40; y < 80; ++y) {
        for (int x = 110; x < 210; ++x) {
            const Pixel p = shot.at(static_cast<float>(x) / 320.0f, static_cast<float>(y) / 240.0f);
            if (p.r + p.g + p.b < 220) ++dark;  // the sky and the ground behind are far brighter
            if (p.r > 200 && p.g > 200 && p.b > 200) ++white;
        }
    }
    EXPECT_GT(dark, 800);
    EXPECT_GT(white, 20);
    EXPECT_TRUE(isSky(shot.at(0.5f, 0.02f)));  // above it
}

TEST_F(WindowRun, ResizingKeepsTheViewFillingTheWindow) {
    options.screenshotAt = 0.6;
    hooks.afterFrame = [](Game& g) {
        if (g.engine().frameCount() == 3) SDL_SetWindowSize(SDL_GL_GetCurrentWindow(), 400, 200);
    };
    const Picture shot = run();
    ASSERT_EQ(status, 0);
    ASSERT_EQ(shot.width, 400);
    ASSERT_EQ(shot.height, 200);
    EXPECT_TRUE(isRed(shot.at(0.5f, 0.5f)));
    EXPECT_TRUE(isSky(shot.at(0.02f, 0.02f)));
    EXPECT_TRUE(isSky(shot.at(0.98f, 0.02f)));
    EXPECT_TRUE(isGreen(shot.at(0.98f, 0.98f)));
    // The UI root rescaled to the new height (5/6 of a pixel per unit): its 24-unit square, 20 units
    // from the top-right corner, covers x 363…383 and y 17…37 from the top now.
    EXPECT_TRUE(isMagenta(shot.at(0.933f, 0.133f)));
    EXPECT_FALSE(isMagenta(shot.at(0.88f, 0.133f)));
    EXPECT_FALSE(isMagenta(shot.at(0.985f, 0.133f)));
}

TEST_F(WindowRun, FeedsInputKeepsTheScreenAwakeAndClosesOnRequest) {
    options.screenshot.reset();
    std::vector<std::string> seen;
    hooks.afterFrame = [&seen](Game& g) {
        engine::Engine& e = g.engine();
        const auto frame = e.frameCount();
        if (frame == 2) {
            SDL_Event key{};
            key.type = SDL_KEYDOWN;
            key.key.keysym.sym = SDLK_RETURN;
            SDL_PushEvent(&key);
            e.application().setScreenSleepTimeout(engine::Application::kNeverSleep);
        }
        if (frame == 3) {
            if (e.input().keyPressed(engine::Key::Return)) seen.push_back("return down");
            if (!SDL_IsScreenSaverEnabled()) seen.push_back("screen kept awake");
            e.application().setScreenSleepTimeout(60);
        }
        if (frame == 4) {
            if (SDL_IsScreenSaverEnabled()) seen.push_back("screen may sleep");
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
        }
    };
    run();
    EXPECT_EQ(status, 0);
    EXPECT_EQ(seen, (std::vector<std::string>{"return down", "screen kept awake", "screen may sleep"}));
}

// The embedded shell's screens in the window: a rewarded video covers the game; a click on its
// close button ends it early and the back key closes an interstitial, and neither reaches the
// game's input (its HUD buttons, its back-key handlers).
TEST_F(WindowRun, ShellScreensCoverTheGameAndTakeTheClicksAndTheBackKey) {
    options.screenshot.reset();
    std::vector<std::string> answers, leaks;
    bool coveredMidVideo = false;
    // Pushes a click (down and up) at the centre of the screen's button for `action`.
    const auto click = [](Game& g, services::ShellAction action) {
        engine::Engine& e = g.engine();
        const glm::ivec2 size(e.application().screenWidth(), e.application().screenHeight());
        const render::UiFrame frame{size, &ui::UiResources::of(e).font("")};
        for (const auto& b : render::layoutShellScreenButtons(currentEmbeddedShell(e)->screen(), frame)) {
            if (b.action != action) continue;
            for (const Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
                SDL_Event m{};
                m.type = type;
                m.button.button = SDL_BUTTON_LEFT;
                m.button.x = static_cast<int>(b.rect.x + b.rect.width * 0.5f);  // a 1:1 window on Xvfb
                m.button.y = size.y - static_cast<int>(b.rect.y + b.rect.height * 0.5f);
                SDL_PushEvent(&m);
            }
        }
    };
    hooks.afterFrame = [&](Game& g) {
        engine::Engine& e = g.engine();
        services::ShellBridge* bridge = services::ShellBridge::of(e);
        const auto frame = e.frameCount();
        if (frame > 4 && !e.input().pointers().empty()) leaks.push_back("a pointer at frame " + std::to_string(frame));
        if (frame > 4 && (e.input().keyPressed(engine::kBackKey) || e.input().keyReleased(engine::kBackKey))) {
            leaks.push_back("the back key at frame " + std::to_string(frame));
        }
        if (frame == 3) {
            bridge->setReceiver([&answers](const services::ShellMessage& m) { answers.push_back(m.method); });
            bridge->call("TestADShowVideo", "BtFreeMode");
        }
        if (frame == 5) {
            // Dark all over (the red cube, the sky and the ground are gone), the countdown running.
            const window::Image shot = window::readFramebuffer({e.application().screenWidth(), e.application().screenHeight()});
            std::size_t dark = 0;
            for (std::size_t i = 0; i + 3 < shot.pixels.size(); i += 4) {
                if (shot.pixels[i] + shot.pixels[i + 1] + shot.pixels[i + 2] < 60) ++dark;
            }
            coveredMidVideo = dark > shot.pixels.size() / 4 * 8 / 10 && currentEmbeddedShell(e)->screen().secondsLeft > 1.0;
            click(g, services::ShellAction::Close);
        }
        if (frame == 8) {
            if (currentEmbeddedShell(e)->showing()) leaks.push_back("the video is still up");
            bridge->call("ADInterstitial", "");
        }
        if (frame == 10) {
            SDL_Event key{};
            key.type = SDL_KEYDOWN;
            key.key.keysym.sym = SDLK_ESCAPE;
            SDL_PushEvent(&key);
            key.type = SDL_KEYUP;
            SDL_PushEvent(&key);
        }
        if (frame == 13) {
            if (currentEmbeddedShell(e)->showing()) leaks.push_back("the interstitial is still up");
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
        }
    };
    run();
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(coveredMidVideo);
    EXPECT_EQ(answers, std::vector<std::string>{"callFail"}) << "closed early: no reward";
    EXPECT_TRUE(leaks.empty()) << leaks.front();
}

TEST_F(WindowRun, TheAdBannerStripAndTheInterstitialAreDrawnAndTheCloseButtonClosesIt) {
    options.screenshot.reset();
    std::vector<std::string> leaks;
    std::shared_ptr<services::InterstitialAd> interstitial;
    std::shared_ptr<services::BannerView> banner;
    bool bannerDrawn = false, covered = false, closed = false;
    int pressedAt = -1, shownAt = -1;
    // A light pixel row near the bottom edge (the banner) over the test scene's dark ground.
    const auto lightShare = [](const window::Image& shot, int row) {
        std::size_t light = 0;
        const std::size_t width = static_cast<std::size_t>(shot.width);
        for (std::size_t x = 0; x < width; ++x) {
            const std::size_t i = (static_cast<std::size_t>(row) * width + x) * 4;
            if (shot.pixels[i] + shot.pixels[i + 1] + shot.pixels[i + 2] > 600) ++light;
        }
        return static_cast<double>(light) / static_cast<double>(width);
    };
    const auto push = [](Uint32 type, int x, int y) {
        SDL_Event m{};
        m.type = type;
        m.button.button = SDL_BUTTON_LEFT;
        m.button.x = x;
        m.button.y = y;
        SDL_PushEvent(&m);
    };
    hooks.afterFrame = [&](Game& g) {
        engine::Engine& e = g.engine();
        services::SimulatedAdNetworks* networks = services::SimulatedAdNetworks::of(e);
        if (!networks) {
            leaks.push_back("no ad networks");
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
            return;
        }
        const glm::ivec2 size(e.application().screenWidth(), e.application().screenHeight());
        const auto frame = e.frameCount();
        if (frame == 3) {
            interstitial = networks->createInterstitial("unit");
            banner = networks->createBanner("unit", services::AdPosition::Bottom);
            interstitial->loadAd({});
            banner->loadAd({});
        }
        if (frame > 3 && pressedAt < 0 && interstitial->isLoaded() && networks->screen().banner) {
            // The banner's rows are light (rows counted from the top of the picture).
            const window::Image shot = window::readFramebuffer(size);
            const ui::Rect strip = render::adBannerRect({size, nullptr}, services::AdPosition::Bottom);
            bannerDrawn = lightShare(shot, size.y - static_cast<int>(strip.height * 0.15f)) > 0.6 && lightShare(shot, size.y / 2) < 0.2;
            // A press on the banner is the banner's: the engine sees no pointer.
            push(SDL_MOUSEBUTTONDOWN, size.x / 2, size.y - 3);
            pressedAt = static_cast<int>(frame);
        }
        if (pressedAt >= 0 && frame == pressedAt + 1) {
            if (!e.input().pointers().empty()) leaks.push_back("a press on the banner reached the game");
            push(SDL_MOUSEBUTTONUP, size.x / 2, size.y - 3);
            interstitial->show();
            shownAt = static_cast<int>(frame);
        }
        if (shownAt >= 0 && frame == shownAt + 2) {
            const window::Image shot = window::readFramebuffer(size);
            covered = lightShare(shot, size.y - 3) < 0.05;  // the interstitial covers the banner too
            const services::ShellScreen screen = render::adInterstitialScreen(networks->screen());
            const render::UiFrame uiFrame{size, &ui::UiResources::of(e).font("")};
            for (const auto& b : render::layoutShellScreenButtons(screen, uiFrame)) {
                push(SDL_MOUSEBUTTONDOWN, static_cast<int>(b.rect.x + b.rect.width * 0.5f), size.y - static_cast<int>(b.rect.y + b.rect.height * 0.5f));
                push(SDL_MOUSEBUTTONUP, static_cast<int>(b.rect.x + b.rect.width * 0.5f), size.y - static_cast<int>(b.rect.y + b.rect.height * 0.5f));
            }
        }
        if (shownAt >= 0 && frame > shownAt + 2 && !e.input().pointers().empty()) leaks.push_back("a click on the ad reached the game");
        if (shownAt >= 0 && frame == shownAt + 5) {
            closed = !networks->screen().interstitial && networks->counts().interstitialCloses == 1;
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
        }
        if (frame > 2000) {
            leaks.push_back("the ads never loaded");
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
        }
    };
    run();
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(bannerDrawn) << "a light strip along the bottom";
    EXPECT_TRUE(covered);
    EXPECT_TRUE(closed);
    EXPECT_TRUE(leaks.empty()) << leaks.front();
}

// The executable as a player starts it; ctest names it in DRIVESIM_EXE.
const char* drivesimExecutable() {
    const char* exe = std::getenv("DRIVESIM_EXE");
    return exe && *exe ? exe : nullptr;
}

TEST_F(WindowRun, DrivesimWritesAScreenshotOfTheScene) {
    const char* exe = drivesimExecutable();
    ASSERT_NE(exe, nullptr) << "DRIVESIM_EXE does not name the drivesim executable (ctest sets it)";
    const auto log = dir_ / "drivesim.txt";
    ASSERT_EQ(runProgram({exe, "--help"}, log), 0) << readText(log);
    EXPECT_NE(readText(log).find("--screenshot"), std::string::npos) << readText(log);

    const auto shotFile = dir_ / "drivesim.png";
    const int exit = runProgram({exe, "--content", DRIVESIM_WINDOW_TEST_CONTENT, "--data-dir", (dir_ / "data").string(), "--size",
                                 "320x240", "--vsync", "off", "--screenshot", shotFile.string(), "--at", "2"},
                                log);
    ASSERT_EQ(exit, 0) << readText(log);
    const Picture shot = loadPng(shotFile);
    ASSERT_EQ(shot.width, 320) << readText(log);
    EXPECT_GT(shot.distinctColours(), 200u) << readText(log);
    EXPECT_TRUE(isRed(shot.at(0.5f, 0.5f))) << readText(log);
    EXPECT_TRUE(isSky(shot.at(0.5f, 0.05f)));
}

// Under the virtual display GL is Mesa's software rasteriser: without a level given or stored the
// window draws at medium there too (it says it found a software rasteriser), and stores nothing;
// a level given is drawn and kept.
TEST_F(WindowRun, ASoftwareRasteriserDrawsAtMediumUnlessALevelIsChosen) {
    const char* exe = drivesimExecutable();
    ASSERT_NE(exe, nullptr) << "DRIVESIM_EXE does not name the drivesim executable (ctest sets it)";
    const auto log = dir_ / "drivesim.txt";
    const auto data = (dir_ / "data").string();
    const std::vector<std::string> base = {exe, "--content", DRIVESIM_WINDOW_TEST_CONTENT, "--data-dir", data, "--size", "160x120",
                                           "--vsync", "off", "--frames", "3"};
    ASSERT_EQ(runProgram(base, log), 0) << readText(log);
    EXPECT_NE(readText(log).find("Drawing at Medium quality on llvmpipe"), std::string::npos) << readText(log);
    EXPECT_NE(readText(log).find("a software rasteriser"), std::string::npos) << readText(log);

    auto chosen = base;
    chosen.insert(chosen.end(), {"--quality", "low"});
    ASSERT_EQ(runProgram(chosen, log), 0) << readText(log);
    EXPECT_NE(readText(log).find("Drawing at Low quality"), std::string::npos) << readText(log);
    ASSERT_EQ(runProgram(base, log), 0) << readText(log);
    EXPECT_NE(readText(log).find("Drawing at Low quality"), std::string::npos) << "the chosen level is kept: " << readText(log);
}

// `--quality auto` (the browser build's way): a level nobody chose is measured over the first
// seconds of driving and not stored; a stored level is drawn as it is, unmeasured. (Which level
// the measurement picks depends on the machine: the rule itself is tested in test_app.) The
// shipped content's free mode: the frames measured are those with the player car in the world.
TEST_F(WindowRun, AutoQualityMeasuresTheFirstSecondsOfDrivingUnlessALevelIsStored) {
    const char* exe = drivesimExecutable();
    ASSERT_NE(exe, nullptr) << "DRIVESIM_EXE does not name the drivesim executable (ctest sets it)";
    const auto log = dir_ / "drivesim.txt";
    const auto script = dir_ / "drive.txt";
    {
        std::ofstream out(script);
        out << "wait-until game.gameSceneLoadedFrame != null timeout 60s\n"
               "expect-log \"the first seconds' frame rate may lower it\"\n"
               "wait 6s\n"
               "expect-log \"The first seconds of driving ran at a median of \"\n";
    }
    const auto data = (dir_ / "data").string();
    const std::vector<std::string> base = {exe, "--data-dir", data, "--size", "160x120", "--vsync", "off", "--mode", "free",
                                           "--quality", "auto"};
    auto measured = base;
    measured.insert(measured.end(), {"--script", script.string()});
    ASSERT_EQ(runProgram(measured, log), 0) << readText(log);
    EXPECT_EQ(readText(log).find("The first seconds of driving ran"), readText(log).rfind("The first seconds of driving ran"))
        << "measured once: " << readText(log);
    ASSERT_EQ(runProgram({exe, "--data-dir", data, "--size", "160x120", "--vsync", "off", "--frames", "3", "--quality", "low"}, log), 0)
        << readText(log);
    auto stored = base;
    stored.insert(stored.end(), {"--seconds", "6"});
    ASSERT_EQ(runProgram(stored, log), 0) << readText(log);
    EXPECT_NE(readText(log).find("Drawing at Low quality"), std::string::npos) << "the stored level: " << readText(log);
    EXPECT_EQ(readText(log).find("The first seconds of driving ran"), std::string::npos) << "a stored level is not measured: " << readText(log);
}

// A script drives the window as it drives the headless runner, with `screenshot FILE` on top:
// each picture is the frame drawn after the commands before it, and the report is written.
TEST_F(WindowRun, RunsAScriptThatTakesScreenshotsAndWritesAReport) {
    options.screenshot.reset();
    const auto script = dir_ / "script.txt";
    const auto first = dir_ / "first.png", second = dir_ / "second.png";
    std::ofstream(script) << "wait 3\n"
                             "screenshot \"" << first.string() << "\"\n"
                             "expect frames == 4\n"
                             "wait 0.2s\n"
                             "screenshot " << second.string() << "\n"
                             "expect scenes.0.name == Primitives\n";
    ScriptRunOptions run;
    run.script = script;
    run.report = dir_ / "report.json";
    status = window::runWindow(options, game, hooks, run);
    ASSERT_EQ(status, 0);
    for (const auto& file : {first, second}) {
        const Picture shot = loadPng(file);
        ASSERT_EQ(shot.width, 320) << file;
        EXPECT_TRUE(isRed(shot.at(0.5f, 0.5f))) << file;
        EXPECT_TRUE(isSky(shot.at(0.5f, 0.05f))) << file;
    }
    const auto report = nlohmann::json::parse(readText(dir_ / "report.json"), nullptr, false);
    ASSERT_TRUE(report.is_object());
    EXPECT_GE(report["simulatedSeconds"].get<double>(), 0.2);
    EXPECT_EQ(report["scenes"][0]["name"], "Primitives");
    EXPECT_TRUE(report.contains("hud"));  // every section of the headless report
}

TEST_F(WindowRun, AScriptThatFailsOrIsCutShortFailsTheRun) {
    options.screenshot.reset();
    std::ofstream(dir_ / "failing.txt") << "wait 2\nexpect frames > 100\n";
    ScriptRunOptions run;
    run.script = dir_ / "failing.txt";
    run.report = dir_ / "report.json";
    EXPECT_EQ(window::runWindow(options, game, hooks, run), 1);
    EXPECT_EQ(nlohmann::json::parse(readText(dir_ / "report.json"), nullptr, false)["frames"], 2);

    // Closing the window before the script ends.
    std::ofstream(dir_ / "long.txt") << "wait 100s\n";
    run.script = dir_ / "long.txt";
    hooks.afterFrame = [](Game& g) {
        if (g.engine().frameCount() == 2) {
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
        }
    };
    EXPECT_EQ(window::runWindow(options, game, hooks, run), 1);

    // A bad line is refused before any window opens.
    std::ofstream(dir_ / "bad.txt") << "screenshot\n";
    run.script = dir_ / "bad.txt";
    EXPECT_EQ(window::runWindow(options, game, hooks, run), 2);
}

// The executable with a script in the window, as a person runs it.
TEST_F(WindowRun, DrivesimRunsAScriptInTheWindow) {
    const char* exe = drivesimExecutable();
    ASSERT_NE(exe, nullptr) << "DRIVESIM_EXE does not name the drivesim executable (ctest sets it)";
    const auto shotFile = dir_ / "scripted.png";
    std::ofstream(dir_ / "script.txt") << "wait 5\nscreenshot " << shotFile.string() << "\nquit\n";
    const auto log = dir_ / "drivesim.txt";
    const int exit = runProgram({exe, "--content", DRIVESIM_WINDOW_TEST_CONTENT, "--data-dir", (dir_ / "data").string(), "--size",
                                 "240x320", "--vsync", "off", "--script", (dir_ / "script.txt").string(), "--report",
                                 (dir_ / "report.json").string()},
                                log);
    ASSERT_EQ(exit, 0) << readText(log);
    const Picture shot = loadPng(shotFile);
    EXPECT_EQ(shot.width, 240) << readText(log);
    EXPECT_EQ(shot.height, 320) << readText(log);
    EXPECT_TRUE(isRed(shot.at(0.5f, 0.5f))) << readText(log);
    EXPECT_EQ(nlohmann::json::parse(readText(dir_ / "report.json"), nullptr, false)["frames"], 6) << readText(log);
}
