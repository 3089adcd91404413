#pragma once
// Glyph metrics of a TrueType font, for laying labels out before the front end draws them.
// Sizes are pixel heights from the lowest descender to the highest ascender, the way the front
// end's font takes them; advances carry no kerning, as the front end places glyphs.
//
// A font that cannot be read still measures: every character counts 0.55 × size wide, the ascent
// is 0.8 × size and the descent −0.2 × size, so labels keep a plausible layout.

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Result.h"

namespace ui {

class FontMetrics {
public:
    /// Reads a TrueType file; the message names the file and what is wrong with it.
    static engine::Result<std::unique_ptr<FontMetrics>> load(const std::filesystem::path& file);
    /// Metrics that guess (a font that failed to load); `path` is kept for the draw list.
    static std::unique_ptr<FontMetrics> estimate(std::string path);
    ~FontMetrics();
    FontMetrics(const FontMetrics&) = delete;
    FontMetrics& operator=(const FontMetrics&) = delete;

    bool isEstimate() const { return info_ == nullptr; }
    const std::string& path() const { return path_; }

    /// Width in pixels of one line of UTF-8 text.
    float textWidth(std::string_view text, float size) const;
    /// Width of one code point, pixels.
    float advance(int codepoint, float size) const;
    /// Pixels from the baseline up to the highest ascender (positive).
    float ascent(float size) const { return ascent_ * size; }
    /// Pixels from the baseline down to the lowest descender (negative).
    float descent(float size) const { return descent_ * size; }
    /// Baseline-to-baseline distance, pixels.
    float lineHeight(float size) const { return lineHeight_ * size; }

private:
    FontMetrics() = default;
    struct Info;
    std::string path_;
    std::vector<unsigned char> data_;
    std::unique_ptr<Info> info_;
    std::array<float, 256> latin1_{};  ///< advance per unit of size for U+0000…U+00FF
    float ascent_ = 0.8f, descent_ = -0.2f, lineHeight_ = 1.2f;
};

/// Decodes UTF-8 one code point at a time, advancing `at`; malformed bytes read as U+FFFD.
int nextCodepoint(std::string_view text, std::size_t& at);

}  // namespace ui
