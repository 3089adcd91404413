// The UTF-8 reader: well-formed text, the standard's malformed sequences (one replacement per
// maximal subpart), the checker and the replacement built on it, and hostile bytes.

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/engine/Utf8.h"

namespace {

std::vector<int> decodeAll(std::string_view text) {
    std::vector<int> out;
    for (std::size_t at = 0; at < text.size();) out.push_back(engine::nextCodepoint(text, at));
    return out;
}

std::string encode(int cp) {
    std::string s;
    if (cp < 0x80) {
        s += static_cast<char>(cp);
    } else if (cp < 0x800) {
        s += static_cast<char>(0xC0 | (cp >> 6));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        s += static_cast<char>(0xE0 | (cp >> 12));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (cp >> 18));
        s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return s;
}

constexpr int R = engine::kReplacementCharacter;

TEST(Utf8, WellFormedSequencesReadAsTheirCodePoints) {
    // The first and last code point of each length, the edges around the surrogates, and text.
    for (int cp : {0x00, 0x41, 0x7F, 0x80, 0xE7, 0x7FF, 0x800, 0x20AC, 0xD7FF, 0xE000, 0xFFFD, 0xFFFF, 0x10000, 0x1F600, 0x10FFFF}) {
        const std::string bytes = encode(cp);
        std::size_t at = 0;
        EXPECT_EQ(engine::nextCodepoint(bytes, at), cp) << std::hex << cp;
        EXPECT_EQ(at, bytes.size()) << std::hex << cp;
    }
    EXPECT_EQ(decodeAll("A\xC3\xA7\xE2\x82\xAC\xF0\x9F\x98\x80z"), (std::vector<int>{'A', 0xE7, 0x20AC, 0x1F600, 'z'}));
}

TEST(Utf8, EachMaximalSubpartOfAMalformedSequenceIsOneReplacement) {
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<int> read;
    };
    const Case cases[] = {
        // Overlong forms: the lead bytes C0 and C1 are never valid; after E0 and F0 the second
        // byte's range excludes the overlong ones, so each byte is its own replacement.
        {"overlong 2-byte NUL", "\xC0\x80", {R, R}},
        {"overlong 2-byte '/'", "\xC0\xAF", {R, R}},
        {"overlong 2-byte, largest", "\xC1\xBF", {R, R}},
        {"overlong 3-byte NUL", "\xE0\x80\x80", {R, R, R}},
        {"overlong 3-byte '/'", "\xE0\x80\xAF", {R, R, R}},
        {"overlong 3-byte, largest", "\xE0\x9F\xBF", {R, R, R}},
        {"overlong 4-byte NUL", "\xF0\x80\x80\x80", {R, R, R, R}},
        {"overlong 4-byte '/'", "\xF0\x80\x80\xAF", {R, R, R, R}},
        {"overlong 4-byte, largest", "\xF0\x8F\xBF\xBF", {R, R, R, R}},
        // Surrogates encoded in UTF-8, alone and as a pair.
        {"lone high surrogate U+D800", "\xED\xA0\x80", {R, R, R}},
        {"lone high surrogate U+DBFF", "\xED\xAF\xBF", {R, R, R}},
        {"lone low surrogate U+DC00", "\xED\xB0\x80", {R, R, R}},
        {"lone low surrogate U+DFFF", "\xED\xBF\xBF", {R, R, R}},
        {"surrogate pair U+D800 U+DC00", "\xED\xA0\x80\xED\xB0\x80", {R, R, R, R, R, R}},
        {"surrogate pair U+DBFF U+DFFF", "\xED\xAF\xBF\xED\xBF\xBF", {R, R, R, R, R, R}},
        // Above U+10FFFF, and the old 5- and 6-byte forms.
        {"U+110000", "\xF4\x90\x80\x80", {R, R, R, R}},
        {"U+1FFFFF", "\xF7\xBF\xBF\xBF", {R, R, R, R}},
        {"5-byte form", "\xF8\x88\x80\x80\x80", {R, R, R, R, R}},
        {"6-byte form", "\xFC\x84\x80\x80\x80\x80", {R, R, R, R, R, R}},
        // Bytes that never appear in UTF-8.
        {"F5", "\xF5", {R}},
        {"F5..FF between letters", "a\xF5\xF8\xFB\xFC\xFE\xFFz", {'a', R, R, R, R, R, R, 'z'}},
        // Continuation bytes alone.
        {"first continuation byte", "\x80", {R}},
        {"last continuation byte", "\xBF", {R}},
        {"continuation bytes after a letter", "a\x80\xBF\x80", {'a', R, R, R}},
        {"a continuation byte after a whole sequence", "\xC3\xA7\xA7", {0xE7, R}},
        // Truncated sequences: what there is of one is a single replacement, and the byte that
        // cut it short is read afresh.
        {"2-byte lead at the end", "a\xC3", {'a', R}},
        {"3-byte sequence without its last byte", "\xE2\x82", {R}},
        {"4-byte sequence without its last byte", "\xF0\x9F\x98", {R}},
        {"4-byte lead at the end", "\xF0", {R}},
        {"cut short by a letter", "\xE2\x82" "A", {R, 'A'}},
        {"cut short by a new sequence", "\xF0\x9F\xC3\xA7", {R, 0xE7}},
        {"every lead cut short in a row", "\xC3\xE2\x82\xF0\x9F\x98", {R, R, R}},
        // The Unicode standard's own example of maximal subparts.
        {"the standard's example", "\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64", {'a', R, R, R, 'b', R, 'c', R, R, 'd'}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decodeAll(c.bytes), c.read) << c.what;
        // The checker finds the first malformed byte, and the replacement writes what was read.
        const std::string_view bytes = c.bytes;
        std::size_t firstBad = std::string_view::npos;
        std::string replaced;
        for (std::size_t at = 0; at < bytes.size();) {
            const std::size_t from = at;
            const int cp = engine::nextCodepoint(bytes, at);
            if (cp == R && firstBad == std::string_view::npos) firstBad = from;
            replaced += encode(cp);
        }
        EXPECT_EQ(engine::firstInvalidUtf8(bytes), firstBad) << c.what;
        std::string text(bytes);
        EXPECT_FALSE(engine::replaceInvalidUtf8(text)) << c.what;
        EXPECT_EQ(text, replaced) << c.what;
    }
}

TEST(Utf8, AReplacementCharacterInTheTextIsWellFormed) {
    std::string text = "caf\xC3\xA9 \xEF\xBF\xBD ok";
    EXPECT_EQ(engine::firstInvalidUtf8(text), std::string_view::npos);
    EXPECT_TRUE(engine::replaceInvalidUtf8(text));
    EXPECT_EQ(text, "caf\xC3\xA9 \xEF\xBF\xBD ok");
    text = "\xEF\xBF\xBD\xEF\xBF";
    EXPECT_EQ(engine::firstInvalidUtf8(text), 3u);
    EXPECT_FALSE(engine::replaceInvalidUtf8(text));
    EXPECT_EQ(text, "\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(Utf8, HostileBytesAlwaysMoveOnAndReadAsUnicodeScalarValues) {
    std::mt19937 random(12345);
    const auto check = [](const std::string& bytes) {
        for (std::size_t at = 0; at < bytes.size();) {
            const std::size_t from = at;
            const int cp = engine::nextCodepoint(bytes, at);
            ASSERT_GT(at, from);
            ASSERT_LE(at - from, 4u);
            ASSERT_LE(at, bytes.size());
            ASSERT_TRUE(cp >= 0 && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF)) << cp;
            // A code point read from the text is the one shortest encoding of itself.
            if (cp != R) {
                ASSERT_EQ(bytes.substr(from, at - from), encode(cp));
            }
        }
    };
    std::uniform_int_distribution<int> byte(0, 255), length(0, 40), scalar(0, 0x10FFFF - 0x800);
    for (int round = 0; round < 20000; ++round) {
        // Valid text read back whole, then mutated: flipped, dropped and inserted bytes.
        std::string text;
        std::vector<int> written;
        for (int n = length(random); n > 0; --n) {
            int cp = scalar(random);
            if (cp >= 0xD800) cp += 0x800;  // no surrogates
            if (round % 3 == 0) cp &= 0x7FF;  // plenty of short sequences too
            written.push_back(cp);
            text += encode(cp);
        }
        ASSERT_EQ(decodeAll(text), written);
        for (int edits = 1 + round % 4; edits > 0 && !text.empty(); --edits) {
            const std::size_t where = static_cast<std::size_t>(random() % text.size());
            switch (random() % 3) {
                case 0: text[where] = static_cast<char>(byte(random)); break;
                case 1: text.erase(where, 1); break;
                default: text.insert(where, 1, static_cast<char>(byte(random))); break;
            }
        }
        check(text);
        // And plain noise.
        std::string noise(static_cast<std::size_t>(length(random)), '\0');
        for (char& b : noise) b = static_cast<char>(byte(random));
        check(noise);
    }
}

}  // namespace
