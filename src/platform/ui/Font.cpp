#include "platform/ui/Font.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <iterator>

#include <stb/stb_truetype.h>

#include "platform/engine/JsonFile.h"
#include "platform/engine/Utf8.h"

namespace ui {

namespace {

std::atomic<std::uint64_t> nextAtlasId{1};

constexpr float kEstimateAdvance = 0.55f;

/// What the atlases hold when the file has the glyphs, ascending.
const std::vector<int>& wantedCodepoints() {
    static const std::vector<int> list = [] {
        std::vector<int> cps;
        for (int c = 32; c < 127; ++c) cps.push_back(c);
        for (int c = 160; c < 256; ++c) cps.push_back(c);
        for (int c : {0x2013, 0x2014, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2026, 0x20AC, 0x2190, 0x2191, 0x2192, 0x2193,
                      engine::kReplacementCharacter}) {
            cps.push_back(c);
        }
        return cps;
    }();
    return list;
}

}  // namespace

struct Font::Info {
    stbtt_fontinfo font{};
    float unitScale = 0.0f;  ///< font units to pixels at size 1
};

Font::~Font() = default;

engine::Result<std::unique_ptr<Font>> Font::load(const std::filesystem::path& file) {
    const auto bytes = engine::readRegularFile(file, engine::kMaxContentFileBytes);
    if (!bytes) {
        return engine::makeError("cannot read the font file " + file.string() + " (" + bytes.error().message +
                                 "); install it or name another file in content/ui/fonts.json");
    }
    std::unique_ptr<Font> font(new Font());
    font->path_ = file.string();
    font->data_.assign(bytes->begin(), bytes->end());
    auto info = std::make_unique<Info>();
    const int offset = font->data_.empty() ? -1 : stbtt_GetFontOffsetForIndex(font->data_.data(), 0);
    if (offset < 0 || !stbtt_InitFont(&info->font, font->data_.data(), offset)) {
        return engine::makeError("the font file " + file.string() + " is not a TrueType font");
    }
    info->unitScale = stbtt_ScaleForPixelHeight(&info->font, 1.0f);
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&info->font, &ascent, &descent, &gap);
    font->ascent_ = static_cast<float>(ascent) * info->unitScale;
    font->descent_ = static_cast<float>(descent) * info->unitScale;
    font->lineHeight_ = static_cast<float>(ascent - descent + gap) * info->unitScale;

    // Only what the file has glyphs for is drawn as itself; the replacement is U+FFFD, else '?',
    // else (a file with neither) U+FFFD as the file's missing-glyph shape.
    const auto has = [&](int cp) { return stbtt_FindGlyphIndex(&info->font, cp) != 0; };
    font->replacement_ = has(engine::kReplacementCharacter) || !has('?') ? engine::kReplacementCharacter : '?';
    for (int cp : wantedCodepoints()) {
        if (has(cp) || cp == font->replacement_) font->codepoints_.push_back(cp);
    }
    font->replacementSlot_ = static_cast<std::size_t>(
        std::lower_bound(font->codepoints_.begin(), font->codepoints_.end(), font->replacement_) - font->codepoints_.begin());
    for (int cp : font->codepoints_) {
        int advance = 0, bearing = 0;
        stbtt_GetCodepointHMetrics(&info->font, cp, &advance, &bearing);
        font->advances_.push_back(static_cast<float>(advance) * info->unitScale);
    }
    font->info_ = std::move(info);
    for (int c = 0; c < 256; ++c) font->latin1Slots_[static_cast<std::size_t>(c)] = static_cast<std::uint16_t>(font->searchSlot(c));
    return font;
}

std::unique_ptr<Font> Font::estimate(std::string path) {
    std::unique_ptr<Font> font(new Font());
    font->path_ = std::move(path);
    return font;
}

std::size_t Font::glyphSlot(int codepoint) const {
    if (codepoint >= 0 && codepoint < 256) return latin1Slots_[static_cast<std::size_t>(codepoint)];
    return searchSlot(codepoint);
}

std::size_t Font::searchSlot(int codepoint) const {
    const auto it = std::lower_bound(codepoints_.begin(), codepoints_.end(), codepoint);
    if (it == codepoints_.end() || *it != codepoint) return replacementSlot_;
    return static_cast<std::size_t>(it - codepoints_.begin());
}

int Font::shownAs(int codepoint) const {
    if (isEstimate()) return codepoint;
    return codepoints_[glyphSlot(codepoint)];
}

float Font::advance(int codepoint, float size) const {
    if (isEstimate()) return kEstimateAdvance * size;
    return advances_[glyphSlot(codepoint)] * size;
}

float Font::textWidth(std::string_view text, float size) const {
    float width = 0.0f;
    for (std::size_t at = 0; at < text.size();) width += advance(engine::nextCodepoint(text, at), size);
    return width;
}

const GlyphAtlas& Font::atlas(float size) const {
    const int px = std::clamp(static_cast<int>(std::lround(size)), 6, 160);
    auto& slot = atlases_[px];
    if (slot) return *slot;
    slot = std::make_unique<GlyphAtlas>();
    GlyphAtlas& a = *slot;
    a.pixelSize = px;
    a.id = nextAtlasId.fetch_add(1);
    if (isEstimate()) return a;

    std::vector<stbtt_packedchar> chars(codepoints_.size());
    // Grow the atlas until every glyph fits.
    for (int side = 256; side <= 4096; side *= 2) {
        a.width = side;
        a.height = side;
        a.pixels.assign(static_cast<std::size_t>(side) * static_cast<std::size_t>(side), 0);
        stbtt_pack_context pack;
        if (!stbtt_PackBegin(&pack, a.pixels.data(), side, side, 0, 1, nullptr)) break;
        stbtt_pack_range range{};
        range.font_size = static_cast<float>(px);
        range.array_of_unicode_codepoints = const_cast<int*>(codepoints_.data());
        range.num_chars = static_cast<int>(codepoints_.size());
        range.chardata_for_range = chars.data();
        const int ok = stbtt_PackFontRanges(&pack, data_.data(), 0, &range, 1);
        stbtt_PackEnd(&pack);
        if (ok) break;
    }
    // stb's boxes are y down from the pen, texels from the atlas's first row; ours are y up.
    const float invW = 1.0f / static_cast<float>(a.width), invH = 1.0f / static_cast<float>(a.height);
    a.glyphs.reserve(chars.size());
    for (std::size_t i = 0; i < chars.size(); ++i) {
        const stbtt_packedchar& c = chars[i];
        AtlasGlyph g;
        g.codepoint = codepoints_[i];
        g.min = {c.xoff, -c.yoff2};
        g.max = {c.xoff2, -c.yoff};
        g.uv = {static_cast<float>(c.x0) * invW, static_cast<float>(c.y1) * invH, static_cast<float>(c.x1) * invW,
                static_cast<float>(c.y0) * invH};
        g.advance = c.xadvance;
        a.glyphs.push_back(g);
    }
    return a;
}

float Font::layout(std::string_view text, float size, glm::vec2 origin, std::vector<PlacedGlyph>& out) const {
    if (isEstimate()) return textWidth(text, size);
    const GlyphAtlas& a = atlas(size);
    const float scale = size / static_cast<float>(a.pixelSize);
    float pen = 0.0f;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t slot = glyphSlot(engine::nextCodepoint(text, at));
        const AtlasGlyph& g = a.glyphs[slot];
        if (g.max.x > g.min.x && g.max.y > g.min.y) {  // blanks have no box
            out.push_back({origin + glm::vec2(pen, 0.0f) + g.min * scale, origin + glm::vec2(pen, 0.0f) + g.max * scale, g.uv});
        }
        // The pen moves by the measured advance, so the drawn line is exactly as wide as measured.
        pen += advances_[slot] * size;
    }
    return pen;
}

}  // namespace ui
