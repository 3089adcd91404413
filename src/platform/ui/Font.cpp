#include "platform/ui/Font.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <iterator>

#include <stb/stb_truetype.h>

#include "platform/engine/JsonFile.h"
#include "platform/engine/Log.h"
#include "platform/engine/Utf8.h"

namespace ui {

namespace {

std::atomic<std::uint64_t> nextAtlasId{1};

constexpr float kEstimateAdvance = 0.55f;
constexpr int kFirstAtlasSide = 256, kLargestAtlasSide = 4096;

/// What every atlas starts with when the font's own file has the glyphs, ascending: the
/// characters of the shipped English, Portuguese and Spanish texts.
const std::vector<int>& presetCodepoints() {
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

/// Control characters (C0, DEL, C1) are never drawn as themselves, whatever a file maps them to.
bool isControl(int cp) { return cp < 0x20 || (cp >= 0x7F && cp < 0xA0); }

}  // namespace

/// One TrueType file in memory.
struct FontFace {
    std::vector<unsigned char> data;
    stbtt_fontinfo font{};
    float unitScale = 0.0f;  ///< font units to pixels at size 1

    static engine::Result<std::unique_ptr<FontFace>> read(const std::filesystem::path& file) {
        const auto bytes = engine::readRegularFile(file, engine::kMaxContentFileBytes);
        if (!bytes) return engine::makeError("cannot read the font file " + file.string() + " (" + bytes.error().message + ")");
        auto face = std::make_unique<FontFace>();
        face->data.assign(bytes->begin(), bytes->end());
        const int offset = face->data.empty() ? -1 : stbtt_GetFontOffsetForIndex(face->data.data(), 0);
        if (offset < 0 || !stbtt_InitFont(&face->font, face->data.data(), offset)) {
            return engine::makeError("the font file " + file.string() + " is not a TrueType font");
        }
        face->unitScale = stbtt_ScaleForPixelHeight(&face->font, 1.0f);
        return face;
    }
    bool has(int cp) const { return stbtt_FindGlyphIndex(&font, cp) != 0; }
    /// Font units to pixels for an em square of `emPixels`.
    float emScale(float emPixels) const { return stbtt_ScaleForMappingEmToPixels(&font, emPixels); }
    float advance(int cp, float scale) const {
        int advance = 0, bearing = 0;
        stbtt_GetCodepointHMetrics(&font, cp, &advance, &bearing);
        return static_cast<float>(advance) * scale;
    }
};

FallbackFont::FallbackFont(std::filesystem::path file) : file_(std::move(file)) {}
FallbackFont::~FallbackFont() = default;

const FontFace* FallbackFont::face() const {
    if (!tried_) {
        tried_ = true;
        if (auto read = FontFace::read(file_)) {
            face_ = std::move(*read);
        } else {
            engine::logWarning("The UI fallback font cannot be loaded: " + read.error().message +
                               "; characters the UI fonts lack are drawn as the replacement glyph");
        }
    }
    return face_.get();
}

/// One atlas and the packing under way in it.
struct Font::AtlasState {
    GlyphAtlas atlas;
    stbtt_pack_context pack{};
    bool packing = false;
    std::vector<std::int32_t> bySlot;  ///< index into atlas.glyphs, −1 for a slot not packed
    ~AtlasState() {
        if (packing) stbtt_PackEnd(&pack);
    }
};

Font::Font() { latin1Slots_.fill(kUnresolved); }
Font::~Font() = default;

engine::Result<std::unique_ptr<Font>> Font::load(const std::filesystem::path& file, std::vector<std::shared_ptr<FallbackFont>> fallbacks) {
    auto face = FontFace::read(file);
    if (!face) return engine::makeError(face.error().message + "; install it or name another file in content/ui/fonts.json");
    std::unique_ptr<Font> font(new Font());
    font->path_ = file.string();
    font->face_ = std::move(*face);
    std::erase(fallbacks, nullptr);
    font->fallbacks_ = std::move(fallbacks);
    const FontFace& f = *font->face_;
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&f.font, &ascent, &descent, &gap);
    font->ascent_ = static_cast<float>(ascent) * f.unitScale;
    font->descent_ = static_cast<float>(descent) * f.unitScale;
    font->lineHeight_ = static_cast<float>(ascent - descent + gap) * f.unitScale;
    // Fallback glyphs are drawn with the same em square as the font's own (files differ in how
    // tall their ascent and descent are for the em: Droid Sans Fallback's ideographs would
    // otherwise come out a third smaller than DejaVu's letters beside them).
    font->emPerSize_ = f.unitScale / f.emScale(1.0f);

    // The replacement is U+FFFD, else '?', else (a file with neither) U+FFFD as the file's
    // missing-glyph shape. The preset characters the file has are the first slots, so every
    // atlas starts with them; other code points take a slot when first met.
    font->replacement_ = f.has(engine::kReplacementCharacter) || !f.has('?') ? engine::kReplacementCharacter : '?';
    for (int cp : presetCodepoints()) {
        if (f.has(cp) || cp == font->replacement_) {
            const std::uint32_t slot = font->addSlot(cp, 0);
            if (cp == font->replacement_) font->replacementSlot_ = slot;
        }
    }
    font->presetSlots_ = static_cast<std::uint32_t>(font->slots_.size());
    for (int c = 0; c < 256; ++c) {
        if (isControl(c)) font->latin1Slots_[static_cast<std::size_t>(c)] = font->replacementSlot_;
    }
    return font;
}

std::unique_ptr<Font> Font::estimate(std::string path) {
    std::unique_ptr<Font> font(new Font());
    font->path_ = std::move(path);
    return font;
}

const FontFace* Font::faceAt(int face) const {
    return face == 0 ? face_.get() : fallbacks_[static_cast<std::size_t>(face - 1)]->face();
}

std::uint32_t Font::addSlot(int codepoint, int face) const {
    const auto slot = static_cast<std::uint32_t>(slots_.size());
    const FontFace* f = faceAt(face);
    slots_.push_back({codepoint, face, f->advance(codepoint, face == 0 ? f->unitScale : f->emScale(emPerSize_))});
    if (codepoint >= 0 && codepoint < 256) {
        latin1Slots_[static_cast<std::size_t>(codepoint)] = slot;
    } else {
        otherSlots_[codepoint] = slot;
    }
    return slot;
}

std::uint32_t Font::resolve(int codepoint) const {
    if (codepoint < 0 || isControl(codepoint) || codepoint > 0x10FFFF) return replacementSlot_;
    if (face_->has(codepoint)) return addSlot(codepoint, 0);
    // Only here, for a code point the font's own file lacks, is a fallback file read.
    for (std::size_t i = 0; i < fallbacks_.size(); ++i) {
        if (const FontFace* f = fallbacks_[i]->face(); f && f->has(codepoint)) return addSlot(codepoint, static_cast<int>(i + 1));
    }
    return replacementSlot_;
}

std::uint32_t Font::glyphSlot(int codepoint) const {
    if (codepoint >= 0 && codepoint < 256) {
        const std::uint32_t slot = latin1Slots_[static_cast<std::size_t>(codepoint)];
        if (slot != kUnresolved) return slot;
        const std::uint32_t resolved = resolve(codepoint);
        latin1Slots_[static_cast<std::size_t>(codepoint)] = resolved;
        return resolved;
    }
    if (auto it = otherSlots_.find(codepoint); it != otherSlots_.end()) return it->second;
    const std::uint32_t resolved = resolve(codepoint);
    otherSlots_.emplace(codepoint, resolved);  // a code point shown as the replacement is not looked up again
    return resolved;
}

int Font::shownAs(int codepoint) const {
    if (isEstimate()) return codepoint;
    return slots_[glyphSlot(codepoint)].codepoint;
}

int Font::faceOf(int codepoint) const {
    if (isEstimate()) return 0;
    return slots_[glyphSlot(codepoint)].face;
}

float Font::advance(int codepoint, float size) const {
    if (isEstimate()) return kEstimateAdvance * size;
    return slots_[glyphSlot(codepoint)].advance * size;
}

float Font::textWidth(std::string_view text, float size) const {
    float width = 0.0f;
    for (std::size_t at = 0; at < text.size();) width += advance(engine::nextCodepoint(text, at), size);
    return width;
}

void Font::startImage(AtlasState& state, int side) const {
    GlyphAtlas& a = state.atlas;
    if (state.packing) stbtt_PackEnd(&state.pack);
    state.packing = false;
    a.width = side;
    a.height = side;
    a.pixels.assign(static_cast<std::size_t>(side) * static_cast<std::size_t>(side), 0);
    a.glyphs.clear();
    a.id = nextAtlasId.fetch_add(1);
    ++a.revision;
    state.bySlot.assign(slots_.size(), -1);
    state.packing = stbtt_PackBegin(&state.pack, a.pixels.data(), side, side, 0, 1, nullptr) != 0;
}

bool Font::packInto(AtlasState& state, const std::vector<std::uint32_t>& slots) const {
    if (!state.packing) return false;
    GlyphAtlas& a = state.atlas;
    if (state.bySlot.size() < slots_.size()) state.bySlot.resize(slots_.size(), -1);
    bool allFit = true;
    // One packing call per file of the chain, each with the code points drawn from it.
    for (int face = 0; face <= static_cast<int>(fallbacks_.size()); ++face) {
        std::vector<int> codepoints;
        std::vector<std::uint32_t> ofFace;
        for (std::uint32_t s : slots) {
            if (slots_[s].face != face) continue;
            codepoints.push_back(slots_[s].codepoint);
            ofFace.push_back(s);
        }
        if (codepoints.empty()) continue;
        const FontFace* f = faceAt(face);
        std::vector<stbtt_packedchar> chars(codepoints.size());
        stbtt_pack_range range{};
        // Negative: an em size (stb_truetype's STBTT_POINT_SIZE), for the fallbacks.
        range.font_size = face == 0 ? static_cast<float>(a.pixelSize) : -emPerSize_ * static_cast<float>(a.pixelSize);
        range.array_of_unicode_codepoints = codepoints.data();
        range.num_chars = static_cast<int>(codepoints.size());
        range.chardata_for_range = chars.data();
        if (!stbtt_PackFontRanges(&state.pack, f->data.data(), 0, &range, 1)) allFit = false;
        // stb's boxes are y down from the pen, texels from the atlas's first row; ours are y up.
        const float invW = 1.0f / static_cast<float>(a.width), invH = 1.0f / static_cast<float>(a.height);
        for (std::size_t i = 0; i < chars.size(); ++i) {
            const stbtt_packedchar& c = chars[i];
            AtlasGlyph g;
            g.codepoint = codepoints[i];
            g.face = face;
            g.min = {c.xoff, -c.yoff2};
            g.max = {c.xoff2, -c.yoff};
            g.uv = {static_cast<float>(c.x0) * invW, static_cast<float>(c.y1) * invH, static_cast<float>(c.x1) * invW,
                    static_cast<float>(c.y0) * invH};
            g.advance = c.xadvance;
            state.bySlot[ofFace[i]] = static_cast<std::int32_t>(a.glyphs.size());
            a.glyphs.push_back(g);
        }
    }
    ++a.revision;
    return allFit;
}

void Font::pack(AtlasState& state, const std::vector<std::uint32_t>& wanted) const {
    if (state.bySlot.size() < slots_.size()) state.bySlot.resize(slots_.size(), -1);
    std::vector<std::uint32_t> missing;
    for (std::uint32_t s : wanted) {
        if (state.bySlot[s] < 0 && std::find(missing.begin(), missing.end(), s) == missing.end()) missing.push_back(s);
    }
    if (missing.empty()) return;
    if (packInto(state, missing)) return;
    // They do not fit: everything again, in an image twice the size, until it fits or reaches the
    // largest size (where a glyph that still does not fit draws nothing, but keeps its advance).
    std::vector<std::uint32_t> all;
    for (std::uint32_t s = 0; s < state.bySlot.size(); ++s) {
        if (state.bySlot[s] >= 0 || std::find(missing.begin(), missing.end(), s) != missing.end()) all.push_back(s);
    }
    for (int side = state.atlas.width * 2; side <= kLargestAtlasSide; side *= 2) {
        startImage(state, side);
        if (packInto(state, all)) return;
    }
}

Font::AtlasState& Font::atlasState(float size) const {
    const int px = std::clamp(static_cast<int>(std::lround(size)), 6, 160);
    auto& slot = atlases_[px];
    if (slot) return *slot;
    slot = std::make_unique<AtlasState>();
    AtlasState& state = *slot;
    state.atlas.pixelSize = px;
    state.atlas.id = nextAtlasId.fetch_add(1);
    if (isEstimate()) return state;
    // Start with the preset characters, in the smallest image they fit.
    std::vector<std::uint32_t> preset(presetSlots_);
    for (std::uint32_t s = 0; s < presetSlots_; ++s) preset[s] = s;
    for (int side = kFirstAtlasSide; side <= kLargestAtlasSide; side *= 2) {
        startImage(state, side);
        if (packInto(state, preset)) break;
    }
    return state;
}

const GlyphAtlas& Font::atlas(float size) const { return atlasState(size).atlas; }

float Font::layout(std::string_view text, float size, glm::vec2 origin, std::vector<PlacedGlyph>& out) const {
    if (isEstimate()) return textWidth(text, size);
    AtlasState& state = atlasState(size);
    // Every glyph of the text is in the atlas before any is placed, so all of them are placed in
    // the same image.
    std::vector<std::uint32_t> slots;
    slots.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) slots.push_back(glyphSlot(engine::nextCodepoint(text, at)));
    pack(state, slots);
    const GlyphAtlas& a = state.atlas;
    const float scale = size / static_cast<float>(a.pixelSize);
    float pen = 0.0f;
    for (std::uint32_t slot : slots) {
        const std::int32_t index = state.bySlot[slot];
        if (index >= 0) {
            const AtlasGlyph& g = a.glyphs[static_cast<std::size_t>(index)];
            if (g.max.x > g.min.x && g.max.y > g.min.y) {  // blanks have no box
                out.push_back({origin + glm::vec2(pen, 0.0f) + g.min * scale, origin + glm::vec2(pen, 0.0f) + g.max * scale, g.uv});
            }
        }
        // The pen moves by the measured advance, so the drawn line is exactly as wide as measured.
        pen += slots_[slot].advance * size;
    }
    return pen;
}

}  // namespace ui
