#include "platform/engine/Utf8.h"

namespace engine {

int nextCodepoint(std::string_view text, std::size_t& at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) {
        ++at;
        return lead;
    }
    // The length a lead byte announces, and the range its second byte must fall in: the narrower
    // ranges after E0, ED, F0 and F4 are what rule out overlong forms, surrogates and values above
    // U+10FFFF. Every later byte is a plain continuation byte, 80…BF.
    int length = 0;
    unsigned char low = 0x80, high = 0xBF;
    int cp = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        cp = lead & 0x0F;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        cp = lead & 0x07;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        ++at;  // 80…BF alone, C0, C1, F5…FF: never part of a well-formed sequence
        return kReplacementCharacter;
    }
    std::size_t next = at + 1;
    for (int i = 1; i < length; ++i, ++next) {
        if (next >= text.size()) {
            at = next;  // cut short by the end of the text: one replacement for what there is
            return kReplacementCharacter;
        }
        const unsigned char b = byte(next);
        if (b < low || b > high) {
            at = next;  // the maximal subpart ends before the byte that cannot continue it
            return kReplacementCharacter;
        }
        cp = (cp << 6) | (b & 0x3F);
        low = 0x80;
        high = 0xBF;
    }
    at = next;
    return cp;
}

namespace {

constexpr std::string_view kReplacementBytes = "\xEF\xBF\xBD";

/// Reads the code point at `at` as nextCodepoint does; true when the bytes it took were a
/// malformed sequence (a well-formed U+FFFD in the text is a character like any other).
bool nextIsMalformed(std::string_view text, std::size_t& at) {
    const std::size_t start = at;
    return nextCodepoint(text, at) == kReplacementCharacter && text.substr(start, at - start) != kReplacementBytes;
}

}  // namespace

std::size_t firstInvalidUtf8(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t start = at;
        if (nextIsMalformed(text, at)) return start;
    }
    return std::string_view::npos;
}

bool replaceInvalidUtf8(std::string& text) {
    std::size_t at = firstInvalidUtf8(text);
    if (at == std::string_view::npos) return true;
    std::string fixed = text.substr(0, at);
    while (at < text.size()) {
        const std::size_t start = at;
        if (nextIsMalformed(text, at)) {
            fixed += kReplacementBytes;
        } else {
            fixed.append(text, start, at - start);
        }
    }
    text = std::move(fixed);
    return false;
}

}  // namespace engine
