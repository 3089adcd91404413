// The simulated ad networks' placeholders as the window draws them: the banner strip at the
// smart banner's height for the screen's shape, its texts inside it; the interstitial in the
// shell's look with its close button on the screen; nothing without an ad up.

#include <gtest/gtest.h>

#include "platform/render/AdPlaceholderView.h"
#include "platform/render/ShellScreenView.h"
#include "platform/ui/Font.h"

namespace {

// One screen shape with the exact strip height expected for it. The height is compared with
// EXPECT_EQ, so a value that is only close fails.
struct Size {
    glm::ivec2 screen;
    float bannerHeight;
};

class AdPlaceholders : public ::testing::TestWithParam<Size> {
protected:
    // The frames borrow this font as a raw pointer, so the fixture keeps it alive for the whole
    // test.
    std::unique_ptr<ui::Font> font = ui::Font::estimate("none.ttf");
};

TEST_P(AdPlaceholders, TheBannerIsAStripOfTheSmartHeightWithItsTextInsideAndTheInterstitialHasItsCloseButton) {
    const Size& c = GetParam();
    const render::UiFrame frame{c.screen, font.get()};
    // y grows upwards from the lower edge: the bottom strip starts at y = 0, and the top one ends
    // at the screen's height.
    const ui::Rect bottom = render::adBannerRect(frame, services::AdPosition::Bottom);
    EXPECT_EQ(bottom.x, 0.0f);
    EXPECT_EQ(bottom.y, 0.0f);
    EXPECT_EQ(bottom.width, static_cast<float>(c.screen.x));
    EXPECT_EQ(bottom.height, c.bannerHeight);
    const ui::Rect top = render::adBannerRect(frame, services::AdPosition::Top);
    EXPECT_EQ(top.y + top.height, static_cast<float>(c.screen.y));

    // Neither ad is switched on yet. Both builders write to one list, so a stray quad or text from
    // either fails the check.
    services::AdScreen screen;
    ui::DrawList none;
    render::buildAdBanner(screen, frame, none);
    render::buildAdInterstitial(screen, frame, none);
    EXPECT_TRUE(none.quads().empty() && none.texts().empty());

    screen.banner = true;
    screen.bannerText = "Advertisement, and a great deal more than any banner strip could ever hold in one line of text";
    ui::DrawList out;
    render::buildAdBanner(screen, frame, out);
    ASSERT_FALSE(out.texts().empty());
    for (const auto& text : out.texts()) {
        EXPECT_GE(text.position.x, 0.0f);
        EXPECT_LE(text.position.x + text.width, static_cast<float>(c.screen.x));
        // The y of a text is its baseline, which has to lie strictly between the strip's edges.
        EXPECT_GT(text.position.y, bottom.y);
        EXPECT_LT(text.position.y, bottom.y + bottom.height);
    }

    screen.interstitial = true;
    screen.interstitialTitle = "Advertisement";
    screen.interstitialAdUnit = "unit";
    screen.close = "Close";
    const auto buttons = render::layoutShellScreenButtons(render::adInterstitialScreen(screen), frame);
    ASSERT_EQ(buttons.size(), 1u);
    EXPECT_EQ(buttons[0].action, services::ShellAction::Close);
    EXPECT_GE(buttons[0].rect.x, 0.0f);
    EXPECT_LE(buttons[0].rect.x + buttons[0].rect.width, static_cast<float>(c.screen.x));
    // With y growing upwards, this means the upper half: at 1280x720 the button starts above 360,
    // while the bottom banner ends at 64.
    EXPECT_GT(buttons[0].rect.y, static_cast<float>(c.screen.y) / 2) << "in the top corner, clear of the banner";
}

// The heights are no fixed share of the screen: 720 gives 64, and at that ratio 1280 would give
// about 114, not 100.
INSTANTIATE_TEST_SUITE_P(Screens, AdPlaceholders,
                         ::testing::Values(Size{{1280, 720}, 64.0f}, Size{{2400, 1080}, 96.0f}, Size{{720, 1280}, 100.0f},
                                           Size{{320, 240}, 21.0f}));

}  // namespace
