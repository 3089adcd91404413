#pragma once
// Reading UTF-8 text one code point at a time, the way labels are measured and drawn.
//
// Only well-formed sequences (the Unicode standard's table of well-formed byte sequences) read as
// their code point: overlong forms, UTF-8-encoded surrogates (U+D800…U+DFFF), values above
// U+10FFFF, bytes 0xC0, 0xC1 and 0xF5…0xFF, stray continuation bytes and sequences cut short all
// read as U+FFFD, one per maximal subpart (the standard's recommended practice): a lead byte and
// the continuation bytes that could still have completed it are one replacement, and the byte
// that broke the sequence starts the next read.

#include <cstddef>
#include <string_view>

namespace ui {

/// What a malformed sequence reads as.
inline constexpr int kReplacementCharacter = 0xFFFD;

/// Decodes the code point at `at` and advances `at` past it (by 1…4 bytes; always at least 1).
/// `at` must be below `text.size()`.
int nextCodepoint(std::string_view text, std::size_t& at);

}  // namespace ui
