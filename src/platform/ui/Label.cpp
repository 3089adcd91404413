/*
 * Keeps the text to show, breaks it into lines and emits one text run per non-empty line.
 * setText() and relabel() raise textVersion_ when the text differs and do no layout themselves;
 * draw() compares that version and the other layout inputs with the laid* copies and lays out
 * again when one has changed. The lines are byte ranges of text_, so they hold only for the text
 * they were made from. Line widths are in pixels, while textSize_ and the block placement are in
 * UI units.
 */
#include "platform/ui/Label.h"

#include <algorithm>

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Utf8.h"
#include "platform/ui/Localization.h"
#include "platform/ui/UiResources.h"

namespace ui {

namespace {

/// Chinese and Japanese are written without spaces: a line may break between any two of their
/// characters (ideographs, kana, full-width forms), except before closing punctuation and after
/// opening punctuation (the common rules of CJK line breaking).
bool isCjk(int cp) {
    // The first range also takes in punctuation such as U+3001, so a true result does not by
    // itself permit a break; wordEndFrom() asks the two functions below as well. Hangul syllables
    // (U+AC00 to U+D7A3) lie outside the ranges, so Korean text wraps at spaces.
    return (cp >= 0x2E80 && cp <= 0x9FFF) || (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0xFE30 && cp <= 0xFE4F) ||
           (cp >= 0xFF00 && cp <= 0xFFEF) || (cp >= 0x20000 && cp <= 0x3FFFF);
}

bool noBreakBefore(int cp) {
    // Besides punctuation this holds the iteration mark U+3005 and the long vowel mark U+30FC,
    // which belong to the character before them.
    static constexpr std::u32string_view closing = U"!),.:;?]}\u00BB\u2019\u201D\u2026\u3001\u3002\u3005\u3009\u300B\u300D\u300F\u3011"
                                                  U"\u3015\u301F\u30FC\uFF01\uFF09\uFF0C\uFF0E\uFF1A\uFF1B\uFF1F\uFF3D\uFF5D";
    return closing.find(static_cast<char32_t>(cp)) != std::u32string_view::npos;
}

bool noBreakAfter(int cp) {
    static constexpr std::u32string_view opening = U"([{\u00AB\u2018\u201C\u3008\u300A\u300C\u300E\u3010\u3014\u301D\uFF08\uFF3B\uFF5B";
    return opening.find(static_cast<char32_t>(cp)) != std::u32string_view::npos;
}

/// Where the word starting at `from` ends: at the next space, or at the next place a line may
/// break between two characters (see isCjk); at least one character past `from` unless `from`
/// is a space.
std::size_t wordEndFrom(std::string_view text, std::size_t from) {
    std::size_t at = from;
    if (at >= text.size() || text[at] == ' ') return at;
    // nextCodepoint() moves its offset past the character it reads, so `at` stays on a character
    // boundary and the result can be used to cut the UTF-8 text.
    int previous = engine::nextCodepoint(text, at);
    while (at < text.size() && text[at] != ' ') {
        std::size_t next = at;
        const int cp = engine::nextCodepoint(text, next);
        // For 「東京」へ the words are 「東, then 京」, then へ: no break follows the opening bracket and
        // none precedes the closing one.
        if ((isCjk(previous) || isCjk(cp)) && !noBreakBefore(cp) && !noBreakAfter(previous)) return at;
        previous = cp;
        at = next;
    }
    return at;
}

}  // namespace

void Label::setText(std::string_view literal) {
    // The key goes even when the text is unchanged, or the next language change would replace the
    // literal.
    key_.clear();
    if (literal == text_) return;
    text_.assign(literal);
    ++textVersion_;
}

void Label::setKey(std::string key) {
    key_ = std::move(key);
    relabel();
}

void Label::relabel() {
    if (key_.empty()) return;
    const Localization* loc = engine().service<Localization>();
    const std::string_view shown = loc ? loc->get(key_) : std::string_view(key_);
    // An equal text keeps its version, so a language switch that does not alter this label costs
    // no new layout.
    if (shown == text_) return;
    text_.assign(shown);
    ++textVersion_;
}

void Label::onEnable() {
    // The label hears no language changes while disabled, so it catches up here before it listens
    // again.
    relabel();
    if (Localization* loc = engine().service<Localization>(); loc && listener_ == 0) {
        // The callback holds a bare `this`, so the registration must not outlive the label;
        // onDisable() removes it. A listener_ of 0 means not registered, which keeps a repeated
        // enable from adding a second one.
        listener_ = loc->addListener([this](std::string_view) { relabel(); });
    }
}

void Label::onDisable() {
    if (listener_ != 0) {
        if (Localization* loc = engine().service<Localization>()) loc->removeListener(listener_);
        listener_ = 0;
    }
}

void Label::layoutLines(const Font& metrics, float sizePx, float widthPx) {
    lines_.clear();
    const std::string_view text = text_;
    std::size_t start = 0;
    // The `<=` yields a last empty line after a trailing newline: "a\n" gives two lines, the
    // second at offset 2 with length 0.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view paragraph = text.substr(start, end - start);
        if (!wrap || metrics.textWidth(paragraph, sizePx) <= widthPx) {
            lines_.push_back({static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(paragraph.size()),
                              metrics.textWidth(paragraph, sizePx)});
        } else {
            // Greedy: as many words as fit; a word wider than the line stands alone. Words end at
            // spaces and, in Chinese and Japanese, between characters.
            std::size_t lineStart = 0;
            // Spaces at the start of a line are skipped, so those at a wrap are neither measured
            // nor drawn at the start of the next line.
            while (lineStart < paragraph.size()) {
                while (lineStart < paragraph.size() && paragraph[lineStart] == ' ') ++lineStart;
                if (lineStart >= paragraph.size()) break;
                std::size_t lineEnd = lineStart;
                std::size_t cursor = lineStart;
                while (cursor < paragraph.size()) {
                    const std::size_t wordEnd = wordEndFrom(paragraph, cursor);
                    // The whole candidate line is measured, inner spaces included. With widthPx
                    // 100, "one" at 40 and "one two" at 90 fit, "one two six" at 140 does not, so
                    // the line ends after "two".
                    const float w = metrics.textWidth(paragraph.substr(lineStart, wordEnd - lineStart), sizePx);
                    // The second condition accepts the first word however wide it is. Without it
                    // lineEnd would stay at lineStart and the outer loop would never advance.
                    if (w > widthPx && lineEnd > lineStart) break;
                    lineEnd = wordEnd;
                    cursor = wordEnd < paragraph.size() && paragraph[wordEnd] == ' ' ? wordEnd + 1 : wordEnd;
                    if (w > widthPx) break;
                }
                const std::string_view line = paragraph.substr(lineStart, lineEnd - lineStart);
                lines_.push_back({static_cast<std::uint32_t>(start + lineStart), static_cast<std::uint32_t>(line.size()),
                                  metrics.textWidth(line, sizePx)});
                lineStart = lineEnd;
            }
        }
        start = end + 1;
    }
}

void Label::draw(DrawContext& context) {
    // A later non-empty text carries a new textVersion_, so the laid* values can stay as they are.
    if (text_.empty()) {
        lines_.clear();
        textSize_ = {0.0f, 0.0f};
        return;
    }
    const Font& metrics = context.resources.font(font);
    const Rect r = localRect();
    const float scale = context.scale;
    // Exact float comparison is enough, as the laid* values are plain copies of these inputs.
    // Colour, alignment and position are left out because they are applied to the cached lines on
    // each draw.
    const bool stale = laidVersion_ != textVersion_ || laidWidth_ != r.width || laidHeight_ != r.height || laidSize_ != fontSize ||
                       laidScale_ != scale || laidWrap_ != wrap || laidShrink_ != shrinkToFit || laidSpacing_ != lineSpacing ||
                       laidGeneration_ != context.resources.generation() || laidFont_ != font;
    if (stale) {
        float shown = fontSize;
        // At most 13 layouts run. With fontSize 24 the sizes tried are 24, 22.32, 20.76 and so on,
        // down to about 10.05 at step 12, and the last one stands even if the text still
        // overflows.
        for (int step = 0;; ++step) {
            layoutLines(metrics, shown * scale, r.width * scale);
            if (!shrinkToFit || step >= 12) break;
            float widest = 0.0f;
            for (const Line& l : lines_) widest = std::max(widest, l.width);
            const float height = static_cast<float>(lines_.size()) * metrics.lineHeight(shown) * lineSpacing;
            // Widths are compared in pixels and heights in UI units, because lineHeight() is given
            // the unscaled size.
            if (widest <= r.width * scale && height <= r.height) break;
            if (shown <= fontSize * 0.4f) break;
            shown = std::max(fontSize * 0.4f, shown * 0.93f);
        }
        shownSize_ = shown;
        float widest = 0.0f;
        for (const Line& l : lines_) widest = std::max(widest, l.width);
        textSize_ = {widest / scale, static_cast<float>(lines_.size()) * metrics.lineHeight(shown) * lineSpacing};
        laidVersion_ = textVersion_;
        laidWidth_ = r.width;
        laidHeight_ = r.height;
        laidSize_ = fontSize;
        laidScale_ = scale;
        laidWrap_ = wrap;
        laidShrink_ = shrinkToFit;
        laidSpacing_ = lineSpacing;
        laidGeneration_ = context.resources.generation();
        laidFont_ = font;
    }

    // Block placement in local units: the first baseline sits one ascent below the block's top.
    const float lineHeight = metrics.lineHeight(shownSize_) * lineSpacing;
    // For a rectangle from y 0 with height 100 and text 40 high, Middle gives a top of 70, leaving
    // 30 above and 30 below.
    float top = r.y + r.height;
    switch (verticalAlignment) {
        case VAlign::Top: break;
        case VAlign::Middle: top = r.y + (r.height + textSize_.y) * 0.5f; break;
        case VAlign::Bottom: top = r.y + textSize_.y; break;
    }
    const float alignFactor = alignment == HAlign::Left ? 0.0f : alignment == HAlign::Center ? 0.5f : 1.0f;
    DrawText run;
    run.font = metrics.path();
    run.size = shownSize_ * scale;
    run.color = context.tint * color;
    run.align = alignment;
    run.clip = context.clip;
    run.clipped = context.clipped;
    run.depth = depth;
    run.widget = instanceId();
    float baseline = top - metrics.ascent(shownSize_);
    const std::string_view all = text_;
    for (const Line& line : lines_) {
        // With r.width 200, scale 2 and a centred line of 120 pixels (60 units), x is r.x + 70.
        // This is the left end of the line for all three alignments.
        const float x = r.x + (r.width - line.width / scale) * alignFactor;
        run.position = context.toScreen.apply({x, baseline});
        run.width = line.width;
        // An empty line adds no run but still moves the baseline, so blank lines keep their
        // height.
        if (line.length > 0) context.list.addText(run, all.substr(line.offset, line.length));
        baseline -= lineHeight;
    }
}

void Label::describe(engine::ComponentType<Label>& type) {
    // Text and key go through their setters so that the version and the shown text follow. A text
    // set after a key drops the key.
    type.inherit<Widget>()
        .property<std::string>("text", [](Label& l, const std::string& text) { l.setText(text); })
        .property<std::string>("key", [](Label& l, const std::string& key) { l.setKey(key); })
        .field("font", &Label::font)
        .field("fontSize", &Label::fontSize)
        .field("alignment", &Label::alignment)
        .field("verticalAlignment", &Label::verticalAlignment)
        .field("wrap", &Label::wrap)
        .field("shrinkToFit", &Label::shrinkToFit)
        .field("lineSpacing", &Label::lineSpacing);
}

}  // namespace ui
