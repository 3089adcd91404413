// The front end's parts that need no display: frame statistics, option parsing, the overlay, and
// what happens when there is no display at all.

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include <CLI/CLI.hpp>
#include <stb/stb_image_write.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "window/FrameOverlay.h"
#include "window/TextureCache.h"
#include "FrameStats.h"
#include "platform/ui/DrawList.h"
#include "platform/ui/Font.h"
#include "platform/ui/UiResources.h"
#include "window/Window.h"

// Checks window code by its results: frame times reduced to a median and a slowest share, size
// strings and command lines turned into options, overlay text laid out on a panel, a start attempt
// with no display, and PNG files decoded into mipmap chains. The tests share no objects, but
// several write to the temporary directory under names holding the process id, so parallel runs
// stay apart. The overlay test takes its numbers from the same frame summary the first test pins
// down.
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
    // An even count takes the mean of the middle two, so 10, 20, 30, 40 gives 25. The slowest
    // share is at least one frame: one of four is 40, while two of 200 average (40 + 30) / 2 = 35.
    for (const auto& c : {Case{{16.0}, 16.0, 16.0}, Case{{10, 30, 20, 40}, 25.0, 40.0}, Case{hundred, 10.0, 50.0},
                          Case{twoHundred, 10.0, 35.0}}) {
        const auto s = FrameStats::summarise(c.ms);
        EXPECT_DOUBLE_EQ(s.medianMs, c.median);
        EXPECT_DOUBLE_EQ(s.slowest1Ms, c.slowest1);
        EXPECT_DOUBLE_EQ(s.low1Fps(), 1000.0 / c.slowest1);
    }
    // No samples must give an empty summary, not a division by zero or a read past the end.
    EXPECT_EQ(FrameStats::summarise({}).frames, 0u);

    FrameStats stats;
    // Samples go in as seconds and come out as milliseconds: ten frames of 1.0 become 1000 ms, the
    // other 490 become 16 ms.
    for (int i = 0; i < 500; ++i) stats.add(i < 10 ? 1.0 : 0.016);
    // 500 samples are enough to fill the recent window, so its frame count is the window's length.
    EXPECT_EQ(stats.recent().frames, FrameStats::kRecent);
    EXPECT_NEAR(stats.summary(10).worstMs, 16.0, 1e-9);  // the warm-up frames are left out
    EXPECT_NEAR(stats.summary().worstMs, 1000.0, 1e-9);
}

TEST(WindowOptions, ParseSizes) {
    EXPECT_EQ(window::parseSize("1280x720"), glm::ivec2(1280, 720));
    EXPECT_EQ(window::parseSize("640X480"), glm::ivec2(640, 480));
    // One defect each: empty, no separator, no width, no height, a zero side, a negative side, an
    // inner space, a side too large, a third number.
    for (const char* bad : {"", "1280", "x720", "1280x", "0x720", "-5x5", "12 80x720", "99999x10", "1280x720x3"}) {
        EXPECT_FALSE(window::parseSize(bad)) << bad;
    }
}

TEST(WindowOptions, TheCommandLineSetsThemAndRefusesNonsense) {
    const auto parse = [](std::vector<std::string> args, window::WindowOptions& out) {
        CLI::App cli;
        window::addWindowOptions(cli, out);
        // CLI11 takes argv[0] as the program name, so without this entry the first real option
        // would be swallowed.
        args.insert(args.begin(), "drivesim");
        // The pointers refer into args, which must not change from here until the parse is done.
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
    // Besides unreadable values, this covers two rules on the time: it needs a screenshot to go
    // with it, and it may not be negative.
    for (const auto& bad : std::vector<std::vector<std::string>>{
             {"--size", "big"}, {"--vsync", "maybe"}, {"--at", "3"}, {"--screenshot", "a.png", "--at", "-1"}}) {
        // Fresh options each round keep a partly applied parse from reaching the next case.
        window::WindowOptions ignored;
        EXPECT_FALSE(parse(bad, ignored)) << bad[0] << " " << bad[1];
    }
}

TEST(FrameOverlay, ItsLinesSitInADarkPanelInTheDefaultFont) {
    ASSERT_TRUE(std::filesystem::exists(ui::kDefaultFontFile)) << ui::kDefaultFontFile << " is missing; scripts/setup installs it";
    auto font = ui::Font::load(ui::kDefaultFontFile);
    ASSERT_TRUE(font) << font.error();
    window::OverlayData data;
    // The median of 16, 17 and 20 is 17 ms, and 1000 / 17 = 58.8 is the frame rate expected in the
    // first line.
    data.recent = FrameStats::summarise({16.0, 17.0, 20.0});
    data.drawList.renderers = 3000;
    data.screen = {1280, 720};
    const auto lines = window::overlayLines(data);
    EXPECT_EQ(lines.front(), "58.8 fps   frame 17.00 ms median, 20.00 ms worst");
    ui::DrawList ui;
    window::buildOverlay(data, **font, ui);
    // One quad for the panel plus one text item per line; the panel comes first so that the text
    // is drawn over it.
    ASSERT_EQ(ui.items().size(), lines.size() + 1);
    ASSERT_EQ(ui.items().front().kind, ui::DrawItem::Kind::Quad);
    const ui::DrawQuad& panel = ui.quad(ui.items().front());
    ASSERT_EQ(ui.items()[1].kind, ui::DrawItem::Kind::Text);
    const ui::DrawText& first = ui.text(ui.items()[1]);
    EXPECT_EQ(first.text, lines.front());
    EXPECT_EQ(first.font, (*font)->path());  // drawn in the font that measured it
    // All lines are measured at the first line's size, so the width check holds only while the
    // overlay uses one size throughout.
    float widest = 0.0f;
    for (const auto& line : lines) widest = std::max(widest, (*font)->textWidth(line, first.size));
    EXPECT_NEAR(panel.corners[2].x - panel.corners[0].x, widest + 16.0f, 1e-3f);  // the widest line and its margins
}

TEST(Window, WithoutADisplayItSaysSoAndLeavesTheGameUnstarted) {
    const auto data = std::filesystem::temp_directory_path() / ("drivesim-window-nodisplay-" + std::to_string(::getpid()));
    // A directory left by an earlier run would make the final check on its absence fail.
    std::filesystem::remove_all(data);
    // As on a server: no X, no Wayland, no driver asked for (SDL would fall back to drawing
    // off-screen, which is no window for a player).
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    ::unsetenv("SDL_VIDEODRIVER");
    GameOptions game;
    game.contentRoot = DRIVESIM_WINDOW_TEST_CONTENT;
    game.dataDir = data;
    // Capture has to start before the call, and fetching the text below ends it.
    testing::internal::CaptureStderr();
    const int status = window::runWindow({}, game);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, window::kNoDisplay);
    // One line of ours (the windowing libraries SDL probes may add their own).
    EXPECT_NE(said.find("drivesim: no display"), std::string::npos) << said;
    std::size_t ours = 0;
    // Searching again from one past each hit counts every occurrence, so a second message of ours
    // would show.
    for (std::size_t at = said.find("drivesim:"); at != std::string::npos; at = said.find("drivesim:", at + 1)) ++ours;
    EXPECT_EQ(ours, 1u) << said;
    EXPECT_FALSE(std::filesystem::exists(data));  // the stores were never opened
}

// ----- images read for the GL textures (off the GL thread) -----

namespace {

// Expects w * h * 4 bytes of RGBA, rows tightly packed. A failed write is reported but the path is
// still returned; the caller removes the file.
std::filesystem::path writePng(const std::string& name, int w, int h, const std::vector<std::uint8_t>& rgba) {
    const auto file = std::filesystem::temp_directory_path() / ("drivesim-image-" + std::to_string(::getpid()) + "-" + name);
    EXPECT_TRUE(stbi_write_png(file.string().c_str(), w, h, 4, rgba.data(), w * 4));
    return file;
}

}  // namespace

TEST(TextureImages, ADecodedImageIsFlippedAndCarriesItsWholeMipmapChain) {
    // 3 × 2, top row first as files store it: red, green, blue / white, black, grey.
    const std::vector<std::uint8_t> rgba = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255,  //
                                            255, 255, 255, 255, 0, 0, 0, 255, 90, 90, 90, 255};
    const auto file = writePng("odd.png", 3, 2, rgba);
    const window::DecodedImage image = window::decodeImage(file);
    std::filesystem::remove(file);
    // Halving 3 × 2 and rounding down gives 1 × 1 at once, hence two levels.
    ASSERT_EQ(image.levels.size(), 2u) << image.error;
    EXPECT_EQ(image.levels[0].width, 3);
    EXPECT_EQ(image.levels[0].height, 2);
    // v = 0 is the bottom: the file's second row comes first.
    EXPECT_EQ(std::vector<std::uint8_t>(image.levels[0].pixels.begin(), image.levels[0].pixels.begin() + 4),
              (std::vector<std::uint8_t>{255, 255, 255, 255}));
    // A row is 3 texels of 4 bytes, so byte 12 is the red channel of the second row's first texel.
    EXPECT_EQ(image.levels[0].pixels[12], 255) << "red starts the second row";
    // 1 × 1: the odd third column is folded in, so every texel counts: (255+0+0+255+0+90)/6 red.
    ASSERT_EQ(image.levels[1].pixels.size(), 4u);
    EXPECT_EQ(image.levels[1].width, 1);
    EXPECT_EQ(image.levels[1].pixels[0], 100);
    EXPECT_EQ(image.levels[1].pixels[1], 100);  // (0+255+0+255+0+90)/6
    EXPECT_EQ(image.levels[1].pixels[2], 100);  // (0+0+255+255+0+90)/6
    EXPECT_EQ(image.levels[1].pixels[3], 255);

    // Starts from a hand-made base level, so the chain is tested without a file. Each side halves
    // on its own and stays at 1 once there, which is why 4 × 1 goes on to 2 × 1.
    window::DecodedImage wide;
    wide.levels.push_back({8, 2, std::vector<std::uint8_t>(8 * 2 * 4, 7)});
    window::appendMipmaps(wide);
    std::vector<std::pair<int, int>> sizes;
    for (const auto& level : wide.levels) sizes.emplace_back(level.width, level.height);
    EXPECT_EQ(sizes, (std::vector<std::pair<int, int>>{{8, 2}, {4, 1}, {2, 1}, {1, 1}}));
    // Averaging equal texels must give the same value back, also where a level is only one texel
    // high.
    EXPECT_EQ(wide.levels.back().pixels, (std::vector<std::uint8_t>{7, 7, 7, 7}));
}

TEST(TextureImages, UnreadableOrOversizedImagesAreRefusedWithAReason) {
    const auto garbage = std::filesystem::temp_directory_path() / ("drivesim-image-" + std::to_string(::getpid()) + "-garbage.png");
    {
        std::FILE* f = std::fopen(garbage.string().c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("not a picture at all", f);
        std::fclose(f);
    }
    const auto big = writePng("big.png", 64, 4, std::vector<std::uint8_t>(64 * 4 * 4, 200));
    struct Case {
        const char* what;
        std::filesystem::path file;
        int maxSide;
    };
    for (const Case& c : {Case{"missing", "/nonexistent/drivesim/none.png", 4096}, Case{"not an image", garbage, 4096},
                          Case{"wider than allowed", big, 32}}) {
        SCOPED_TRACE(c.what);
        const window::DecodedImage image = window::decodeImage(c.file, c.maxSide);
        EXPECT_TRUE(image.levels.empty());
        EXPECT_FALSE(image.error.empty());
    }
    // The limit is inclusive: 64 wide passes at 64. The widths 64, 32, 16, 8, 4, 2, 1 make seven
    // levels.
    EXPECT_EQ(window::decodeImage(big, 64).levels.size(), 7u);

    // Mutated files: refused, or read with a consistent chain; never a crash.
    std::vector<char> bytes;
    {
        std::FILE* f = std::fopen(big.string().c_str(), "rb");
        ASSERT_NE(f, nullptr);
        // The int keeps a 0xFF byte distinct from EOF, which a char could not.
        for (int ch; (ch = std::fgetc(f)) != EOF;) bytes.push_back(static_cast<char>(ch));
        std::fclose(f);
    }
    // A fixed seed and wrapping 32-bit arithmetic give the same mutations on every run, so a
    // failing round can be repeated.
    std::uint32_t seed = 12345;
    const auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (int round = 0; round < 300; ++round) {
        std::vector<char> mutated = bytes;
        // Overwrites one to eight bytes. The right side of the assignment is evaluated first, so
        // the value is drawn before the position.
        for (int i = 0, n = 1 + static_cast<int>(next() % 8); i < n; ++i) mutated[next() % mutated.size()] = static_cast<char>(next());
        // Every tenth round also cuts the file short, possibly to nothing.
        if (round % 10 == 0) mutated.resize(next() % mutated.size());
        std::FILE* f = std::fopen(garbage.string().c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(mutated.data(), 1, mutated.size(), f);
        std::fclose(f);
        // The side limit also bounds the work when a mutation changes the dimensions in the
        // header.
        const window::DecodedImage image = window::decodeImage(garbage, 256);
        for (const auto& level : image.levels) {
            // Widening before multiplying keeps the expected size from overflowing int.
            ASSERT_EQ(level.pixels.size(), static_cast<std::size_t>(level.width) * static_cast<std::size_t>(level.height) * 4u);
        }
        if (!image.levels.empty()) {
            // A product of 1 means the chain ran all the way down to 1 × 1.
            ASSERT_EQ(image.levels.back().width * image.levels.back().height, 1);
        }
    }
    std::filesystem::remove(garbage);
    std::filesystem::remove(big);
}
