#pragma once
// Reading and checking UTF-8 text: labels measure and draw it a code point at a time, the
// preference store and the script reader check what they are given.
//
// Only well-formed sequences (the Unicode standard's table of well-formed byte sequences) read as
// their code point: overlong forms, UTF-8-encoded surrogates (U+D800…U+DFFF), values above
// U+10FFFF, bytes 0xC0, 0xC1 and 0xF5…0xFF, stray continuation bytes and sequences cut short all
// read as U+FFFD, one per maximal subpart (the standard's recommended practice): a lead byte and
// the continuation bytes that could still have completed it are one replacement, and the byte
// that broke the sequence starts the next read.

#include <cstddef>
#include <string>
#include <string_view>

namespace engine {

/// What a malformed sequence reads as.
inline constexpr int kReplacementCharacter = 0xFFFD;

/// Decodes the code point at `at` and advances `at` past it (by 1…4 bytes; always at least 1).
/// `at` must be below `text.size()`.
int nextCodepoint(std::string_view text, std::size_t& at);

/// The offset of the first byte that does not start a well-formed sequence, or
/// std::string_view::npos when all of `text` is well-formed UTF-8.
std::size_t firstInvalidUtf8(std::string_view text);

/// Replaces each malformed sequence of `text` by U+FFFD (one per maximal subpart, as
/// `nextCodepoint` reads it); false when there was one.
bool replaceInvalidUtf8(std::string& text);

}  // namespace engine
