/*
 * Lays out and draws the shell's own screens: full-screen videos and interstitials, the quit
 * dialog and text pages. The function layout() holds all the geometry and keeps no state;
 * layoutShellScreenButtons and buildShellScreen both call it, so the same screen and frame give
 * the same button rectangles for hit tests and for drawing. Coordinates are pixels with y pointing
 * up, so blocks of text are placed by their top and run downwards. Texts are wrapped to the space
 * there is before anything is sized around them.
 */
#include "platform/render/ShellScreenView.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "platform/render/ToastStrip.h"
#include "platform/ui/Font.h"

namespace render {

namespace {

using Kind = services::ShellScreen::Kind;
using services::ShellAction;

// The HUD atlas's palette (tools/ui/make_atlases.py): dark slate, light edge, orange accent.
constexpr engine::Color kEdge{0.85f, 0.88f, 0.92f, 1.0f};
constexpr engine::Color kDark{0.10f, 0.12f, 0.15f, 0.96f};
constexpr engine::Color kPressedFill{0.30f, 0.32f, 0.36f, 0.95f};
constexpr engine::Color kAccent{0.95f, 0.55f, 0.10f, 1.0f};
constexpr engine::Color kAccentPressed{0.75f, 0.42f, 0.06f, 1.0f};
constexpr engine::Color kGreen{0.25f, 0.80f, 0.35f, 1.0f};
constexpr engine::Color kVideoBackdrop{0.02f, 0.024f, 0.03f, 1.0f};
constexpr engine::Color kInterstitialBackdrop{0.06f, 0.07f, 0.09f, 1.0f};
constexpr engine::Color kDimmer{0.0f, 0.0f, 0.0f, 0.6f};
constexpr engine::Color kTextOnAccent{0.08f, 0.09f, 0.10f, 1.0f};
constexpr engine::Color kSoftText{0.78f, 0.81f, 0.86f, 1.0f};

/// Sizes that follow the screen's shorter side.
struct Metrics {
    float w = 0, h = 0;
    float body = 0, title = 0;  ///< text sizes
    float margin = 0, pad = 0;
    float buttonH = 0;
    float edge = 0;  ///< width of a panel's or button's light edge

    // With a shorter side of 1080, body is 38.9, title 62.6, margin 43, pad 35, buttonH 86 and
    // edge 4. With 320, the lower limits take over: body 14, title about 18.6, buttonH 44 and edge
    // 2.
    explicit Metrics(const UiFrame& frame)
        : w(static_cast<float>(frame.screenSize.x)), h(static_cast<float>(frame.screenSize.y)) {
        const float shorter = std::min(w, h);
        body = std::clamp(shorter * 0.036f, 14.0f, 48.0f);
        title = std::clamp(shorter * 0.058f, 18.0f, 72.0f);
        margin = std::round(shorter * 0.04f);
        pad = std::round(body * 0.9f);
        buttonH = std::round(std::max(body * 2.2f, 44.0f));
        edge = std::max(2.0f, std::round(shorter * 0.004f));
    }
};

/// Lines of a block of text, at one size.
struct TextBlock {
    std::vector<std::string> lines;
    float size = 0;
    // Descent is negative, so subtracting it adds the part below the baseline. With ascent 30,
    // descent -10 and a line height of 48, three lines take 40 + 2 * 48 = 136. An empty block has
    // no height, so it takes no room in the sums made from it.
    float height(const ui::Font& font) const {
        if (lines.empty()) return 0;
        return font.ascent(size) - font.descent(size) + font.lineHeight(size) * static_cast<float>(lines.size() - 1);
    }
};

constexpr std::string_view kEllipsis = "\xE2\x80\xA6";  // …

/// Ends `line` in "…" (unless it does already), cutting characters until it fits `width`.
void endWithEllipsis(std::string& line, const ui::Font& font, float size, float width) {
    if (line.ends_with(kEllipsis)) return;
    // Measures with the ellipsis already attached, since that is what will be drawn. If not even
    // one character fits, the line ends up as the ellipsis alone, however narrow `width` is.
    while (!line.empty() && font.textWidth(line + std::string(kEllipsis), size) > width) {
        // Steps back over UTF-8 continuation bytes (10xxxxxx) so that a whole character goes at
        // once: for "é", bytes C3 A9, both are removed. Cutting only the last byte would leave
        // invalid text.
        std::size_t end = line.size() - 1;
        while (end > 0 && (static_cast<unsigned char>(line[end]) & 0xC0) == 0x80) --end;
        line.resize(end);
    }
    line += kEllipsis;
}

// Wraps the paragraphs one after another into a shared allowance of lines: with maxLines 3, a
// first paragraph that takes 2 leaves 1 for the next. A maxLines of 0 gives an empty block.
TextBlock wrapBlock(const std::vector<std::string>& paragraphs, const ui::Font& font, float size, float width, std::size_t maxLines) {
    TextBlock block{{}, size};
    for (std::size_t i = 0; i < paragraphs.size() && block.lines.size() < maxLines; ++i) {
        auto lines = wrapToastText(paragraphs[i], font, size, width, maxLines - block.lines.size());
        block.lines.insert(block.lines.end(), lines.begin(), lines.end());
        // Paragraphs left over once the lines are used up: the last line says so.
        const bool more = i + 1 < paragraphs.size();
        // Without this, a paragraph that happens to end exactly on the last line would look like
        // the end of the text.
        if (more && block.lines.size() == maxLines && !block.lines.empty()) endWithEllipsis(block.lines.back(), font, size, width);
    }
    return block;
}

/// A button of `text`, as wide as its label needs (at least a comfortable tap), at most `maxWidth`.
ShellScreenButton makeButton(ShellAction action, const std::string& text, bool primary, const Metrics& m, const ui::Font& font,
                             float maxWidth) {
    const float natural = font.textWidth(text, m.body) + 2.4f * m.body;
    // maxWidth is applied last, so it wins even over the minimum for a tap. With body 38.9 and
    // buttonH 86, a label 60 wide asks for 153 and gets the minimum of 189.
    const float width = std::round(std::min(maxWidth, std::max(natural, m.buttonH * 2.2f)));
    // Only the size is settled here; the caller moves the rectangle into place.
    return {action, {0, 0, width, m.buttonH}, text, primary};
}

/// Everything placed: the panel (dialogs and pages), the text blocks and the buttons.
struct Layout {
    bool fullScreen = false;
    // For full-screen kinds this is the whole screen, so drawing can centre on it in either case.
    ui::Rect panel;
    TextBlock title, lines;
    float titleTop = 0;  ///< y of the top of the title block
    float gap = 0;       ///< between the title and the lines
    std::vector<ShellScreenButton> buttons;
};

// Returns a Layout without buttons when there is nothing to show or no way to measure text. Each
// kind that is shown adds at least one button, and buildShellScreen relies on that to tell the two
// apart.
Layout layout(const services::ShellScreen& screen, const UiFrame& frame) {
    Layout l;
    if (screen.kind == Kind::None || !frame.text || frame.screenSize.x <= 0 || frame.screenSize.y <= 0) return l;
    const ui::Font& font = *frame.text;
    const Metrics m(frame);
    switch (screen.kind) {
        case Kind::None: break;
        case Kind::Video:
        case Kind::Interstitial: {
            l.fullScreen = true;
            l.panel = {0, 0, m.w, m.h};
            // The close button in the top-right corner, where players look for it.
            ShellScreenButton close = makeButton(ShellAction::Close, screen.close, screen.rewarded, m, font, m.w - 2 * m.margin);
            close.rect.x = m.w - m.margin - close.rect.width;
            close.rect.y = m.h - m.margin - close.rect.height;
            l.buttons.push_back(std::move(close));
            // The title and the countdown in the middle, below the button's row.
            const float width = m.w - 2 * m.margin;
            l.title = wrapBlock({screen.title}, font, m.title, width, 2);
            l.lines = wrapBlock(screen.lines, font, m.body, width, 3);
            l.gap = l.lines.lines.empty() ? 0 : m.pad;
            const float block = l.title.height(font) + l.gap + l.lines.height(font);
            // The highest the text may start: under the close button, with a margin above and
            // below that button.
            const float top = m.h - 2 * m.margin - m.buttonH;
            // Centres the title and lines as one block unless that would reach into the button's
            // row. On a height of 1080 with `top` at 908, a block of 300 starts at 690, while one
            // of 800 would start at 940 and is held at 908.
            l.titleTop = std::min(top, std::round((m.h + block) * 0.5f));
            break;
        }
        case Kind::QuitDialog:
        case Kind::Page: {
            const bool dialog = screen.kind == Kind::QuitDialog;
            // Measured in body text sizes so that lines keep a readable length: on a 1920 × 1080
            // screen a dialog is 855 wide and a page 1166. Narrow screens limit it to the width
            // between the margins.
            const float panelW = std::round(std::min(m.w - 2 * m.margin, m.body * (dialog ? 22.0f : 30.0f)));
            const float inner = panelW - 2 * m.pad;
            l.title = wrapBlock({screen.title}, font, m.title, inner, dialog ? 3 : 2);
            const float titleH = l.title.height(font);
            const float fixed = m.pad + titleH + m.pad + m.buttonH + m.pad;  // without the page's lines
            // Only a page shows screen.lines. A dialog leaves its block empty, which also leaves
            // its gap at 0.
            if (!dialog) {
                const float room = m.h - 2 * m.margin - fixed - m.pad;
                // Counts the first line as one body size and each further one as a line height:
                // with room for 500, body 38.9 and a line height of 48, that is floor(9.6) + 1 =
                // 10 lines. The limit at 0 must come before the cast, as converting a negative
                // float to an unsigned type is undefined.
                const auto fit = static_cast<std::size_t>(std::max(0.0f, std::floor((room - m.body) / font.lineHeight(m.body)) + 1));
                l.lines = wrapBlock(screen.lines, font, m.body, inner, std::min<std::size_t>(fit, 40));
                l.gap = l.lines.lines.empty() ? 0 : m.pad;
            }
            // Sized from the lines that were kept, so a short page gets a small panel.
            const float panelH = std::round(fixed + l.gap + l.lines.height(font));
            l.panel = {std::round((m.w - panelW) * 0.5f), std::round((m.h - panelH) * 0.5f), panelW, panelH};
            l.titleTop = l.panel.y + panelH - m.pad;
            const float buttonY = l.panel.y + m.pad;
            if (dialog) {
                // No on the left, Yes on the right: the same width, the panel's width between them.
                const float each = std::floor((panelW - 3 * m.pad) * 0.5f);
                ShellScreenButton no = makeButton(ShellAction::No, screen.no, false, m, font, each);
                ShellScreenButton yes = makeButton(ShellAction::Yes, screen.yes, true, m, font, each);
                // Replaces the label-based widths from makeButton. In a panel 855 wide with pad
                // 35, each button is 375: No spans 35 to 410 and Yes 445 to 820, counted from the
                // panel's left edge.
                no.rect = {l.panel.x + m.pad, buttonY, each, m.buttonH};
                yes.rect = {l.panel.x + panelW - m.pad - each, buttonY, each, m.buttonH};
                l.buttons.push_back(std::move(no));
                l.buttons.push_back(std::move(yes));
            } else {
                ShellScreenButton close = makeButton(ShellAction::Close, screen.close, false, m, font, inner);
                close.rect.x = std::round(l.panel.x + (panelW - close.rect.width) * 0.5f);
                close.rect.y = buttonY;
                l.buttons.push_back(std::move(close));
            }
            break;
        }
    }
    return l;
}

void addLine(ui::DrawList& out, const ui::Font& font, const std::string& text, float size, engine::Color color, float centreX,
             float baseline) {
    ui::DrawText run;
    run.font = font.path();
    run.size = size;
    run.color = color;
    run.align = ui::HAlign::Center;
    run.width = font.textWidth(text, size);
    // The position is the left end of the text, worked out from its measured width and rounded to
    // a whole pixel.
    run.position = {std::round(centreX - run.width * 0.5f), std::round(baseline)};
    out.addText(run, text);
}

/// The block's lines centred on `centreX`, from `top` down.
void addBlock(ui::DrawList& out, const ui::Font& font, const TextBlock& block, engine::Color color, float centreX, float top) {
    // `top` is the upper end of the glyphs, so the first baseline lies one ascent below it.
    float baseline = top - font.ascent(block.size);
    for (const std::string& line : block.lines) {
        addLine(out, font, line, block.size, color, centreX, baseline);
        baseline -= font.lineHeight(block.size);
    }
}

/// A rounded box with a light edge, the way the HUD's buttons and panels look.
void addEdgedBox(ui::DrawList& out, const ui::Rect& r, float radius, float edge, engine::Color edgeColor, engine::Color fill) {
    // The edge is a full box with a smaller one laid over it, so the order matters. Taking the
    // edge off the radius too keeps the rim equally wide around the corners: radius 19 and edge 4
    // leave 15 inside.
    addRoundedRect(out, r, radius, edgeColor);
    addRoundedRect(out, {r.x + edge, r.y + edge, r.width - 2 * edge, r.height - 2 * edge}, radius - edge, fill);
}

void addButton(ui::DrawList& out, const ui::Font& font, const Metrics& m, const ShellScreenButton& b, bool pressed) {
    const engine::Color fill = b.primary ? (pressed ? kAccentPressed : kAccent) : (pressed ? kPressedFill : kDark);
    addEdgedBox(out, b.rect, b.rect.height * 0.22f, m.edge, pressed ? kAccent : kEdge, fill);
    // Leaves 0.6 of the body size free at each side, half of what makeButton allows for, so a
    // label is shortened only when the button's width was limited.
    const float inner = b.rect.width - 2 * m.body * 0.6f;
    const std::vector<std::string> label = wrapToastText(b.text, font, m.body, std::max(inner, m.body), 1);
    if (label.empty()) return;
    const float textH = font.ascent(m.body) - font.descent(m.body);
    // Centres the glyphs in the button: with height 86, ascent 30 and descent -10, 23 stays free
    // below them and the baseline sits 33 above the button's bottom.
    const float baseline = b.rect.y + (b.rect.height - textH) * 0.5f - font.descent(m.body);
    addLine(out, font, label.front(), m.body, b.primary ? kTextOnAccent : engine::Color::white(), b.rect.x + b.rect.width * 0.5f,
            baseline);
}

}  // namespace

std::vector<ShellScreenButton> layoutShellScreenButtons(const services::ShellScreen& screen, const UiFrame& frame) {
    return layout(screen, frame).buttons;
}

// Takes the buttons from layoutShellScreenButtons, which must be computed again when the screen or
// the frame size changes. A point on the panel or the dimmed game around it gives nullopt.
std::optional<services::ShellAction> shellScreenActionAt(const std::vector<ShellScreenButton>& buttons, glm::vec2 point) {
    for (const ShellScreenButton& b : buttons) {
        if (b.rect.contains(point)) return b.action;
    }
    return std::nullopt;
}

void buildShellScreen(const services::ShellScreen& screen, const UiFrame& frame, ui::DrawList& out,
                      std::optional<services::ShellAction> pressed) {
    const Layout l = layout(screen, frame);
    // Getting past this also means that frame.text is set, which the next line needs.
    if (l.buttons.empty()) return;
    const ui::Font& font = *frame.text;
    const Metrics m(frame);
    const float centreX = l.panel.x + l.panel.width * 0.5f;
    if (l.fullScreen) {
        // Opaque: a video or an ad covers the game, its HUD and its toasts.
        out.addQuad(ui::DrawQuad::rect(l.panel, screen.kind == Kind::Video ? kVideoBackdrop : kInterstitialBackdrop));
    } else {
        // Comes before the panel, so that only the game behind is darkened.
        out.addQuad(ui::DrawQuad::rect({0, 0, m.w, m.h}, kDimmer));
        addEdgedBox(out, l.panel, m.body * 0.8f, m.edge, kEdge, kDark);
    }
    addBlock(out, font, l.title, engine::Color::white(), centreX, l.titleTop);
    const engine::Color linesColour = screen.kind == Kind::Video && screen.rewarded ? kGreen : kSoftText;
    // Repeats the spacing layout() used for the block or panel height; a change to one must be
    // made in the other, or the lines drift towards the button.
    addBlock(out, font, l.lines, linesColour, centreX, l.titleTop - l.title.height(font) - l.gap);
    // A button shows as pressed by its action, not by its position, so the state survives a change
    // of layout.
    for (const ShellScreenButton& b : l.buttons) addButton(out, font, m, b, pressed && *pressed == b.action);
}

}  // namespace render
