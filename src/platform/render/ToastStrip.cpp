/*
 * Turns one toast message into a painted strip of quads and text runs. buildToast derives the font
 * size from the screen, has wrapToastText break the message into lines, and sizes the strip from
 * the widest line. It appends the background through addRoundedRect before the text, because the
 * list paints in order. Nothing is kept between calls, so each call measures and wraps again.
 */
#include "platform/render/ToastStrip.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/engine/Utf8.h"
#include "platform/ui/Font.h"

namespace render {

namespace {

constexpr std::string_view kEllipsis = "\xE2\x80\xA6";  // …
constexpr std::size_t kMaxLines = 3;
// Must stay even: addCorner takes two steps per piece, so an odd count would carry the last piece
// past 90 degrees.
constexpr int kCornerSegments = 6;  ///< per quarter circle: two segments per fan piece

/// The longest prefix of `word` (whole code points) within `width`; at least one code point.
std::size_t fittingPrefix(std::string_view word, const ui::Font& font, float size, float width) {
    std::size_t end = 0, at = 0;
    while (at < word.size()) {
        std::size_t next = at;
        engine::nextCodepoint(word, next);
        // The first code point is accepted even when it is too wide. The caller removes this
        // prefix from its word, so a zero length would add empty lines without consuming anything.
        if (end > 0 && font.textWidth(word.substr(0, next), size) > width) break;
        end = at = next;
    }
    return end;
}

/// Adds a plain rectangle unless it is empty.
void addRect(ui::DrawList& out, float x, float y, float w, float h, engine::Color color) {
    if (w > 0 && h > 0) out.addQuad(ui::DrawQuad::rect({x, y, w, h}, color));
}

/// A quarter disc of `radius` around `centre`, from `startAngle` through 90 degrees, as fan pieces.
void addCorner(ui::DrawList& out, glm::vec2 centre, float radius, float startAngle, engine::Color color) {
    const auto point = [&](int step) {
        const float a = startAngle + static_cast<float>(step) * (std::numbers::pi_v<float> / 2.0f) / kCornerSegments;
        return centre + radius * glm::vec2(std::cos(a), std::sin(a));
    };
    // Each step is 15 degrees, so the three pieces span 0-30, 30-60 and 60-90 and share their edge
    // points.
    for (int step = 0; step < kCornerSegments; step += 2) {
        ui::DrawQuad q;
        q.fan = true;
        q.corners[0] = centre;
        q.corners[1] = point(step);
        q.corners[2] = point(step + 1);
        q.corners[3] = point(step + 2);
        q.color = color;
        out.addQuad(q);
    }
}

}  // namespace

void addRoundedRect(ui::DrawList& out, const ui::Rect& rect, float radius, engine::Color color) {
    const float x = rect.x, y = rect.y, w = rect.width, h = rect.height;
    if (w <= 0 || h <= 0) return;
    // A radius of 20 on a 100 by 30 rectangle becomes 15; the middle band then has no height and
    // addRect drops it.
    const float r = std::max(0.0f, std::min({radius, h * 0.5f, w * 0.5f}));
    // The bands and corners meet without overlapping, since a translucent colour would show darker
    // where it was painted twice.
    addRect(out, x, y + r, w, h - 2 * r, color);          // the middle band, full width
    addRect(out, x + r, y, w - 2 * r, r, color);          // bottom band between the corners
    addRect(out, x + r, y + h - r, w - 2 * r, r, color);  // top band between the corners
    if (r <= 0) return;
    const float pi = std::numbers::pi_v<float>;
    addCorner(out, {x + w - r, y + h - r}, r, 0.0f, color);
    addCorner(out, {x + r, y + h - r}, r, pi / 2.0f, color);
    addCorner(out, {x + r, y + r}, r, pi, color);
    addCorner(out, {x + w - r, y + r}, r, 1.5f * pi, color);
}

std::vector<std::string> wrapToastText(std::string_view text, const ui::Font& font, float size, float maxWidth,
                                       std::size_t maxLines) {
    std::vector<std::string> lines;
    std::string line;
    bool cutShort = false;
    const auto fits = [&](std::string_view candidate) { return font.textWidth(candidate, size) <= maxWidth; };
    std::size_t at = 0;
    while (at < text.size() && !cutShort) {
        // A newline counts as a blank like any other, so it does not force a line break, and runs
        // of blanks collapse into one space.
        const std::size_t blank = text.find_first_of(" \t\n", at);
        std::string_view word = text.substr(at, blank == std::string_view::npos ? std::string_view::npos : blank - at);
        at = blank == std::string_view::npos ? text.size() : blank + 1;
        if (word.empty()) continue;
        // Repeats for the same word: once the current line is stored, the word is tried alone, and
        // if it is still too wide it loses a piece per pass.
        while (!word.empty()) {
            const std::string candidate = line.empty() ? std::string(word) : line + " " + std::string(word);
            if (fits(candidate)) {
                line = candidate;
                break;
            }
            if (!line.empty()) {  // the word starts the next line
                lines.push_back(std::move(line));
                line.clear();
            } else {  // a word wider than a whole line: cut it
                const std::size_t cut = fittingPrefix(word, font, size, maxWidth);
                lines.emplace_back(word.substr(0, cut));
                word.remove_prefix(cut);
            }
            if (lines.size() == maxLines) {
                cutShort = true;
                break;
            }
        }
    }
    // A joined line is stored only when the next word does not fit, so the last one is still held
    // here.
    if (!line.empty() && lines.size() < maxLines) {
        lines.push_back(std::move(line));
    } else if (!line.empty()) {
        cutShort = true;
    }
    if (cutShort && !lines.empty()) {
        std::string& last = lines.back();
        while (!last.empty() && !fits(last + std::string(kEllipsis))) {
            // Steps back over UTF-8 continuation bytes to drop a whole character: for C3 A9, end
            // moves from A9 to C3 and both bytes go.
            std::size_t end = last.size() - 1;
            while (end > 0 && (static_cast<unsigned char>(last[end]) & 0xC0) == 0x80) --end;
            last.resize(end);
        }
        last += kEllipsis;
    }
    return lines;
}

void buildToast(std::string_view text, const UiFrame& frame, ui::DrawList& out) {
    if (!frame.text || text.empty()) return;
    const ui::Font& font = *frame.text;
    const float screenW = static_cast<float>(frame.screenSize.x), screenH = static_cast<float>(frame.screenSize.y);
    const float shorter = std::min(screenW, screenH);
    const float size = std::clamp(shorter * 0.036f, 14.0f, 48.0f);
    const float padX = size * 0.9f, padY = size * 0.55f;
    // At 1920 by 1080, size is 38.88 and the limit is 1166.4 minus 69.98 of padding, about 1096
    // pixels. The floor of one size keeps it positive on very narrow screens.
    const float maxTextWidth = std::max(size, std::min(screenW * 0.86f, size * 30.0f) - 2 * padX);
    const std::vector<std::string> lines = wrapToastText(text, font, size, maxTextWidth, kMaxLines);
    // Text made only of blanks gives no lines, and so no empty strip.
    if (lines.empty()) return;

    float textWidth = 0;
    for (const std::string& line : lines) textWidth = std::max(textWidth, font.textWidth(line, size));
    const float lineHeight = font.lineHeight(size);
    const float textHeight = font.ascent(size) - font.descent(size) + lineHeight * static_cast<float>(lines.size() - 1);
    const float w = textWidth + 2 * padX, h = textHeight + 2 * padY;
    const float x = std::round((screenW - w) * 0.5f);
    // Below the HUD's row of top buttons (about 14 % of the shorter side).
    const float top = std::round(screenH - shorter * 0.17f);
    // The origin is at the bottom-left, so the top edge stays put and extra lines extend the strip
    // downwards.
    const float y = top - h;

    addRoundedRect(out, {x, y, w, h}, size * 0.7f, {0.07f, 0.08f, 0.10f, 0.86f});

    ui::DrawText run;
    run.font = font.path();
    run.size = size;
    run.color = engine::Color::white();
    run.align = ui::HAlign::Center;
    float baseline = top - padY - font.ascent(size);
    for (const std::string& line : lines) {
        run.width = font.textWidth(line, size);
        run.position = {std::round(x + (w - run.width) * 0.5f), std::round(baseline)};
        // The list copies the text, so the local lines may go away before the frame is drawn.
        out.addText(run, line);
        baseline -= lineHeight;
    }
}

}  // namespace render
