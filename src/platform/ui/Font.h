#pragma once
// The UI font: a TrueType file read with stb_truetype, which both measures text (labels lay
// themselves out with it) and rasterises it into glyph atlases (the front end uploads those and
// draws the glyphs this font places). One object does both, so what is measured is what is drawn.
//
// Sizes are pixel heights from the lowest descender to the highest ascender; advances carry no
// kerning. The font draws a fixed set of characters — ASCII, Latin-1 (enough for English,
// Portuguese and Spanish), common punctuation and arrows — that the file has glyphs for; every
// other code point, like every malformed UTF-8 sequence, is measured and drawn as one replacement
// glyph (U+FFFD; '?' in a file without it).
//
// A font that cannot be read still measures: every character counts 0.55 × size wide, the ascent
// is 0.8 × size and the descent −0.2 × size, so labels keep a plausible layout; it draws nothing.
//
// Atlases are made on first use of a size and kept; like the rest of the toolkit, use a font on
// the main thread only.

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "platform/engine/Result.h"

namespace ui {

/// One glyph of an atlas, in the atlas's pixels.
struct AtlasGlyph {
    int codepoint = 0;
    glm::vec2 min{0.0f}, max{0.0f};  ///< the glyph's box relative to its pen position, y up
    glm::vec4 uv{0.0f};              ///< u0, v0 at `min`, u1, v1 at `max`
    float advance = 0.0f;            ///< how far the pen moves, as stb_truetype packed it
};

/// The glyphs of one font at one whole pixel size: a coverage image and where each glyph is.
struct GlyphAtlas {
    int pixelSize = 0;
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;  ///< one coverage byte per texel, first row at v = 0
    std::vector<AtlasGlyph> glyphs;    ///< parallel to Font::codepoints()
    std::uint64_t id = 0;              ///< unique per atlas, for the front end's texture cache
};

/// One glyph placed for drawing: a rectangle in pixels (origin bottom-left) and its texels.
struct PlacedGlyph {
    glm::vec2 min{0.0f}, max{0.0f};
    glm::vec4 uv{0.0f};  ///< u0, v0 at `min`, u1, v1 at `max`
};

class Font {
public:
    /// Reads a TrueType file; the message names the file and what is wrong with it.
    static engine::Result<std::unique_ptr<Font>> load(const std::filesystem::path& file);
    /// A font that guesses (its file failed to load); `path` is kept for the draw list.
    static std::unique_ptr<Font> estimate(std::string path);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    bool isEstimate() const { return info_ == nullptr; }
    const std::string& path() const { return path_; }

    /// Width in pixels of one line of UTF-8 text: the sum of its glyphs' advances.
    float textWidth(std::string_view text, float size) const;
    /// How far the pen moves for one code point, pixels (the replacement's advance for a code
    /// point the font does not draw).
    float advance(int codepoint, float size) const;
    /// Pixels from the baseline up to the highest ascender (positive).
    float ascent(float size) const { return ascent_ * size; }
    /// Pixels from the baseline down to the lowest descender (negative).
    float descent(float size) const { return descent_ * size; }
    /// Baseline-to-baseline distance, pixels.
    float lineHeight(float size) const { return lineHeight_ * size; }

    /// The code points drawn as themselves, ascending (empty for an estimate).
    const std::vector<int>& codepoints() const { return codepoints_; }
    /// The code point every other one is drawn as: U+FFFD, or '?' when the file lacks it.
    int replacement() const { return replacement_; }
    /// The code point `codepoint` is measured and drawn as: itself or the replacement.
    int shownAs(int codepoint) const;

    /// The atlas for `size` pixels (rounded, 6…160), made on first use. An estimate's is empty.
    const GlyphAtlas& atlas(float size) const;
    /// Places the glyphs of one line of UTF-8 text with its baseline starting at `origin`
    /// (appended to `out`; blanks place nothing) and returns the pen's travel, which is
    /// textWidth(text, size).
    float layout(std::string_view text, float size, glm::vec2 origin, std::vector<PlacedGlyph>& out) const;

private:
    Font() = default;
    /// Index into codepoints_ of what `codepoint` is drawn as (not for an estimate).
    std::size_t glyphSlot(int codepoint) const;
    std::size_t searchSlot(int codepoint) const;

    struct Info;
    std::string path_;
    std::vector<unsigned char> data_;
    std::unique_ptr<Info> info_;
    std::vector<int> codepoints_;
    std::vector<float> advances_;  ///< per slot, pixels at size 1
    std::array<std::uint16_t, 256> latin1Slots_{};  ///< glyphSlot for U+0000…U+00FF
    std::size_t replacementSlot_ = 0;
    int replacement_ = 0xFFFD;
    float ascent_ = 0.8f, descent_ = -0.2f, lineHeight_ = 1.2f;
    mutable std::map<int, std::unique_ptr<GlyphAtlas>> atlases_;  ///< by pixel size
};

}  // namespace ui
