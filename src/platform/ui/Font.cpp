#include "platform/ui/Font.h"

#include <iterator>

#include <stb/stb_truetype.h>

#include "platform/engine/JsonFile.h"

namespace ui {

struct FontMetrics::Info {
    stbtt_fontinfo font{};
    float unitScale = 0.0f;  ///< font units to pixels at size 1
};

FontMetrics::~FontMetrics() = default;

engine::Result<std::unique_ptr<FontMetrics>> FontMetrics::load(const std::filesystem::path& file) {
    std::string bytes;
    engine::ReadFailure failure;
    if (!engine::readRegularFile(file, engine::kMaxContentFileBytes, bytes, failure)) {
        return engine::makeError("cannot read the font file " + file.string() + " (" + failure.reason +
                                 "); install it or name another file in content/ui/fonts.json");
    }
    std::unique_ptr<FontMetrics> metrics(new FontMetrics());
    metrics->path_ = file.string();
    metrics->data_.assign(bytes.begin(), bytes.end());
    auto info = std::make_unique<Info>();
    const int offset = metrics->data_.empty() ? -1 : stbtt_GetFontOffsetForIndex(metrics->data_.data(), 0);
    if (offset < 0 || !stbtt_InitFont(&info->font, metrics->data_.data(), offset)) {
        return engine::makeError("the font file " + file.string() + " is not a TrueType font");
    }
    info->unitScale = stbtt_ScaleForPixelHeight(&info->font, 1.0f);
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&info->font, &ascent, &descent, &gap);
    metrics->ascent_ = static_cast<float>(ascent) * info->unitScale;
    metrics->descent_ = static_cast<float>(descent) * info->unitScale;
    metrics->lineHeight_ = static_cast<float>(ascent - descent + gap) * info->unitScale;
    for (int c = 0; c < 256; ++c) {
        int adv = 0, bearing = 0;
        stbtt_GetCodepointHMetrics(&info->font, c, &adv, &bearing);
        metrics->latin1_[static_cast<std::size_t>(c)] = static_cast<float>(adv) * info->unitScale;
    }
    metrics->info_ = std::move(info);
    return metrics;
}

std::unique_ptr<FontMetrics> FontMetrics::estimate(std::string path) {
    std::unique_ptr<FontMetrics> metrics(new FontMetrics());
    metrics->path_ = std::move(path);
    metrics->latin1_.fill(0.55f);
    return metrics;
}

float FontMetrics::advance(int codepoint, float size) const {
    if (codepoint >= 0 && codepoint < 256) return latin1_[static_cast<std::size_t>(codepoint)] * size;
    if (!info_) return 0.55f * size;
    int adv = 0, bearing = 0;
    stbtt_GetCodepointHMetrics(&info_->font, codepoint, &adv, &bearing);
    return static_cast<float>(adv) * info_->unitScale * size;
}

float FontMetrics::textWidth(std::string_view text, float size) const {
    float width = 0.0f;
    for (std::size_t at = 0; at < text.size();) width += advance(nextCodepoint(text, at), size);
    return width;
}

int nextCodepoint(std::string_view text, std::size_t& at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char b0 = byte(at);
    int length = 1;
    int cp = 0xFFFD;
    if (b0 < 0x80) {
        cp = b0;
    } else if ((b0 & 0xE0) == 0xC0) {
        length = 2;
        cp = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        length = 3;
        cp = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        length = 4;
        cp = b0 & 0x07;
    } else {
        ++at;
        return 0xFFFD;
    }
    if (at + static_cast<std::size_t>(length) > text.size()) {
        ++at;
        return 0xFFFD;
    }
    for (int i = 1; i < length; ++i) {
        const unsigned char b = byte(at + static_cast<std::size_t>(i));
        if ((b & 0xC0) != 0x80) {
            ++at;
            return 0xFFFD;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    at += static_cast<std::size_t>(length);
    return cp;
}

}  // namespace ui
