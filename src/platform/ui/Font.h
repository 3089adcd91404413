#pragma once
// The UI font: a TrueType file read with stb_truetype, which both measures text (labels lay
// themselves out with it) and rasterises it into glyph atlases (the front end uploads those and
// draws the glyphs this font places). One object does both, so what is measured is what is drawn.
//
// Sizes are pixel heights from the lowest descender to the highest ascender; advances carry no
// kerning. A font is a chain: its own file first, then the fallback files it was given (CJK, for
// the game's own Chinese texts). Each code point is measured and drawn with the first file of the
// chain that has a glyph for it; a code point no file has, a control character and a malformed
// UTF-8 sequence are measured and drawn as one replacement glyph (the first file's U+FFFD; '?' in
// a file without it). Line metrics (ascent, descent, line height) are the first file's, and a
// fallback's glyphs are drawn with the same em square as the first file's.
//
// A fallback file is read on the first code point that needs it (it is a few megabytes, and most
// texts never need it), once, and shared by every font given it. One that cannot be read is a
// warning, logged once; its code points are then the replacement.
//
// A font that cannot be read still measures: every character counts 0.55 × size wide, the ascent
// is 0.8 × size and the descent −0.2 × size, so labels keep a plausible layout; it draws nothing.
//
// Atlases are made on first use of a size, start with ASCII, Latin-1 and common punctuation, and
// take in every other glyph the first time a text with it is laid out; like the rest of the
// toolkit, use a font on the main thread only.

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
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
    int face = 0;                    ///< the file of the chain it was drawn from: 0 the font's own, 1… its fallbacks
};

/// The glyphs of one font at one whole pixel size: a coverage image and where each glyph is.
/// Laying out a text with glyphs the atlas lacks adds them: in the free space (`revision` moves
/// on, the glyphs already there stay where they are), or, when they do not fit, by packing all of
/// them again into an image twice as wide and high (a new `id`: texels of the old one stay valid
/// for what was placed with it).
struct GlyphAtlas {
    int pixelSize = 0;
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;  ///< one coverage byte per texel, first row at v = 0
    std::vector<AtlasGlyph> glyphs;    ///< in the order they were packed
    std::uint64_t id = 0;              ///< unique per image size of each atlas, for the front end's texture cache
    std::uint64_t revision = 0;        ///< moves on whenever `pixels` change
};

struct FontFace;

/// A file fonts fall back to for the code points their own file lacks. It is read on the first
/// such code point (not before), once; a file that cannot be read is logged as a warning, once,
/// and then has no glyphs.
class FallbackFont {
public:
    explicit FallbackFont(std::filesystem::path file);
    ~FallbackFont();
    FallbackFont(const FallbackFont&) = delete;
    FallbackFont& operator=(const FallbackFont&) = delete;

    const std::filesystem::path& file() const { return file_; }
    /// Whether the file has been read (false before the first code point that needed it, and
    /// when it could not be read).
    bool isLoaded() const { return face_ != nullptr; }

private:
    friend class Font;
    /// The file's glyphs, read now if not tried yet; null when it cannot be read.
    const FontFace* face() const;

    std::filesystem::path file_;
    mutable bool tried_ = false;
    mutable std::unique_ptr<FontFace> face_;
};

/// One glyph placed for drawing: a rectangle in pixels (origin bottom-left) and its texels.
struct PlacedGlyph {
    glm::vec2 min{0.0f}, max{0.0f};
    glm::vec4 uv{0.0f};  ///< u0, v0 at `min`, u1, v1 at `max`
};

class Font {
public:
    /// Reads a TrueType file; the message names the file and what is wrong with it. Code points
    /// the file lacks are looked for in `fallbacks`, in order.
    static engine::Result<std::unique_ptr<Font>> load(const std::filesystem::path& file,
                                                      std::vector<std::shared_ptr<FallbackFont>> fallbacks = {});
    /// A font that guesses (its file failed to load); `path` is kept for the draw list.
    static std::unique_ptr<Font> estimate(std::string path);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    bool isEstimate() const { return face_ == nullptr; }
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
    /// Pixels of the em square the glyphs are designed in (fallback glyphs are drawn with the
    /// same em as the font's own).
    float emSize(float size) const { return emPerSize_ * size; }

    /// The fallbacks the font was given, in the order they are asked.
    const std::vector<std::shared_ptr<FallbackFont>>& fallbacks() const { return fallbacks_; }
    /// The code point every other one is drawn as: U+FFFD, or '?' when the file lacks it.
    int replacement() const { return replacement_; }
    /// The code point `codepoint` is measured and drawn as: itself or the replacement.
    int shownAs(int codepoint) const;
    /// The file of the chain `codepoint` is measured and drawn with: 0 the font's own, 1… its
    /// fallbacks; for a code point shown as the replacement, the replacement's (0).
    int faceOf(int codepoint) const;

    /// The atlas for `size` pixels (rounded, 6…160), made on first use. An estimate's is empty.
    const GlyphAtlas& atlas(float size) const;
    /// Places the glyphs of one line of UTF-8 text with its baseline starting at `origin`
    /// (appended to `out`; blanks place nothing) and returns the pen's travel, which is
    /// textWidth(text, size).
    float layout(std::string_view text, float size, glm::vec2 origin, std::vector<PlacedGlyph>& out) const;

private:
    Font();
    /// A glyph the font draws: the code point, the file of the chain it comes from, its advance.
    struct Slot {
        int codepoint = 0;
        int face = 0;
        float advance = 0.0f;  ///< pixels at size 1
    };
    struct AtlasState;
    static constexpr std::uint32_t kUnresolved = 0xFFFFFFFFu;

    /// Index into slots_ of what `codepoint` is drawn as (not for an estimate); looks it up in
    /// the chain on first use.
    std::uint32_t glyphSlot(int codepoint) const;
    std::uint32_t resolve(int codepoint) const;
    std::uint32_t addSlot(int codepoint, int face) const;
    const FontFace* faceAt(int face) const;
    AtlasState& atlasState(float size) const;
    /// Packs the slots `wanted` that `state` does not hold yet, growing the image when they do not fit.
    void pack(AtlasState& state, const std::vector<std::uint32_t>& wanted) const;
    /// Packs `slots` into the free space of `state`; false when some did not fit.
    bool packInto(AtlasState& state, const std::vector<std::uint32_t>& slots) const;
    void startImage(AtlasState& state, int side) const;

    std::string path_;
    std::unique_ptr<FontFace> face_;
    std::vector<std::shared_ptr<FallbackFont>> fallbacks_;
    mutable std::vector<Slot> slots_;
    mutable std::array<std::uint32_t, 256> latin1Slots_{};        ///< glyphSlot for U+0000…U+00FF
    mutable std::unordered_map<int, std::uint32_t> otherSlots_;  ///< glyphSlot for the rest, as met
    std::uint32_t replacementSlot_ = 0;
    std::uint32_t presetSlots_ = 0;  ///< slots every atlas starts with
    int replacement_ = 0xFFFD;
    float ascent_ = 0.8f, descent_ = -0.2f, lineHeight_ = 1.2f;
    float emPerSize_ = 1.0f;
    mutable std::map<int, std::unique_ptr<AtlasState>> atlases_;  ///< by pixel size
};

}  // namespace ui
