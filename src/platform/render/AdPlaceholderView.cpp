/*
 * Draws the simulated ads into a UI draw list, in two separate ways. The banner is built here from
 * quads and text runs inside the strip that adBannerRect computes. The interstitial is only
 * translated into a services::ShellScreen and passed to buildShellScreen, so its layout and look
 * come from there.
 */
#include "platform/render/AdPlaceholderView.h"

#include <algorithm>
#include <cmath>

#include "platform/render/ShellScreenView.h"
#include "platform/render/ToastStrip.h"
#include "platform/ui/Font.h"

namespace render {

namespace {

constexpr engine::Color kBannerFill{0.94f, 0.95f, 0.96f, 1.0f};
constexpr engine::Color kBannerEdge{0.55f, 0.58f, 0.62f, 1.0f};
constexpr engine::Color kBannerText{0.20f, 0.22f, 0.26f, 1.0f};
constexpr engine::Color kBadgeFill{0.95f, 0.55f, 0.10f, 1.0f};  // the HUD's orange accent
constexpr engine::Color kBadgeText{0.08f, 0.09f, 0.10f, 1.0f};

// Draws one line starting at `x`. Both coordinates are rounded so the run starts on a whole pixel.
void addRun(ui::DrawList& out, const ui::Font& font, const std::string& text, float size, engine::Color color, float x, float baseline) {
    ui::DrawText run;
    run.font = font.path();
    run.size = size;
    run.color = color;
    run.width = font.textWidth(text, size);
    run.position = {std::round(x), std::round(baseline)};
    out.addText(run, text);
}

}  // namespace

ui::Rect adBannerRect(const UiFrame& frame, services::AdPosition position) {
    const float w = static_cast<float>(frame.screenSize.x);
    const float h = static_cast<float>(frame.screenSize.y);
    // On a 1080 × 1920 screen dp is 3 and `tall` 640, so the strip is 50 * 3 = 150 pixels high;
    // turned to 1920 × 1080, `tall` is 360 and it is 32 * 3 = 96. The floor of 0.5 takes effect
    // when the shorter side is under 180 pixels.
    const float dp = std::max(std::min(w, h) / 360.0f, 0.5f);
    const float tall = h / dp;
    const float bannerDp = tall <= 400.0f ? 32.0f : tall <= 720.0f ? 50.0f : 90.0f;
    const float height = std::round(std::min(bannerDp * dp, h));
    return {0.0f, position == services::AdPosition::Top ? h - height : 0.0f, w, height};
}

services::ShellScreen adInterstitialScreen(const services::AdScreen& screen) {
    services::ShellScreen out;
    if (!screen.interstitial) return out;
    out.kind = services::ShellScreen::Kind::Interstitial;
    out.title = screen.interstitialTitle;
    // With no ad unit the list stays empty, so the layout leaves no gap under the title.
    if (!screen.interstitialAdUnit.empty()) out.lines = {screen.interstitialAdUnit};
    out.close = screen.close;
    return out;
}

void buildAdBanner(const services::AdScreen& screen, const UiFrame& frame, ui::DrawList& out) {
    // The font pointer may be null, and it is dereferenced right below.
    if (!screen.banner || !frame.text || frame.screenSize.x <= 0 || frame.screenSize.y <= 0) return;
    const ui::Font& font = *frame.text;
    const ui::Rect r = adBannerRect(frame, screen.bannerPosition);
    const float edge = std::max(1.0f, std::round(r.height * 0.03f));
    out.addQuad(ui::DrawQuad::rect(r, kBannerFill));
    // The edge toward the game.
    const float edgeY = screen.bannerPosition == services::AdPosition::Top ? r.y : r.y + r.height - edge;
    out.addQuad(ui::DrawQuad::rect({r.x, edgeY, r.width, edge}, kBannerEdge));
    // A small "Ad" badge, then the text, centred together.
    const float size = std::round(std::clamp(r.height * 0.36f, 10.0f, 48.0f));
    // In a 150-pixel strip the text size would be 54 but is held at 48, which makes the badge text
    // 38.
    const float badgeSize = std::round(size * 0.8f);
    const std::string badge = "Ad";
    const float badgeW = std::round(font.textWidth(badge, badgeSize) + badgeSize * 0.9f);
    const float badgeH = std::round(badgeSize * 1.45f);
    const float gap = std::round(size * 0.6f);
    // What is left for the text after the badge, the gap and a margin of one text size at each
    // end, but at least one text size on a very narrow screen.
    const float room = std::max(r.width - badgeW - gap - 2 * size, size);
    const std::vector<std::string> line = wrapToastText(screen.bannerText, font, size, room, 1);
    const std::string text = line.empty() ? std::string() : line.front();
    const float textW = font.textWidth(text, size);
    // Uses the width of the text after it was cut to one line, so the group is centred as drawn.
    const float left = std::round(r.x + (r.width - (badgeW + gap + textW)) * 0.5f);
    const float middle = r.y + r.height * 0.5f;
    const ui::Rect badgeRect{left, std::round(middle - badgeH * 0.5f), badgeW, badgeH};
    addRoundedRect(out, badgeRect, badgeH * 0.25f, kBadgeFill);
    // Centres the glyphs' height on the strip's middle. Descent is negative: ascent 36 and descent
    // -12 put the baseline 12 below the middle, with 24 above and 24 below it.
    const auto baselineFor = [&](float s) { return middle - (font.ascent(s) + font.descent(s)) * 0.5f; };
    addRun(out, font, badge, badgeSize, kBadgeText, badgeRect.x + (badgeW - font.textWidth(badge, badgeSize)) * 0.5f, baselineFor(badgeSize));
    if (!text.empty()) addRun(out, font, text, size, kBannerText, left + badgeW + gap, baselineFor(size));
}

void buildAdInterstitial(const services::AdScreen& screen, const UiFrame& frame, ui::DrawList& out,
                         std::optional<services::ShellAction> pressed) {
    // With no interstitial up, the screen passed on has no kind to lay out and nothing is drawn.
    buildShellScreen(adInterstitialScreen(screen), frame, out, pressed);
}

}  // namespace render
