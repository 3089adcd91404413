// The font that both measures and draws labels: what is measured is what the atlas draws, for
// every text of the shipped localisation tables, and a character the font lacks is one
// replacement.

#include <cstdint>
#include <fstream>
#include <map>

#include <nlohmann/json.hpp>

#include "UiFixture.h"
#include "platform/engine/Utf8.h"

namespace {

constexpr int R = engine::kReplacementCharacter;

std::vector<int> decodeAll(std::string_view text) {
    std::vector<int> out;
    for (std::size_t at = 0; at < text.size();) out.push_back(engine::nextCodepoint(text, at));
    return out;
}

/// The Default font, as labels get it.
class Fonts : public UiFixture {
protected:
    const ui::Font& font(std::string_view name = "") { return ui::UiResources::of(engine()).font(name); }
};

TEST_F(Fonts, WhatIsMeasuredIsWhatIsDrawn) {
    const ui::Font& f = font();
    ASSERT_FALSE(f.isEstimate());
    const float width = f.textWidth("Velocidade máxima", 20.0f);
    EXPECT_GT(width, 100.0f);
    EXPECT_NEAR(f.textWidth("ab", 40.0f), 2.0f * f.textWidth("ab", 20.0f), 0.5f);
    std::vector<ui::PlacedGlyph> glyphs;
    EXPECT_EQ(f.layout("Velocidade máxima", 20.0f, {10, 100}, glyphs), width);
    ASSERT_EQ(glyphs.size(), 16u);  // the space has no glyph
    EXPECT_GE(glyphs.front().min.x, 10.0f);
    EXPECT_NEAR(glyphs.back().max.x, 10.0f + width, 3.0f);
    for (const auto& g : glyphs) {
        EXPECT_LT(g.min.y, 100.0f + f.ascent(20.0f) + 2.0f);
        EXPECT_GT(g.max.y, 100.0f);  // every glyph of this text rises above the baseline
    }
    const auto& atlas = f.atlas(20.0f);
    EXPECT_EQ(static_cast<std::size_t>(atlas.width * atlas.height), atlas.pixels.size());
    EXPECT_GT(atlas.glyphs.size(), 200u);  // it starts with ASCII, Latin-1 and punctuation
    EXPECT_TRUE(std::all_of(atlas.glyphs.begin(), atlas.glyphs.end(), [](const ui::AtlasGlyph& g) { return g.face == 0; }));
    EXPECT_EQ(&f.atlas(20.2f), &atlas);  // one atlas per whole pixel size
    EXPECT_EQ(&ui::UiResources::of(engine()).fontFile(f.path()), &f) << "the front end draws with the object that measured";
}

TEST_F(Fonts, EveryShippedLocalisedTextMeasuresAsTheAdvancesOfTheGlyphsItsAtlasHolds) {
    // Each text as a label lays it out (in the two fonts the screens use, at a size whose atlas
    // is scaled and one drawn as is): every line is as wide as the advances the atlas packed for
    // its glyphs, and every glyph is in the atlas as itself.
    auto* label = add<ui::Label>("Text", ui::Anchor::BottomLeft, {0, 0}, {600, 400});
    label->wrap = true;
    std::size_t texts = 0, lines = 0;
    for (const char* language : {"English", "Portuguese", "Spanish"}) {
        std::ifstream in(std::filesystem::path(DRIVESIM_CONTENT_DIR) / "localisation" / (std::string(language) + ".json"));
        ASSERT_TRUE(in) << language;
        const nlohmann::json table = nlohmann::json::parse(in);
        for (const char* fontName : {"Default", "Bold"}) {
            for (float size : {24.0f, 25.3f}) {
                label->font = fontName;
                label->fontSize = size;
                for (const auto& [key, value] : table.items()) {
                    label->setText(value.get<std::string>());
                    frame();
                    ++texts;
                    for (const ui::DrawText& run : drawList().texts()) {
                        if (run.widget != label->instanceId()) continue;
                        ++lines;
                        const ui::Font& drawn = ui::UiResources::of(engine()).fontFile(run.font);
                        ASSERT_EQ(&drawn, &font(fontName));
                        const ui::GlyphAtlas& atlas = drawn.atlas(run.size);
                        std::map<int, const ui::AtlasGlyph*> held;
                        for (const ui::AtlasGlyph& g : atlas.glyphs) held[g.codepoint] = &g;
                        float advances = 0.0f;
                        for (int cp : decodeAll(run.text)) {
                            ASSERT_EQ(drawn.shownAs(cp), cp) << language << " " << key << ": U+" << std::hex << cp;
                            ASSERT_TRUE(held.count(cp)) << language << " " << key << ": U+" << std::hex << cp;
                            advances += held[cp]->advance * run.size / static_cast<float>(atlas.pixelSize);
                        }
                        EXPECT_NEAR(run.width, advances, 1e-4f * advances + 1e-3f) << language << " " << key << " in " << fontName;
                        std::vector<ui::PlacedGlyph> glyphs;
                        EXPECT_EQ(drawn.layout(run.text, run.size, run.position, glyphs), run.width) << language << " " << key;
                    }
                }
            }
        }
    }
    EXPECT_GT(texts, 3u * 2u * 2u * 50u);
    EXPECT_GT(lines, texts);  // the long texts wrapped
}

TEST_F(Fonts, ACharacterNoFontOfTheChainHasIsMeasuredAndDrawnAsTheReplacement) {
    const ui::Font& f = font();
    ASSERT_EQ(f.replacement(), R);  // DejaVu Sans has U+FFFD
    // Unassigned (in neither DejaVu Sans nor the fallback), a noncharacter, a control character,
    // and a malformed byte.
    for (const char* odd : {"\xCD\xB8", "\xF4\x8F\xBF\xBF", "\t", "\xFF"}) {
        const std::string text = std::string("a") + odd + "b";
        EXPECT_EQ(f.textWidth(text, 30.0f), f.textWidth("a\xEF\xBF\xBD" "b", 30.0f)) << odd;
        std::vector<ui::PlacedGlyph> shown, replacement;
        f.layout(text, 30.0f, {0, 0}, shown);
        f.layout("a\xEF\xBF\xBD" "b", 30.0f, {0, 0}, replacement);
        ASSERT_EQ(shown.size(), 3u) << odd;
        ASSERT_EQ(replacement.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(shown[i].uv, replacement[i].uv) << odd;
            EXPECT_EQ(shown[i].min, replacement[i].min) << odd;
            EXPECT_EQ(shown[i].max, replacement[i].max) << odd;
        }
    }
    EXPECT_EQ(f.shownAs(0x378), R);
    EXPECT_EQ(f.faceOf(0x378), 0);
    EXPECT_EQ(f.shownAs(0xE7), 0xE7);
    EXPECT_EQ(f.shownAs(0x416), 0x416) << "Cyrillic: DejaVu Sans has it, so it is drawn";
    EXPECT_EQ(f.faceOf(0x416), 0);
    EXPECT_EQ(f.advance(0x378, 30.0f), f.advance(R, 30.0f));
}

TEST(FontEstimate, MeasuresAFixedWidthAndDrawsNothing) {
    const auto estimate = ui::Font::estimate("/nonexistent/Font.ttf");
    EXPECT_TRUE(estimate->isEstimate());
    EXPECT_EQ(estimate->path(), "/nonexistent/Font.ttf");
    EXPECT_FLOAT_EQ(estimate->textWidth("abcd", 10.0f), 22.0f);
    EXPECT_FLOAT_EQ(estimate->textWidth("\xC3\xA7\xE4\xB8\xAD", 10.0f), 11.0f);  // per character, not per byte
    EXPECT_FLOAT_EQ(estimate->ascent(10.0f), 8.0f);
    EXPECT_FLOAT_EQ(estimate->descent(10.0f), -2.0f);
    std::vector<ui::PlacedGlyph> glyphs;
    EXPECT_FLOAT_EQ(estimate->layout("abcd", 10.0f, {0, 0}, glyphs), 22.0f);
    EXPECT_TRUE(glyphs.empty());
    EXPECT_TRUE(estimate->atlas(10.0f).glyphs.empty());
    EXPECT_TRUE(estimate->atlas(10.0f).pixels.empty());

    for (const auto& bad : {std::string("/nonexistent/Font.ttf"), std::string(DRIVESIM_CONTENT_DIR) + "/ui/fonts.json"}) {
        const auto loaded = ui::Font::load(bad);
        ASSERT_FALSE(loaded) << bad;
        EXPECT_NE(loaded.error().message.find(bad), std::string::npos) << loaded.error();
    }
}

}  // namespace
