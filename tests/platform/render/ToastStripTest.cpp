// The toast strip: lines that fit the screen at every shape, cut with an ellipsis past three.

#include <gtest/gtest.h>

#include "platform/render/ToastStrip.h"
#include "platform/ui/Font.h"

namespace {

// Screen y grows upwards here, so "near the top" means above half the height. Each text is laid
// out on a landscape, a portrait and a wide screen, and the resulting boxes and lines are checked
// against that screen's edges.
TEST(ToastStrip, FitsLandscapeAndPortraitScreensAndCutsLongTexts) {
    const std::unique_ptr<ui::Font> font = ui::Font::estimate("none.ttf");  // 0.55 × size per character
    // One unbroken word with no space to wrap at. At the smallest size allowed below, 14, it needs
    // 400 × 7.7 = 3080 px, wider than any of the three screens, so it cannot pass as a single
    // line.
    const std::string longText(400, 'w');
    for (const glm::ivec2 screen : {glm::ivec2(1280, 720), glm::ivec2(720, 1280), glm::ivec2(2400, 1080)}) {
        for (const std::string& text : {std::string("Your reward is ready! Come back and drive."), longText,
                                        std::string("one two three four five six seven eight nine ten eleven twelve thirteen fourteen "
                                                    "fifteen sixteen seventeen eighteen nineteen twenty twenty-one twenty-two")}) {
            ui::DrawList out;
            render::buildToast(text, {screen, font.get()}, out);
            ASSERT_FALSE(out.texts().empty());
            EXPECT_LE(out.texts().size(), 3u);
            for (const ui::DrawQuad& q : out.quads()) {
                for (const glm::vec2& c : q.corners) {
                    EXPECT_GE(c.x, 0.0f);
                    EXPECT_LE(c.x, static_cast<float>(screen.x));
                    EXPECT_GT(c.y, static_cast<float>(screen.y) * 0.5f) << "near the top";
                    EXPECT_LE(c.y, static_cast<float>(screen.y));
                }
            }
            for (const ui::DrawText& t : out.texts()) {
                EXPECT_GE(t.position.x, 0.0f);
                EXPECT_LE(t.position.x + t.width, static_cast<float>(screen.x));
                EXPECT_GE(t.size, 14.0f);
            }
        }
    }
    // At size 10 a character is 5.5 wide, so a line holds seven. "ccc ddd" would fit the second
    // line, but "eee" is left over with no third line to go to, so the last "d" gives way to the
    // ellipsis, which counts as one character despite its three bytes.
    const auto lines = render::wrapToastText("aaa bbb ccc ddd eee", *font, 10.0f, 5.5f * 7, 2);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "aaa bbb");
    EXPECT_EQ(lines[1], "ccc dd\xE2\x80\xA6") << "left-over text ends in an ellipsis, within the width";
    EXPECT_EQ(render::wrapToastText("short", *font, 10.0f, 100.0f, 3), std::vector<std::string>{"short"});
    // Empty text gives no lines at all, rather than one empty line.
    EXPECT_TRUE(render::wrapToastText("", *font, 10.0f, 100.0f, 3).empty());
}

}  // namespace
