/*
 * Turns text into textured rectangles and measures it, using stb_truetype. One glyph atlas is
 * baked per whole pixel size and cached; layout reads glyphs from it, while the measuring methods
 * go straight to the font's own metrics and bake nothing. The sorted list of code points ties it
 * together: a glyph's position in that list is also its position in the baked glyph data.
 */
#include "Font.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <fstream>

#include <stb/stb_truetype.h>

#include "platform/ui/Font.h"

namespace window {

namespace {
// Starts at 1, so the default id 0 never belongs to a baked atlas.
std::atomic<std::uint64_t> nextAtlasId{1};
constexpr int kFallback = '?';
}  // namespace

struct Font::Info {
    stbtt_fontinfo font{};
};

struct Font::Baked {
    GlyphAtlas atlas;
    std::vector<stbtt_packedchar> chars;  ///< parallel to codepoints()
};

// Must stay sorted, since glyphIndex searches it by halves. It holds 95 + 96 + 14 = 205 entries;
// 'A' (65) is at 65 - 32 = 33.
const std::vector<int>& Font::codepoints() {
    static const std::vector<int> list = [] {
        std::vector<int> cps;
        for (int c = 32; c < 127; ++c) cps.push_back(c);
        for (int c = 160; c < 256; ++c) cps.push_back(c);
        for (int c : {0x2013, 0x2014, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2026, 0x20AC, 0x2190, 0x2191, 0x2192, 0x2193, 0xFFFD}) {
            cps.push_back(c);
        }
        return cps;
    }();
    return list;
}

engine::Result<std::unique_ptr<Font>> Font::load(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return engine::makeError("the font " + file.string() + " cannot be read (scripts/setup installs fonts-dejavu-core)");
    std::unique_ptr<Font> font(new Font());
    font->data_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    font->info_ = std::make_unique<Info>();
    // The empty test comes first so that stb never reads an empty buffer. The font info keeps
    // pointing into data_, which must not change afterwards.
    if (font->data_.empty() || !stbtt_InitFont(&font->info_->font, font->data_.data(), stbtt_GetFontOffsetForIndex(font->data_.data(), 0))) {
        return engine::makeError("the font " + file.string() + " is not a TrueType font");
    }
    return font;
}

// Defined here because the unique_ptr members need Info and Baked to be complete.
Font::~Font() = default;

Font::Baked& Font::baked(float size) {
    // 13.4 bakes at 13, 3 at 6 and 200 at 160.
    const int px = std::clamp(static_cast<int>(std::lround(size)), 6, 160);
    // Map entries do not move when others are added, so a returned atlas stays valid as long as
    // the font.
    auto& slot = sizes_[px];
    if (slot) return *slot;
    slot = std::make_unique<Baked>();
    Baked& b = *slot;
    const auto& cps = codepoints();
    b.chars.resize(cps.size());
    // Grow the atlas until every glyph fits.
    for (int side = 256; side <= 4096; side *= 2) {
        b.atlas.width = side;
        b.atlas.height = side;
        // Clears what the previous, smaller attempt drew.
        b.atlas.pixels.assign(static_cast<std::size_t>(side) * static_cast<std::size_t>(side), 0);
        stbtt_pack_context pack;
        // One texel of padding keeps neighbouring glyphs from bleeding into each other when
        // filtered.
        if (!stbtt_PackBegin(&pack, b.atlas.pixels.data(), side, side, 0, 1, nullptr)) break;
        stbtt_pack_range range{};
        range.font_size = static_cast<float>(px);
        range.array_of_unicode_codepoints = const_cast<int*>(cps.data());
        range.num_chars = static_cast<int>(cps.size());
        range.chardata_for_range = b.chars.data();
        const int ok = stbtt_PackFontRanges(&pack, data_.data(), 0, &range, 1);
        stbtt_PackEnd(&pack);
        if (ok) break;
    }
    b.atlas.pixelSize = px;
    b.atlas.id = nextAtlasId.fetch_add(1);
    return b;
}

const GlyphAtlas& Font::atlas(float size) { return baked(size).atlas; }

int Font::glyphIndex(int codepoint) const {
    const auto& cps = codepoints();
    // Code points are sorted: ASCII, Latin-1, then the extras in increasing order.
    auto it = std::lower_bound(cps.begin(), cps.end(), codepoint);
    // 130 is not in the list: the search stops at 160, which differs, so the index of '?' (31) is
    // used.
    if (it == cps.end() || *it != codepoint) it = std::lower_bound(cps.begin(), cps.end(), kFallback);
    return static_cast<int>(it - cps.begin());
}

void Font::layout(std::string_view text, float size, glm::vec2 origin, std::vector<PlacedGlyph>& out) {
    Baked& b = baked(size);
    // Makes up for the rounded bake size: 200 is drawn from the 160 atlas at 1.25. Glyphs are
    // appended to out, which is not cleared.
    const float scale = size / static_cast<float>(b.atlas.pixelSize);
    float x = 0.0f, y = 0.0f;  // stb's pen, y down, in atlas pixels
    for (std::size_t at = 0; at < text.size();) {
        const int index = glyphIndex(ui::nextCodepoint(text, at));
        stbtt_aligned_quad q;
        // Moves the pen as well, so it must run before a space is skipped.
        stbtt_GetPackedQuad(b.chars.data(), b.atlas.width, b.atlas.height, index, &x, &y, &q, 0);
        if (q.x1 <= q.x0 || q.y1 <= q.y0) continue;  // a space
        PlacedGlyph g;
        // stb's y points down and ours up, so the quad's bottom edge y1 becomes the minimum, and
        // t1 goes with it.
        g.min = origin + glm::vec2(q.x0, -q.y1) * scale;
        g.max = origin + glm::vec2(q.x1, -q.y0) * scale;
        g.uv = {q.s0, q.t1, q.s1, q.t0};
        out.push_back(g);
    }
}

float Font::textWidth(std::string_view text, float size) const {
    const float scale = stbtt_ScaleForPixelHeight(&info_->font, size);
    float width = 0.0f;
    for (std::size_t at = 0; at < text.size();) {
        int advance = 0, bearing = 0;
        const int index = glyphIndex(ui::nextCodepoint(text, at));
        stbtt_GetCodepointHMetrics(&info_->font, codepoints()[static_cast<std::size_t>(index)], &advance, &bearing);
        // Adds up the same advances as layout's pen, without kerning, so the width matches the
        // drawn text.
        width += static_cast<float>(advance) * scale;
    }
    return width;
}

float Font::ascent(float size) const {
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&info_->font, &ascent, &descent, &gap);
    return static_cast<float>(ascent) * stbtt_ScaleForPixelHeight(&info_->font, size);
}

}  // namespace window
