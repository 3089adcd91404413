// The embedded shell's screens as the window draws them: at every screen shape the buttons are on
// the screen, apart, and hit where they are drawn; no text runs off the screen, out of its button
// or under a button.

#include <gtest/gtest.h>

#include "platform/render/ShellScreenView.h"
#include "platform/ui/Font.h"

namespace {

using services::ShellAction;
using Kind = services::ShellScreen::Kind;

// The name is more than a trace label: a name starting with "long" also exempts the case from the
// check that the title is drawn whole.
struct Case {
    const char* name;
    services::ShellScreen screen;
};

/// The screens as the embedded shell makes them, some with texts far longer than the shipped ones.
std::vector<Case> screens() {
    std::vector<Case> cases;
    // Runs a fresh shell through one call and one update, then returns its screen. The return type
    // is deduced as a value, so the screen is a copy that outlives the local shell. The settings
    // come in by value too, which lets one set serve several cases.
    const auto shown = [](services::EmbeddedShellSettings settings, const char* method, double seconds) {
        services::EmbeddedShell shell(std::move(settings), {});
        shell.call({method, std::string("slot")});
        std::vector<services::ShellMessage> out;
        shell.update(seconds, true, 64, out);
        return shell.screen();
    };
    services::EmbeddedShellSettings plain;
    plain.texts.privacy = {"drivesim keeps its settings on this device only.", "The embedded shell sends nothing anywhere."};
    // The two video cases differ in the time fed to the update after the call, 2.2 s here and 10 s
    // in the next, to catch the screen at different moments.
    cases.push_back({"video counting down", shown(plain, "TestADShowVideo", 2.2)});
    cases.push_back({"video watched", shown(plain, "ADShowVideo", 10.0)});
    cases.push_back({"interstitial", shown(plain, "ADInterstitial", 0.0)});
    cases.push_back({"quit dialog", shown(plain, "ADShowQuit", 0.0)});
    cases.push_back({"privacy page", shown(plain, "YinSiZhengCe", 0.0)});

    services::EmbeddedShellSettings wordy;
    const std::string sentence = "A sentence that goes on and on about what the channel does with the player's data, ";
    std::string paragraph;
    // One sentence has 83 characters. At the smallest size allowed below, 14, and 0.55 × size per
    // character, that is about 639 px, twice the width of the 320 px screen. Six of them make a
    // paragraph and thirty paragraphs the page, so the view has to break lines and stop before the
    // text leaves the screen.
    for (int i = 0; i < 6; ++i) paragraph += sentence;
    wordy.texts.moreGamesTitle = "More games from the channel, every one of them worth a try this very evening";
    wordy.texts.moreGames.assign(30, paragraph);
    wordy.texts.quitTitle = "Do you really want to leave the city and quit the game now, with the engine still warm?";
    wordy.texts.yes = "Yes, quit the game and close everything right now";
    wordy.texts.no = "No";
    wordy.texts.close = "Close this page and go back to the game";
    wordy.texts.videoDone = "Reward granted. " + sentence + sentence;
    cases.push_back({"long page", shown(wordy, "ADShowMoreExciting", 0.0)});
    cases.push_back({"long quit dialog", shown(wordy, "ADShowQuit", 0.0)});
    cases.push_back({"long video texts", shown(wordy, "ADShowVideo", 10.0)});
    return cases;
}

// The comparisons are strict, so rectangles that only share an edge do not overlap: 0 to 10 beside
// 10 to 20 fails 10 < 10.
bool overlaps(const ui::Rect& a, const ui::Rect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// The buttons are laid out first and the drawn texts are then held against those rectangles, so
// layout and drawing have to agree on where a button is.
TEST(ShellScreenView, ButtonsAndTextsStayOnEveryScreenShape) {
    const std::unique_ptr<ui::Font> font = ui::Font::estimate("none.ttf");  // 0.55 × size per character
    for (const glm::ivec2 size : {glm::ivec2(1280, 720), glm::ivec2(720, 1280), glm::ivec2(2400, 1080), glm::ivec2(320, 240)}) {
        const ui::Rect whole{0, 0, static_cast<float>(size.x), static_cast<float>(size.y)};
        for (const Case& c : screens()) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(size.x) + "x" + std::to_string(size.y));
            const render::UiFrame frame{size, font.get()};
            const auto buttons = render::layoutShellScreenButtons(c.screen, frame);
            // The order is fixed as well as the count: No comes first, Yes second, and Yes is the
            // one that stands out.
            if (c.screen.kind == Kind::QuitDialog) {
                ASSERT_EQ(buttons.size(), 2u);
                EXPECT_EQ(buttons[0].action, ShellAction::No);
                EXPECT_EQ(buttons[1].action, ShellAction::Yes);
                EXPECT_TRUE(buttons[1].primary);
            } else {
                ASSERT_EQ(buttons.size(), 1u);
                EXPECT_EQ(buttons[0].action, ShellAction::Close);
                EXPECT_EQ(buttons[0].primary, c.screen.rewarded) << "the close button stands out once the reward is in";
            }
            for (std::size_t i = 0; i < buttons.size(); ++i) {
                const ui::Rect& r = buttons[i].rect;
                EXPECT_GE(r.x, 0.0f);
                EXPECT_GE(r.y, 0.0f);
                EXPECT_LE(r.x + r.width, whole.width);
                EXPECT_LE(r.y + r.height, whole.height);
                // The minimum holds on the 320x240 screen too, so buttons may not simply shrink
                // with the screen.
                EXPECT_GE(r.height, 44.0f) << "big enough to tap";
                for (std::size_t j = i + 1; j < buttons.size(); ++j) EXPECT_FALSE(overlaps(r, buttons[j].rect));
                // Clicked where it is drawn, and nowhere else.
                EXPECT_EQ(render::shellScreenActionAt(buttons, {r.x + r.width * 0.5f, r.y + r.height * 0.5f}), buttons[i].action);
            }
            // A point in the lower left corner belongs to no button, and a miss has to come back
            // as nullopt rather than as the nearest action.
            EXPECT_EQ(render::shellScreenActionAt(buttons, {1.0f, 1.0f}), std::nullopt);

            ui::DrawList out;
            render::buildShellScreen(c.screen, frame, out);
            // Asserted rather than expected, because front() on an empty list is undefined.
            ASSERT_FALSE(out.quads().empty());
            // First the whole screen: opaque for a video or an ad, a dimmer over the game otherwise.
            const ui::DrawQuad& back = out.quads().front();
            EXPECT_EQ(back.corners[0], glm::vec2(0, 0));
            EXPECT_EQ(back.corners[2], glm::vec2(whole.width, whole.height));
            const bool fullScreen = c.screen.kind == Kind::Video || c.screen.kind == Kind::Interstitial;
            // Comparing the two truths checks both directions: a video or an ad must be opaque,
            // and a dialog or a page must not be.
            EXPECT_EQ(back.color.a == 1.0f, fullScreen);
            EXPECT_LT(back.color.r + back.color.g + back.color.b, 0.5f) << "dark";

            bool titleShown = false;
            std::size_t labels = 0;
            for (const ui::DrawText& t : out.texts()) {
                // The position is the left end of the baseline and the descent is negative. With
                // an ascent of 16, a descent of -4 and a baseline at 100, the box runs from 96 to
                // 116.
                const ui::Rect box{t.position.x, t.position.y + font->descent(t.size), t.width, font->ascent(t.size) - font->descent(t.size)};
                EXPECT_GE(box.x, 0.0f) << t.text;
                EXPECT_LE(box.x + box.width, whole.width) << t.text;
                EXPECT_GE(box.y, 0.0f) << t.text;
                EXPECT_LE(box.y + box.height, whole.height) << t.text;
                EXPECT_GE(t.size, 14.0f);
                if (t.text == c.screen.title) titleShown = true;
                for (const auto& b : buttons) {
                    const ui::Rect& r = b.rect;
                    // A text that touches a button at all has to lie wholly inside it. Page text
                    // sliding under a button fails either these bounds or the label count after
                    // the loop.
                    if (!overlaps(box, r)) continue;
                    ++labels;
                    EXPECT_GE(box.x, r.x) << t.text;
                    EXPECT_LE(box.x + box.width, r.x + r.width) << t.text;
                    EXPECT_GE(box.y, r.y) << t.text;
                    EXPECT_LE(box.y + box.height, r.y + r.height) << t.text;
                }
            }
            EXPECT_EQ(labels, buttons.size()) << "one label in each button, nothing else on one";
            // Long titles may be wrapped or shortened, so no single drawn text need equal the
            // whole title.
            if (std::string_view(c.name).substr(0, 4) != "long") {
                EXPECT_TRUE(titleShown);
            }
        }
    }
}

// After 2.2 of 5 seconds 2.8 remain, shown rounded up as 3. Another 3.0 seconds bring the total to
// 5.2, past the end, and the countdown gives way to the reward.
TEST(ShellScreenView, TheVideoShowsItsCountdownAndThenTheReward) {
    const std::unique_ptr<ui::Font> font = ui::Font::estimate("none.ttf");
    services::EmbeddedShellSettings settings;
    settings.videoSeconds = 5;
    services::EmbeddedShell shell(settings, {});
    shell.call({"ADShowVideo", std::string("BtFreeMode")});
    std::vector<services::ShellMessage> out;
    shell.update(2.2, true, 64, out);
    // Draws the shell's present screen anew at each call, so the same lambda serves before and
    // after the update. The strings are copied because the draw list ends with the call.
    const auto texts = [&] {
        ui::DrawList list;
        render::buildShellScreen(shell.screen(), {{1280, 720}, font.get()}, list);
        std::vector<std::string> all;
        for (const ui::DrawText& t : list.texts()) all.emplace_back(t.text);
        return all;
    };
    EXPECT_EQ(texts(), (std::vector<std::string>{"Video ad", "Reward in 3 s", "Close"}));
    shell.update(3.0, true, 64, out);
    EXPECT_EQ(texts(), (std::vector<std::string>{"Video ad", "Reward granted", "Close"}));
}

// The same list is passed to all three builds, so anything drawn by one of them is still there at
// the last check.
TEST(ShellScreenView, NothingIsDrawnWithoutAScreenOrAFont) {
    const std::unique_ptr<ui::Font> font = ui::Font::estimate("none.ttf");
    services::ShellScreen none;
    ui::DrawList out;
    render::buildShellScreen(none, {{1280, 720}, font.get()}, out);
    EXPECT_TRUE(out.items().empty());
    EXPECT_TRUE(render::layoutShellScreenButtons(none, {{1280, 720}, font.get()}).empty());
    // This one has a kind that would be drawn, which leaves the null font and then the 0x0 screen
    // as the only reasons for an empty list.
    services::ShellScreen dialog;
    dialog.kind = Kind::QuitDialog;
    render::buildShellScreen(dialog, {{1280, 720}, nullptr}, out);
    render::buildShellScreen(dialog, {{0, 0}, font.get()}, out);
    EXPECT_TRUE(out.items().empty());
}

}  // namespace
