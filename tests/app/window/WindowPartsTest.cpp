// The front end's parts that need no display: frame statistics, option parsing, the overlay, and
// what happens when there is no display at all.

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include <CLI/CLI.hpp>
#include <gtest/gtest.h>
#include <unistd.h>

#include "window/FrameOverlay.h"
#include "FrameStats.h"
#include "platform/ui/DrawList.h"
#include "platform/ui/Font.h"
#include "platform/ui/UiResources.h"
#include "window/Window.h"

TEST(FrameStats, MedianAndOnePercentLow) {
    struct Case {
        std::vector<double> ms;
        double median, slowest1;
    };
    std::vector<double> hundred(100, 10.0);
    hundred[37] = 50.0;  // one slow frame in a hundred is the 1 % low
    std::vector<double> twoHundred(200, 10.0);
    twoHundred[3] = 40.0;
    twoHundred[150] = 30.0;
    twoHundred[151] = 20.0;  // the slowest 1 % of 200 frames is the two slowest
    for (const auto& c : {Case{{16.0}, 16.0, 16.0}, Case{{10, 30, 20, 40}, 25.0, 40.0}, Case{hundred, 10.0, 50.0},
                          Case{twoHundred, 10.0, 35.0}}) {
        const auto s = FrameStats::summarise(c.ms);
        EXPECT_DOUBLE_EQ(s.medianMs, c.median);
        EXPECT_DOUBLE_EQ(s.slowest1Ms, c.slowest1);
        EXPECT_DOUBLE_EQ(s.low1Fps(), 1000.0 / c.slowest1);
    }
    EXPECT_EQ(FrameStats::summarise({}).frames, 0u);

    FrameStats stats;
    for (int i = 0; i < 500; ++i) stats.add(i < 10 ? 1.0 : 0.016);
    EXPECT_EQ(stats.recent().frames, FrameStats::kRecent);
    EXPECT_NEAR(stats.summary(10).worstMs, 16.0, 1e-9);  // the warm-up frames are left out
    EXPECT_NEAR(stats.summary().worstMs, 1000.0, 1e-9);
}

TEST(WindowOptions, ParseSizes) {
    EXPECT_EQ(window::parseSize("1280x720"), glm::ivec2(1280, 720));
    EXPECT_EQ(window::parseSize("640X480"), glm::ivec2(640, 480));
    for (const char* bad : {"", "1280", "x720", "1280x", "0x720", "-5x5", "12 80x720", "99999x10", "1280x720x3"}) {
        EXPECT_FALSE(window::parseSize(bad)) << bad;
    }
}

TEST(WindowOptions, TheCommandLineSetsThemAndRefusesNonsense) {
    const auto parse = [](std::vector<std::string> args, window::WindowOptions& out) {
        CLI::App cli;
        window::addWindowOptions(cli, out);
        args.insert(args.begin(), "drivesim");
        std::vector<const char*> argv;
        for (const auto& a : args) argv.push_back(a.c_str());
        try {
            cli.parse(static_cast<int>(argv.size()), argv.data());
            return true;
        } catch (const CLI::ParseError&) {
            return false;
        }
    };
    window::WindowOptions o;
    ASSERT_TRUE(parse({"--fullscreen", "--size", "800x600", "--vsync", "off", "--screenshot", "a.png", "--at", "2.5"}, o));
    EXPECT_TRUE(o.fullscreen);
    EXPECT_EQ(o.size, glm::ivec2(800, 600));
    EXPECT_FALSE(o.vsync);
    EXPECT_EQ(o.screenshot, std::filesystem::path("a.png"));
    EXPECT_DOUBLE_EQ(o.screenshotAt, 2.5);
    window::WindowOptions defaults;
    ASSERT_TRUE(parse({}, defaults));
    EXPECT_EQ(defaults.size, glm::ivec2(1280, 720));
    EXPECT_TRUE(defaults.vsync);
    EXPECT_FALSE(defaults.screenshot);
    for (const auto& bad : std::vector<std::vector<std::string>>{
             {"--size", "big"}, {"--vsync", "maybe"}, {"--at", "3"}, {"--screenshot", "a.png", "--at", "-1"}}) {
        window::WindowOptions ignored;
        EXPECT_FALSE(parse(bad, ignored)) << bad[0] << " " << bad[1];
    }
}

TEST(FrameOverlay, ItsLinesSitInADarkPanelInTheDefaultFont) {
    ASSERT_TRUE(std::filesystem::exists(ui::kDefaultFontFile)) << ui::kDefaultFontFile << " is missing; scripts/setup installs it";
    auto font = ui::Font::load(ui::kDefaultFontFile);
    ASSERT_TRUE(font) << font.error();
    window::OverlayData data;
    data.recent = FrameStats::summarise({16.0, 17.0, 20.0});
    data.drawList.renderers = 3000;
    data.screen = {1280, 720};
    const auto lines = window::overlayLines(data);
    EXPECT_EQ(lines.front(), "58.8 fps   frame 17.00 ms median, 20.00 ms worst");
    ui::DrawList ui;
    window::buildOverlay(data, **font, ui);
    ASSERT_EQ(ui.items().size(), lines.size() + 1);
    ASSERT_EQ(ui.items().front().kind, ui::DrawItem::Kind::Quad);
    const ui::DrawQuad& panel = ui.quad(ui.items().front());
    ASSERT_EQ(ui.items()[1].kind, ui::DrawItem::Kind::Text);
    const ui::DrawText& first = ui.text(ui.items()[1]);
    EXPECT_EQ(first.text, lines.front());
    EXPECT_EQ(first.font, (*font)->path());  // drawn in the font that measured it
    float widest = 0.0f;
    for (const auto& line : lines) widest = std::max(widest, (*font)->textWidth(line, first.size));
    EXPECT_NEAR(panel.corners[2].x - panel.corners[0].x, widest + 16.0f, 1e-3f);  // the widest line and its margins
}

TEST(Window, WithoutADisplayItSaysSoAndLeavesTheGameUnstarted) {
    const auto data = std::filesystem::temp_directory_path() / ("drivesim-window-nodisplay-" + std::to_string(::getpid()));
    std::filesystem::remove_all(data);
    // As on a server: no X, no Wayland, no driver asked for (SDL would fall back to drawing
    // off-screen, which is no window for a player).
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    ::unsetenv("SDL_VIDEODRIVER");
    GameOptions game;
    game.contentRoot = DRIVESIM_WINDOW_TEST_CONTENT;
    game.dataDir = data;
    testing::internal::CaptureStderr();
    const int status = window::runWindow({}, game);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, window::kNoDisplay);
    // One line of ours (the windowing libraries SDL probes may add their own).
    EXPECT_NE(said.find("drivesim: no display"), std::string::npos) << said;
    std::size_t ours = 0;
    for (std::size_t at = said.find("drivesim:"); at != std::string::npos; at = said.find("drivesim:", at + 1)) ++ours;
    EXPECT_EQ(ours, 1u) << said;
    EXPECT_FALSE(std::filesystem::exists(data));  // the stores were never opened
}
