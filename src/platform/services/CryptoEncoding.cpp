/*
 * Converts bytes to and from two base64 forms: unpadded with the URL alphabet, and padded with the
 * standard one. The encoders pack up to three bytes into a 24-bit value and cut it into 6-bit
 * indexes. The decoders shift 6 bits per character into an accumulator and emit a byte whenever 8
 * are available. Both decoders are strict, returning nothing for a foreign character, an
 * impossible length or non-zero leftover bits.
 */
#include "platform/services/Crypto.h"

// The text encodings of the crypto pieces: plain code, shared by the OpenSSL build and the
// browser build (web/CryptoMbed.cpp).

#include <algorithm>

namespace services::crypto {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// Gives the character's position in kAlphabet, or -1 for one outside it.
int decodeChar(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '-') return 62;
    if (c == '_') return 63;
    return -1;
}

constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int decodeBase64Char(char c) {
    if (c == '+') return 62;
    if (c == '/') return 63;
    // These two belong to the URL alphabet only and must be refused before decodeChar, which would
    // accept them.
    if (c == '-' || c == '_') return -1;
    return decodeChar(c);
}

}  // namespace

std::string base64UrlEncode(std::span<const std::uint8_t> bytes) {
    std::string out;
    // The exact length, rounded up: 1, 2 and 3 bytes give 2, 3 and 4 characters.
    out.reserve((bytes.size() * 4 + 2) / 3);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // The bytes 77, 97, 110 make 0x4D616E, whose 6-bit parts 19, 22, 5, 46 spell "TWFu".
        const std::uint32_t v = (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    const std::size_t rest = bytes.size() - i;
    // One leftover byte needs two characters, the low 4 bits of the second being zero: 77 becomes
    // "TQ".
    if (rest == 1) {
        const std::uint32_t v = std::uint32_t{bytes[i]} << 16;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
    } else if (rest == 2) {
        const std::uint32_t v = (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
    }
    return out;
}

std::optional<Bytes> base64UrlDecode(std::string_view text) {
    // One character beyond a multiple of 4 carries just 6 bits, too few for a byte.
    if (text.size() % 4 == 1) return std::nullopt;
    Bytes out;
    out.reserve(text.size() * 3 / 4);
    std::uint32_t acc = 0;
    int bits = 0;
    for (char c : text) {
        const int v = decodeChar(c);
        if (v < 0) return std::nullopt;
        // Old bits shift out of the top of the unsigned value harmlessly, since only the lowest
        // few are still waiting to be used.
        acc = (acc << 6) | static_cast<std::uint32_t>(v);
        bits += 6;
        // For "TQ" the 12 bits collected give the byte 77 and leave 4 zero bits; "TR" would leave
        // 0001 and is refused below.
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<std::uint8_t>((acc >> bits) & 0xFF));
        }
    }
    // Leftover bits must be zero, so that every message has exactly one text form.
    if (bits > 0 && (acc & ((1u << bits) - 1)) != 0) return std::nullopt;
    return out;
}

std::string base64Encode(std::span<const std::uint8_t> bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        // The last group may hold 1 or 2 bytes; the missing ones count as zero bits and their
        // characters become '=', so 77 alone gives "TQ==".
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t v = std::uint32_t{bytes[i]} << 16;
        if (n > 1) v |= std::uint32_t{bytes[i + 1]} << 8;
        if (n > 2) v |= bytes[i + 2];
        out += kBase64Alphabet[(v >> 18) & 63];
        out += kBase64Alphabet[(v >> 12) & 63];
        out += n > 1 ? kBase64Alphabet[(v >> 6) & 63] : '=';
        out += n > 2 ? kBase64Alphabet[v & 63] : '=';
    }
    return out;
}

std::optional<Bytes> base64Decode(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::size_t padding = 0;
    // At most two '=' count as padding. In "T===" the third stays in the text and is refused by
    // the loop.
    if (!text.empty() && text.back() == '=') padding = text.size() >= 2 && text[text.size() - 2] == '=' ? 2 : 1;
    Bytes out;
    out.reserve(text.size() / 4 * 3);
    std::uint32_t acc = 0;
    int bits = 0;
    for (char c : text.substr(0, text.size() - padding)) {
        const int v = decodeBase64Char(c);
        if (v < 0) return std::nullopt;  // also '=' before the end
        acc = (acc << 6) | static_cast<std::uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<std::uint8_t>((acc >> bits) & 0xFF));
        }
    }
    // One text form per message: the bits the padding stands for must be zero.
    if (bits > 0 && (acc & ((1u << bits) - 1)) != 0) return std::nullopt;
    return out;
}

}  // namespace services::crypto
