#pragma once
// A label: one or more lines of text in a font, size, colour and alignment. It shows either a
// literal text or the localised text of a key; a keyed label re-labels itself when the language
// changes (the engine's ui::Localization service; without one it shows the key).
//
// Layout: lines break at '\n', and with `wrap` also between words (and between Chinese or
// Japanese characters, not before closing nor after opening punctuation) to fit the label's width; with
// `shrinkToFit` the size steps down (to 40 % at most) until the text fits the rectangle. Lines
// are measured at the size they are drawn with the font object (UiResources) the front end draws
// them with, so alignment in pixels matches what is drawn.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/Widget.h"

namespace ui {

class Font;

class Label : public Widget {
public:
    static void describe(engine::ComponentType<Label>& type);  ///< the fields scene files may set
    std::string font;         ///< font name in content/ui/fonts.json; empty is "Default"
    float fontSize = 24.0f;   ///< UI units, descender to ascender
    HAlign alignment = HAlign::Center;
    VAlign verticalAlignment = VAlign::Middle;
    bool wrap = false;
    bool shrinkToFit = false;
    float lineSpacing = 1.0f;  ///< multiplier of the font's line height

    /// The text shown: the key's localised text, or the literal text.
    const std::string& text() const { return text_; }
    /// Shows a literal text (the label forgets its key).
    void setText(std::string_view literal);
    /// Shows the localised text of a key, now and after every language change; an empty key
    /// keeps the current text as a literal.
    void setKey(std::string key);
    const std::string& key() const { return key_; }

    /// The laid-out text's size in UI units and its line count, from the last draw.
    glm::vec2 textSize() const { return textSize_; }
    std::size_t lineCount() const { return lines_.size(); }
    /// The font size actually used (smaller than fontSize when shrunk), from the last draw.
    float shownFontSize() const { return shownSize_; }

    void onEnable() override;
    void onDisable() override;
    void draw(DrawContext& context) override;

private:
    struct Line {
        std::uint32_t offset = 0, length = 0;
        float width = 0.0f;  ///< pixels
    };
    void relabel();
    void layoutLines(const Font& metrics, float sizePx, float widthPx);

    std::string text_;
    std::string key_;
    std::uint32_t listener_ = 0;
    // Cache of the last line layout.
    std::vector<Line> lines_;
    std::uint64_t textVersion_ = 1, laidVersion_ = 0;
    float laidWidth_ = -1.0f, laidSize_ = -1.0f, laidScale_ = -1.0f, laidHeight_ = -1.0f;
    bool laidWrap_ = false, laidShrink_ = false;
    float laidSpacing_ = -1.0f;
    std::uint64_t laidGeneration_ = 0;
    std::string laidFont_;
    float shownSize_ = 0.0f;  ///< UI units
    glm::vec2 textSize_{0.0f};
};

}  // namespace ui

DRIVESIM_ENUM_NAMES(ui::HAlign, Left, Center, Right);
DRIVESIM_ENUM_NAMES(ui::VAlign, Top, Middle, Bottom);
