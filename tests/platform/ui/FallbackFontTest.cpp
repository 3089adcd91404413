// Fonts fall back to another file for the characters their own file lacks (the game's own
// Chinese texts): those are measured, wrapped and drawn with the fallback's glyphs, the fallback
// is read only when a text first needs it, and a fallback that is not there is a warning and
// the replacement glyph.

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <set>

#include "UiFixture.h"
#include "platform/engine/Utf8.h"

namespace {

constexpr int R = engine::kReplacementCharacter;
// Seven characters: six ideographs and a full-width exclamation mark, three UTF-8 bytes for each.
// The counts of seven in the tests below, and the loop that treats the last one apart, depend on
// this.
const std::string kAdError = "广告获取错误！";  // what the native shell says when an ad cannot be had

// The loop has no step of its own: nextCodepoint() moves at past the bytes it has read, which is
// also what ends the loop.
std::vector<int> decodeAll(std::string_view text) {
    std::vector<int> out;
    for (std::size_t at = 0; at < text.size();) out.push_back(engine::nextCodepoint(text, at));
    return out;
}

// Appends cp as two, three or four bytes, so cp must be 0x80 or above: there is no one-byte form
// here. 0x4E00 takes the middle branch: 0xE0 | 4, 0x80 | 0x38, then the shared last byte 0x80 | 0,
// giving E4 B8 80.
void appendUtf8(std::string& out, int cp) {
    if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    }
    out += static_cast<char>(0x80 | (cp & 0x3F));
}

// A failed load is noted as a test failure with its reason, but the caller carries on with a null
// pointer. A test that goes on to dereference the font needs its own check, as SetUp() below
// makes.
std::unique_ptr<ui::Font> loadFont(const std::string& file, std::vector<std::shared_ptr<ui::FallbackFont>> fallbacks = {}) {
    auto font = ui::Font::load(file, std::move(fallbacks));
    EXPECT_TRUE(font) << font.error();
    return font ? std::move(*font) : nullptr;
}

/// DejaVu Sans alone, Droid Sans Fallback alone, and DejaVu Sans falling back to Droid.
class FallbackFonts : public ::testing::Test {
protected:
    void SetUp() override {
        // The sink goes in before the fonts load, so a warning from loading them would be seen by
        // the tests that expect an empty log.
        engine::Log::get().addSink(log_);
        dejaVu = loadFont(ui::kDefaultFontFile);
        droid = loadFont(ui::kDefaultFallbackFontFile);
        // The fixture keeps a pointer to the same object that chain is given, which is how a test
        // can see through isLoaded() whether chain has read the file.
        fallback = std::make_shared<ui::FallbackFont>(ui::kDefaultFallbackFontFile);
        chain = loadFont(ui::kDefaultFontFile, {fallback});
        // A fatal failure here keeps the test body from running, so the tests can use the three
        // fonts without checking them again.
        ASSERT_TRUE(dejaVu && droid && chain);
    }
    void TearDown() override { engine::Log::get().removeSink(log_); }

    std::shared_ptr<engine::CaptureSink> log_ = std::make_shared<engine::CaptureSink>();
    std::unique_ptr<ui::Font> dejaVu, droid, chain;
    std::shared_ptr<ui::FallbackFont> fallback;
};

TEST_F(FallbackFonts, MixedLatinAndChineseAreMeasuredAndDrawnWithTheFirstFileThatHasEachCharacter) {
    const std::string text = "OK: " + kAdError + " (2x)";
    // A size given to a font is not its em size, and the two files relate them differently. Asking
    // Droid for 30 * sameEm makes its em as large as DejaVu's at 30, which is the scale chain has
    // to give the fallback's glyphs.
    const float sameEm = dejaVu->emSize(1.0f) / droid->emSize(1.0f);
    EXPECT_NEAR(chain->advance(0x5E7F, 30.0f), dejaVu->emSize(30.0f), 0.05f) << "an ideograph is one em wide";
    float expected = 0.0f;
    for (int cp : decodeAll(text)) {
        // shownAs() gives back the character itself when the font has it and the replacement when
        // not, so DejaVu on its own decides which face is expected: 0 for the font's own file, 1
        // for the first fallback.
        const bool latin = dejaVu->shownAs(cp) == cp;
        EXPECT_EQ(chain->shownAs(cp), cp) << std::hex << cp;
        EXPECT_EQ(chain->faceOf(cp), latin ? 0 : 1) << std::hex << cp;
        // Droid's glyphs with DejaVu's em square.
        const float advance = latin ? dejaVu->advance(cp, 30.0f) : droid->advance(cp, 30.0f * sameEm);
        EXPECT_NEAR(chain->advance(cp, 30.0f), advance, 1e-3f) << std::hex << cp;
        expected += advance;
    }
    EXPECT_NEAR(chain->textWidth(text, 30.0f), expected, 1e-3f);
    // Line metrics stay the font's own.
    EXPECT_EQ(chain->ascent(30.0f), dejaVu->ascent(30.0f));
    EXPECT_EQ(chain->lineHeight(30.0f), dejaVu->lineHeight(30.0f));

    // Drawn: each ideograph is the fallback's glyph (the same box as Droid draws it), from the
    // fallback's glyphs in the atlas; the Latin letters are DejaVu's.
    std::vector<ui::PlacedGlyph> mixed, own, latinOnly;
    // The width returned counts the blanks too, though they put nothing in the list of glyphs.
    EXPECT_NEAR(chain->layout(text, 30.0f, {0, 0}, mixed), expected, 1e-3f);
    droid->layout(kAdError, 30.0f * sameEm, {0, 0}, own);
    dejaVu->layout("OK:", 30.0f, {0, 0}, latinOnly);
    // "OK:" gives 3, kAdError 7 and "(2x)" 4: 14 glyphs from 16 characters. The check is fatal
    // because the loops below index into the list by these positions.
    ASSERT_EQ(mixed.size(), 3u + 7u + 4u);  // blanks place nothing
    // Droid's own layout starts at x = 0 while the ideographs here start after "OK: ", so this
    // offset is taken off before the boxes are compared.
    const float penAtIdeographs = chain->textWidth("OK: ", 30.0f);
    const ui::GlyphAtlas& atlas = chain->atlas(30.0f);
    for (std::size_t i = 0; i < 7; ++i) {
        const ui::PlacedGlyph& g = mixed[3 + i];
        // Droid's own atlas is made at a whole pixel size and scaled: within a pixel.
        EXPECT_NEAR(g.min.x - penAtIdeographs, own[i].min.x, 1.0f);
        EXPECT_NEAR(g.min.y, own[i].min.y, 1.0f);
        EXPECT_NEAR(g.max.x - penAtIdeographs, own[i].max.x, 1.0f);
        EXPECT_NEAR(g.max.y, own[i].max.y, 1.0f);
        if (i < 6) {  // the ideographs, not the "！"
            EXPECT_GT(g.max.x - g.min.x, 15.0f);
        }
        // The uv rectangle ties a placed glyph to its atlas entry, and the entry tells which face
        // and character it was made from. An exact comparison works because the layout hands out
        // the atlas's own numbers.
        const auto held = std::find_if(atlas.glyphs.begin(), atlas.glyphs.end(), [&](const ui::AtlasGlyph& a) { return a.uv == g.uv; });
        ASSERT_NE(held, atlas.glyphs.end());
        EXPECT_EQ(held->face, 1);
        EXPECT_EQ(held->codepoint, decodeAll(kAdError)[i]);
    }
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(mixed[i].min, latinOnly[i].min);
        EXPECT_EQ(mixed[i].max, latinOnly[i].max);
    }
    EXPECT_TRUE(log_->entries().empty());
}

TEST_F(FallbackFonts, TheFallbackIsReadOnTheFirstCharacterTheFontLacksAndSharedByTheFontsGivenIt) {
    EXPECT_FALSE(fallback->isLoaded());
    chain->textWidth("Velocidade máxima – 120 km/h €", 20.0f);
    std::vector<ui::PlacedGlyph> glyphs;
    chain->layout("Velocidade máxima", 24.0f, {0, 0}, glyphs);
    chain->atlas(40.0f);
    EXPECT_FALSE(fallback->isLoaded()) << "a Latin text does not need it";
    EXPECT_EQ(chain->shownAs(0x416), 0x416);  // Cyrillic: DejaVu has it
    EXPECT_FALSE(fallback->isLoaded());
    EXPECT_GT(chain->advance(0x6570, 20.0f), 15.0f);  // 数
    EXPECT_TRUE(fallback->isLoaded());
    const auto bold = loadFont("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", {fallback});
    EXPECT_EQ(bold->faceOf(0x6570), 1);
    // The fallback's glyphs are scaled to the em of the font that asks, so equal advances also
    // depend on the regular and bold DejaVu files having the same em at a given size.
    EXPECT_EQ(bold->advance(0x6570, 20.0f), chain->advance(0x6570, 20.0f));
}

TEST_F(FallbackFonts, AFallbackThatCannotBeReadIsOneWarningAndItsCharactersAreTheReplacement) {
    // Two ways to fail: a path with no file, and a file that exists but is no font.
    for (const std::string& bad : {std::string("/nonexistent/Fallback.ttf"), std::string(DRIVESIM_CONTENT_DIR) + "/ui/fonts.json"}) {
        // Cleared for each path, or the second round would count the first one's warning as well.
        log_->clear();
        auto broken = std::make_shared<ui::FallbackFont>(bad);
        const auto font = loadFont(ui::kDefaultFontFile, {broken});
        EXPECT_TRUE(log_->entries().empty()) << "not read before a character needs it";
        EXPECT_NEAR(font->textWidth(kAdError, 30.0f), 7.0f * font->advance(R, 30.0f), 1e-3f) << bad;
        EXPECT_EQ(font->textWidth("OK", 30.0f), dejaVu->textWidth("OK", 30.0f));
        std::vector<ui::PlacedGlyph> glyphs, boxes;
        font->layout("错误", 30.0f, {0, 0}, glyphs);
        font->layout("\uFFFD\uFFFD", 30.0f, {0, 0}, boxes);
        ASSERT_EQ(glyphs.size(), 2u);
        // The uv is compared rather than the box on screen, as it shows that the same atlas image
        // is drawn.
        EXPECT_EQ(glyphs[1].uv, boxes[1].uv);
        EXPECT_EQ(font->shownAs(0x9519), R);
        // isLoaded() stays false after a failed attempt, so it does not tell "not tried yet" from
        // "tried and failed". The single warning below, after several lookups, is what shows that
        // the failure is remembered.
        EXPECT_FALSE(broken->isLoaded());
        ASSERT_EQ(log_->entries().size(), 1u) << "once, however many characters need it";
        EXPECT_EQ(log_->entries()[0].level, engine::LogLevel::Warning);
        EXPECT_NE(log_->entries()[0].text.find(bad), std::string::npos) << log_->entries()[0].text;
    }
}

TEST_F(FallbackFonts, TheAtlasTakesInNewGlyphsAndGrowsWhenTheyNoLongerFit) {
    // A few new glyphs go into the free space: the glyphs there stay, the image is the same.
    const ui::GlyphAtlas& small = chain->atlas(20.0f);
    // small is a reference to the live atlas, which the layout below changes, so the values from
    // before are copied out. The same goes for the glyph a, as adding to the list could move its
    // elements.
    const std::uint64_t id = small.id, revision = small.revision;
    const std::size_t held = small.glyphs.size();
    const ui::AtlasGlyph a = *std::find_if(small.glyphs.begin(), small.glyphs.end(), [](const ui::AtlasGlyph& g) { return g.codepoint == 'A'; });
    std::vector<ui::PlacedGlyph> glyphs;
    chain->layout("A" + kAdError + "A", 20.0f, {0, 0}, glyphs);
    EXPECT_EQ(small.id, id);
    // The id names the image and the revision its contents: glyphs added in free space raise the
    // revision and leave the id, while growing gives a new id, as the second half of the test
    // checks.
    EXPECT_GT(small.revision, revision);
    EXPECT_EQ(small.glyphs.size(), held + 7u);
    EXPECT_EQ(glyphs.front().uv, a.uv);
    EXPECT_EQ(glyphs.back().uv, a.uv);
    chain->layout(kAdError, 20.0f, {0, 0}, glyphs);
    EXPECT_EQ(small.glyphs.size(), held + 7u) << "a glyph is packed once";

    // Hundreds of large ideographs do not fit: the atlas grows (a new image), and every glyph of
    // every text laid out since is where the atlas says.
    const ui::GlyphAtlas& large = chain->atlas(120.0f);
    const std::uint64_t firstId = large.id;
    const int firstSide = large.width;
    std::set<std::uint64_t> ids{large.id};
    std::string text;
    int ideographs = 0;
    // Counts the ideographs found, not the code points tried: those that the fallback does not
    // supply are passed over, so the text holds exactly 300.
    for (int cp = 0x4E00; ideographs < 300; ++cp) {
        if (chain->faceOf(cp) != 1) continue;
        appendUtf8(text, cp);
        ++ideographs;
    }
    // Code points from 0x800 to 0xFFFF take three bytes, so steps of 90 bytes cut between
    // characters: 900 bytes make ten texts.
    for (std::size_t at = 0; at < text.size(); at += 3 * 30) {  // thirty ideographs per text
        glyphs.clear();
        const std::string line = "Az" + text.substr(at, 3 * 30);
        chain->layout(line, 120.0f, {0, 0}, glyphs);
        ids.insert(large.id);
        // "Az" and thirty ideographs make 32 glyphs; with no blanks in the line, the number of
        // characters is the number of glyphs.
        ASSERT_EQ(glyphs.size(), decodeAll(line).size());
        for (const ui::PlacedGlyph& g : glyphs) {
            // If the atlas grows partway through a text, the glyphs placed before that must get
            // their new uv as well. One left with a uv from the old image would match no entry
            // here.
            ASSERT_TRUE(std::any_of(large.glyphs.begin(), large.glyphs.end(), [&](const ui::AtlasGlyph& h) { return h.uv == g.uv; }));
            EXPECT_TRUE(g.uv.x >= 0.0f && g.uv.z <= 1.0f && g.uv.y <= 1.0f && g.uv.w >= 0.0f);
        }
    }
    EXPECT_NE(large.id, firstId);
    EXPECT_GT(large.width, firstSide);
    EXPECT_GT(ids.size(), 1u);
    EXPECT_EQ(static_cast<std::size_t>(large.width) * static_cast<std::size_t>(large.height), large.pixels.size());
    // Exactly 300 means that growing neither lost a glyph nor packed one twice; "A" and "z" come
    // from face 0 and are not counted.
    EXPECT_EQ(std::count_if(large.glyphs.begin(), large.glyphs.end(), [](const ui::AtlasGlyph& g) { return g.face == 1; }), 300);
}

/// UiResources over a scratch content folder with its own fonts.json.
class FontTables : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Log::get().addSink(log_);
        // The process id keeps test processes running at the same time out of each other's folder.
        dir_ = std::filesystem::temp_directory_path() / ("drivesim-fonttables-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_ / "ui");
    }
    void TearDown() override {
        engine::Log::get().removeSink(log_);
        std::filesystem::remove_all(dir_);
    }
    // The stream is a temporary, so the file is flushed and closed at the end of its statement,
    // before UiResources is made over the folder. Each call replaces the earlier UiResources, so
    // references got from that one must not be used afterwards.
    ui::UiResources& withTable(const std::string& json) {
        std::ofstream(dir_ / "ui" / "fonts.json", std::ios::binary | std::ios::trunc) << json;
        resources_ = std::make_unique<ui::UiResources>(dir_);
        return *resources_;
    }
    std::size_t count(engine::LogLevel level) const {
        return static_cast<std::size_t>(std::count_if(log_->entries().begin(), log_->entries().end(),
                                                       [&](const engine::LogEntry& e) { return e.level == level; }));
    }

    std::shared_ptr<engine::CaptureSink> log_ = std::make_shared<engine::CaptureSink>();
    std::filesystem::path dir_;
    std::unique_ptr<ui::UiResources> resources_;
};

TEST_F(FontTables, TheFallbackIsNamedInTheTableAndOlderTablesStillRead) {
    const std::string droid = ui::kDefaultFallbackFontFile;
    const std::string bold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
    struct Case {
        const char* what;
        std::string table;
        std::size_t fallbacks, warnings, errors;
    };
    // The rows also fix what a faulty table still gives. A fallback of the wrong type costs the
    // fallback but not the fonts, and an unknown key is an error that leaves the default fallback
    // in place, as a table without the key has.
    const std::vector<Case> cases = {
        {"the shipped table", "", 1, 0, 0},
        {"the older form: names only", R"({"Default": ")" + std::string(ui::kDefaultFontFile) + R"(", "Bold": ")" + bold + R"("})", 1, 0, 0},
        {"one file", R"({"fonts": {"Bold": ")" + bold + R"("}, "fallback": ")" + droid + R"("})", 1, 0, 0},
        {"none", R"({"fonts": {"Bold": ")" + bold + R"("}, "fallback": []})", 0, 0, 0},
        {"not installed", R"({"fonts": {"Bold": ")" + bold + R"("}, "fallback": ["/nonexistent/Fallback.ttf", ")" + droid + R"("]})", 1, 1, 0},
        {"not a file path", R"({"fonts": {"Bold": ")" + bold + R"("}, "fallback": 7})", 0, 0, 1},
        {"too many", R"({"fonts": {}, "fallback": ["a", "b", "c", "d", "e"]})", 0, 0, 1},
        {"an unknown key", R"({"fonts": {"Bold": ")" + bold + R"("}, "fallbacks": []})", 1, 0, 1},
    };
    std::ifstream shipped(std::filesystem::path(DRIVESIM_CONTENT_DIR) / "ui" / "fonts.json");
    const std::string shippedTable((std::istreambuf_iterator<char>(shipped)), std::istreambuf_iterator<char>());
    for (const Case& c : cases) {
        log_->clear();
        ui::UiResources& resources = withTable(c.table.empty() ? shippedTable : c.table);
        const ui::Font& font = resources.font("Bold");
        EXPECT_EQ(font.path(), c.what == std::string("too many") ? std::string(ui::kDefaultFontFile) : bold) << c.what;
        // The "not installed" row names two files and expects one: the missing file is left out of
        // the list, so Droid becomes face 1, not 2.
        EXPECT_EQ(font.fallbacks().size(), c.fallbacks) << c.what;
        EXPECT_EQ(resources.font("Default").fallbacks(), resources.fallbacks()) << "every font, the same files";
        EXPECT_EQ(font.faceOf(0x9519), c.fallbacks ? 1 : 0) << c.what;
        EXPECT_EQ(font.shownAs(0x9519), c.fallbacks ? 0x9519 : R) << c.what;
        EXPECT_EQ(count(engine::LogLevel::Warning), c.warnings) << c.what;
        // The "too many" row has no "Bold" in its fonts, so asking for it adds an error to the one
        // for the list: 1 + 1 = 2. That is also why its path above is the default font's.
        EXPECT_EQ(count(engine::LogLevel::Error), c.errors + (c.what == std::string("too many") ? 1u : 0u)) << c.what;
        if (c.warnings) {
            EXPECT_TRUE(log_->contains("/nonexistent/Fallback.ttf"));
            EXPECT_TRUE(log_->contains("fonts-droid-fallback"));
        }
    }
}

TEST_F(FontTables, MutatedTablesFailCleanly) {
    std::ifstream shipped(std::filesystem::path(DRIVESIM_CONTENT_DIR) / "ui" / "fonts.json");
    const std::string table((std::istreambuf_iterator<char>(shipped)), std::istreambuf_iterator<char>());
    // A fixed seed gives the same 300 tables on every run, so a failure can be repeated.
    std::mt19937 random(20240611);
    const std::string tokens[] = {"{", "}", "[", "]", ",", ":", "\"", "null", "1e999", "\"fallback\"", "\"fonts\"", "\xFF", std::string(1, '\0')};
    for (int i = 0; i < 300; ++i) {
        std::string mutated = table;
        for (int edits = 1 + static_cast<int>(random() % 4); edits > 0; --edits) {
            // The + 1 lets an edit fall at the very end, and keeps the modulus from being zero
            // once an earlier edit has emptied the text.
            const std::size_t at = random() % (mutated.size() + 1);
            switch (random() % 3) {
                case 0: mutated.insert(at, tokens[random() % std::size(tokens)]); break;
                case 1: mutated.erase(at, random() % 12); break;
                default: mutated = mutated.substr(0, at); break;
            }
        }
        if (i % 50 == 0) mutated = std::string(200, '[') + mutated;  // deeper than the parser takes
        ui::UiResources& resources = withTable(mutated);
        for (const char* name : {"Default", "Bold", "fonts", "fallback"}) {
            const ui::Font& font = resources.font(name);
            // The Chinese part makes the font look to its fallbacks, if the table left it any. The
            // width itself hardly matters: the point is that any table yields a usable font for
            // any name, without a crash or an exception.
            EXPECT_GE(font.textWidth("OK " + kAdError, 20.0f), 0.0f);
        }
    }
}

/// Labels with the shipped fonts, at scale 1.
class ChineseLabels : public UiFixture {};

TEST_F(ChineseLabels, WrapBetweenCharactersButNotBeforeClosingPunctuation) {
    const ui::Font& font = ui::UiResources::of(engine()).font("");
    auto* label = add<ui::Label>("Text", ui::Anchor::BottomLeft, {0, 0}, {100, 300});
    label->wrap = true;
    label->fontSize = 24.0f;
    // Lays the text out at the given width and returns its lines, one for each run the label has
    // in the draw list. The frame() is needed for the new text and width to reach that list.
    const auto lines = [&](float width, const std::string& text) {
        label->place(ui::Anchor::BottomLeft, {0, 0}, {width, 300});
        label->setText(text);
        frame();
        std::vector<std::string> out;
        for (const ui::DrawText& run : drawList().texts()) {
            if (run.widget != label->instanceId()) continue;
            EXPECT_EQ(run.size, 24.0f);
            EXPECT_NEAR(run.width, font.textWidth(run.text, 24.0f), 1e-3f) << "measured with the fallback's advances";
            EXPECT_LE(run.width, width + 1e-3f) << run.text;
            out.emplace_back(run.text);
        }
        return out;
    };
    // Exactly wide enough for "广告获取错误", but "！" may not start a line: "误" goes with it.
    const float six = font.textWidth("广告获取错误", 24.0f);
    EXPECT_GT(six, 6.0f * 18.0f);
    const std::string sentence = kAdError + "请稍后再试。";
    const auto broken = lines(six + 1.0f, sentence);
    // The sentence has 13 characters and at most six fit on a line, so there are at least three
    // lines.
    ASSERT_GE(broken.size(), 3u);
    EXPECT_EQ(broken[0], "广告获取错");
    // rfind() from position 0 can match only there, so this asks whether the line starts with the
    // text.
    EXPECT_EQ(broken[1].rfind("误！", 0), 0u) << broken[1];
    std::string joined;
    for (const std::string& line : broken) {
        EXPECT_NE(line.rfind("！", 0), 0u);
        EXPECT_NE(line.rfind("。", 0), 0u);
        joined += line;
    }
    EXPECT_EQ(joined, sentence);
    // Latin words still break at spaces only.
    const float email = std::max(font.textWidth("客服邮箱:", 24.0f), font.textWidth("help@example.com", 24.0f)) + 1.0f;
    EXPECT_EQ(lines(email, "客服邮箱: help@example.com"), (std::vector<std::string>{"客服邮箱:", "help@example.com"}));
    EXPECT_EQ(lines(font.textWidth("数据", 24.0f) + 1.0f, "数据已清除"), (std::vector<std::string>{"数据", "已清", "除"}));
    EXPECT_EQ(lines(font.textWidth("OK 数据", 24.0f) + 1.0f, "OK 数据已清除"), (std::vector<std::string>{"OK 数据", "已清除"}));

    // Random mixes of ideographs, punctuation, spaces, Latin and malformed bytes: every line is
    // a piece of the text, in order, and nothing but spaces is left out.
    std::mt19937 random(7);
    // The last three are malformed: two sequences cut off after two of their three bytes, and a
    // byte that UTF-8 does not use. No piece starts with a continuation byte, so joining them
    // cannot complete a cut sequence.
    const std::string pieces[] = {"广", "告", "！", "。", "（", "）", " ", "  ", "OK", "a", "\xE4\xB8", "\xFF", "\xE3\x80"};
    for (int i = 0; i < 200; ++i) {
        std::string text;
        for (int n = static_cast<int>(random() % 30); n > 0; --n) text += pieces[random() % std::size(pieces)];
        // Widths run from 10 to 129. The narrowest is less than one ideograph, which is over 18
        // wide at this size, so lines that cannot hold even one character are tried too.
        label->place(ui::Anchor::BottomLeft, {0, 0}, {static_cast<float>(10 + random() % 120), 300});
        label->setText(text);
        frame();
        std::size_t at = 0;
        for (const ui::DrawText& run : drawList().texts()) {
            if (run.widget != label->instanceId()) continue;
            // An empty run would be found at any position and pass the checks below without
            // proving anything.
            ASSERT_FALSE(run.text.empty());
            const std::size_t found = text.find(run.text, at);
            ASSERT_NE(found, std::string::npos) << text;
            // The first character from at on that is not a space must not come before the run.
            // With "OK  广", at is 2 after "OK" and the next run is found at 4, where the first
            // non-space is too; a dropped character in between would give a smaller position.
            ASSERT_GE(text.find_first_not_of(' ', at), found) << text;  // only spaces skipped
            at = found + run.text.size();
        }
        // After the last run only spaces may be left. This also covers an empty text, which has no
        // runs.
        EXPECT_EQ(text.find_first_not_of(' ', at), std::string::npos) << text;
    }
}

}  // namespace
