#pragma once
// The UI font: a TrueType file rasterised with stb_truetype into one glyph atlas per pixel size,
// made on first use of that size. Covers ASCII, Latin-1 (enough for English, Portuguese and
// Spanish) and common punctuation; other characters draw as '?'. No GL here.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "UiDrawList.h"
#include "platform/engine/Result.h"

namespace window {

inline constexpr const char* kDefaultFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

struct GlyphAtlas {
    int pixelSize = 0;
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;  ///< one coverage byte per texel, first row at v = 0
    std::uint64_t id = 0;              ///< unique per atlas, for the front end's texture cache
};

/// One glyph placed for drawing: a rectangle in pixels (origin bottom-left) and its texels.
struct PlacedGlyph {
    glm::vec2 min{0.0f}, max{0.0f};
    glm::vec4 uv{0.0f};  ///< u0, v0 at `min`, u1, v1 at `max`
};

class Font final : public TextMetrics {
public:
    /// Reads a TrueType file; the message says what went wrong.
    static engine::Result<std::unique_ptr<Font>> load(const std::filesystem::path& file);
    ~Font() override;

    /// The atlas for `size` pixels (rounded, 6…160), baked on first use.
    const GlyphAtlas& atlas(float size);
    /// Places the glyphs of one line of UTF-8 text with its baseline starting at `origin`.
    void layout(std::string_view text, float size, glm::vec2 origin, std::vector<PlacedGlyph>& out);

    float textWidth(std::string_view text, float size) const override;
    float ascent(float size) const override;

    /// The code points the atlases hold, in atlas order.
    static const std::vector<int>& codepoints();

private:
    Font() = default;
    struct Baked;
    Baked& baked(float size);
    int glyphIndex(int codepoint) const;

    std::vector<unsigned char> data_;
    struct Info;
    std::unique_ptr<Info> info_;
    std::map<int, std::unique_ptr<Baked>> sizes_;
};

}  // namespace window
