// The UTF-8 reader (well-formed text, the standard's malformed sequences, hostile bytes) and the
// font that both measures and draws labels: what is measured is what the atlas draws, for every
// text of the shipped localisation tables, and a character the font lacks is one replacement.

#include <cstdint>
#include <fstream>
#include <map>
#include <random>

#include <nlohmann/json.hpp>

#include "UiFixture.h"

namespace {

std::vector<int> decodeAll(std::string_view text) {
    std::vector<int> out;
    for (std::size_t at = 0; at < text.size();) out.push_back(ui::nextCodepoint(text, at));
    return out;
}

std::string encode(int cp) {
    std::string s;
    if (cp < 0x80) {
        s += static_cast<char>(cp);
    } else if (cp < 0x800) {
        s += static_cast<char>(0xC0 | (cp >> 6));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        s += static_cast<char>(0xE0 | (cp >> 12));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (cp >> 18));
        s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return s;
}

constexpr int R = ui::kReplacementCharacter;

TEST(Utf8, WellFormedSequencesReadAsTheirCodePoints) {
    // The first and last code point of each length, the edges around the surrogates, and text.
    for (int cp : {0x00, 0x41, 0x7F, 0x80, 0xE7, 0x7FF, 0x800, 0x20AC, 0xD7FF, 0xE000, 0xFFFD, 0xFFFF, 0x10000, 0x1F600, 0x10FFFF}) {
        const std::string bytes = encode(cp);
        std::size_t at = 0;
        EXPECT_EQ(ui::nextCodepoint(bytes, at), cp) << std::hex << cp;
        EXPECT_EQ(at, bytes.size()) << std::hex << cp;
    }
    EXPECT_EQ(decodeAll("A\xC3\xA7\xE2\x82\xAC\xF0\x9F\x98\x80z"), (std::vector<int>{'A', 0xE7, 0x20AC, 0x1F600, 'z'}));
}

TEST(Utf8, EachMaximalSubpartOfAMalformedSequenceIsOneReplacement) {
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<int> read;
    };
    const Case cases[] = {
        // Overlong forms: the lead bytes C0 and C1 are never valid; after E0 and F0 the second
        // byte's range excludes the overlong ones, so each byte is its own replacement.
        {"overlong 2-byte NUL", "\xC0\x80", {R, R}},
        {"overlong 2-byte '/'", "\xC0\xAF", {R, R}},
        {"overlong 2-byte, largest", "\xC1\xBF", {R, R}},
        {"overlong 3-byte NUL", "\xE0\x80\x80", {R, R, R}},
        {"overlong 3-byte '/'", "\xE0\x80\xAF", {R, R, R}},
        {"overlong 3-byte, largest", "\xE0\x9F\xBF", {R, R, R}},
        {"overlong 4-byte NUL", "\xF0\x80\x80\x80", {R, R, R, R}},
        {"overlong 4-byte '/'", "\xF0\x80\x80\xAF", {R, R, R, R}},
        {"overlong 4-byte, largest", "\xF0\x8F\xBF\xBF", {R, R, R, R}},
        // Surrogates encoded in UTF-8, alone and as a pair.
        {"lone high surrogate U+D800", "\xED\xA0\x80", {R, R, R}},
        {"lone high surrogate U+DBFF", "\xED\xAF\xBF", {R, R, R}},
        {"lone low surrogate U+DC00", "\xED\xB0\x80", {R, R, R}},
        {"lone low surrogate U+DFFF", "\xED\xBF\xBF", {R, R, R}},
        {"surrogate pair U+D800 U+DC00", "\xED\xA0\x80\xED\xB0\x80", {R, R, R, R, R, R}},
        {"surrogate pair U+DBFF U+DFFF", "\xED\xAF\xBF\xED\xBF\xBF", {R, R, R, R, R, R}},
        // Above U+10FFFF, and the old 5- and 6-byte forms.
        {"U+110000", "\xF4\x90\x80\x80", {R, R, R, R}},
        {"U+1FFFFF", "\xF7\xBF\xBF\xBF", {R, R, R, R}},
        {"5-byte form", "\xF8\x88\x80\x80\x80", {R, R, R, R, R}},
        {"6-byte form", "\xFC\x84\x80\x80\x80\x80", {R, R, R, R, R, R}},
        // Bytes that never appear in UTF-8.
        {"F5", "\xF5", {R}},
        {"F5..FF between letters", "a\xF5\xF8\xFB\xFC\xFE\xFFz", {'a', R, R, R, R, R, R, 'z'}},
        // Continuation bytes alone.
        {"first continuation byte", "\x80", {R}},
        {"last continuation byte", "\xBF", {R}},
        {"continuation bytes after a letter", "a\x80\xBF\x80", {'a', R, R, R}},
        {"a continuation byte after a whole sequence", "\xC3\xA7\xA7", {0xE7, R}},
        // Truncated sequences: what there is of one is a single replacement, and the byte that
        // cut it short is read afresh.
        {"2-byte lead at the end", "a\xC3", {'a', R}},
        {"3-byte sequence without its last byte", "\xE2\x82", {R}},
        {"4-byte sequence without its last byte", "\xF0\x9F\x98", {R}},
        {"4-byte lead at the end", "\xF0", {R}},
        {"cut short by a letter", "\xE2\x82" "A", {R, 'A'}},
        {"cut short by a new sequence", "\xF0\x9F\xC3\xA7", {R, 0xE7}},
        {"every lead cut short in a row", "\xC3\xE2\x82\xF0\x9F\x98", {R, R, R}},
        // The Unicode standard's own example of maximal subparts.
        {"the standard's example", "\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64", {'a', R, R, R, 'b', R, 'c', R, R, 'd'}},
    };
    for (const Case& c : cases) EXPECT_EQ(decodeAll(c.bytes), c.read) << c.what;
}

TEST(Utf8, HostileBytesAlwaysMoveOnAndReadAsUnicodeScalarValues) {
    std::mt19937 random(12345);
    const auto check = [](const std::string& bytes) {
        for (std::size_t at = 0; at < bytes.size();) {
            const std::size_t from = at;
            const int cp = ui::nextCodepoint(bytes, at);
            ASSERT_GT(at, from);
            ASSERT_LE(at - from, 4u);
            ASSERT_LE(at, bytes.size());
            ASSERT_TRUE(cp >= 0 && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF)) << cp;
            // A code point read from the text is the one shortest encoding of itself.
            if (cp != R) {
                ASSERT_EQ(bytes.substr(from, at - from), encode(cp));
            }
        }
    };
    std::uniform_int_distribution<int> byte(0, 255), length(0, 40), scalar(0, 0x10FFFF - 0x800);
    for (int round = 0; round < 20000; ++round) {
        // Valid text read back whole, then mutated: flipped, dropped and inserted bytes.
        std::string text;
        std::vector<int> written;
        for (int n = length(random); n > 0; --n) {
            int cp = scalar(random);
            if (cp >= 0xD800) cp += 0x800;  // no surrogates
            if (round % 3 == 0) cp &= 0x7FF;  // plenty of short sequences too
            written.push_back(cp);
            text += encode(cp);
        }
        ASSERT_EQ(decodeAll(text), written);
        for (int edits = 1 + round % 4; edits > 0 && !text.empty(); --edits) {
            const std::size_t where = static_cast<std::size_t>(random() % text.size());
            switch (random() % 3) {
                case 0: text[where] = static_cast<char>(byte(random)); break;
                case 1: text.erase(where, 1); break;
                default: text.insert(where, 1, static_cast<char>(byte(random))); break;
            }
        }
        check(text);
        // And plain noise.
        std::string noise(static_cast<std::size_t>(length(random)), '\0');
        for (char& b : noise) b = static_cast<char>(byte(random));
        check(noise);
    }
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
    EXPECT_EQ(atlas.glyphs.size(), f.codepoints().size());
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

TEST_F(Fonts, ACharacterTheFontLacksIsMeasuredAndDrawnAsTheReplacement) {
    const ui::Font& f = font();
    ASSERT_EQ(f.replacement(), R);  // DejaVu Sans has U+FFFD
    // Not in the font (a CJK ideograph), in the font but not among what the atlases hold (Cyrillic),
    // a control character, and a malformed byte.
    for (const char* odd : {"\xE4\xB8\xAD", "\xD0\x96", "\t", "\xFF"}) {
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
    EXPECT_EQ(f.shownAs(0x4E2D), R);
    EXPECT_EQ(f.shownAs(0xE7), 0xE7);
    EXPECT_EQ(f.advance(0x4E2D, 30.0f), f.advance(R, 30.0f));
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
        EXPECT_NE(loaded.error().find(bad), std::string::npos) << loaded.error();
    }
}

}  // namespace
