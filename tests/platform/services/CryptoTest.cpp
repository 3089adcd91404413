// The cryptographic pieces under the protected store.

#include <random>

#include <gtest/gtest.h>

#include "platform/services/Crypto.h"

namespace services::crypto {
namespace {

// A literal passed here ends at its first zero byte. Texts with zeros inside need a string_view
// with an explicit length, as in the PBKDF2 cases.
Bytes bytesOf(std::string_view s) { return {s.begin(), s.end()}; }

TEST(Base64Url, RoundTripsEveryLengthAndRejectsOtherText) {
    Bytes data;
    // The data grows by one byte at the end of each round, so the lengths run from 0 to 39 and
    // cover all three remainders of a division by 3, where the encoded tail differs.
    for (int n = 0; n < 40; ++n) {
        const std::string text = base64UrlEncode(data);
        EXPECT_EQ(text.find_first_of("+/="), std::string::npos);
        std::optional<Bytes> back = base64UrlDecode(text);
        ASSERT_TRUE(back) << text;
        EXPECT_EQ(*back, data);
        // The cast wraps at 256: the bytes begin 251, 32, 69.
        data.push_back(static_cast<std::uint8_t>(n * 37 + 251));
    }
    // FB FF splits into the six-bit values 62, 63 and 60. The first two are the ones whose
    // characters differ between the two alphabets: - and _ here, + and / in the standard one.
    EXPECT_EQ(base64UrlEncode(bytesOf("\xfb\xff")), "-_8");
    // A lone "A" carries six bits, too few for a byte. "AC" carries twelve, of which the last four
    // are not zero, so it would be a second spelling of the byte that "AA" encodes.
    for (const char* bad : {"A", "AB=", "A+B/", "ab cd", "AB\n", "AC"}) {  // "AC": non-zero leftover bits
        EXPECT_FALSE(base64UrlDecode(bad)) << bad;
    }
}

TEST(Aead, OpensWhatItSealedAndNothingElse) {
    std::array<std::uint8_t, Aead::kKeySize> key{};
    ASSERT_TRUE(randomBytes(key));
    Aead aead(key);
    const Bytes plain = bytesOf("language=2");
    std::optional<Bytes> sealed = aead.seal(plain, "slot-a");
    ASSERT_TRUE(sealed);
    // The sealed form adds a fixed number of bytes and does not pad: ten bytes of text become 10 +
    // kOverhead.
    ASSERT_EQ(sealed->size(), plain.size() + Aead::kOverhead);
    EXPECT_EQ(aead.open(*sealed, "slot-a"), plain);

    // The associated data is not part of the sealed bytes but must match on opening, so a value
    // copied from one slot to another does not open.
    EXPECT_FALSE(aead.open(*sealed, "slot-b"));  // other associated data
    // The loop runs over the whole sealed value, including the bytes that seal() added, so no
    // position may go unchecked.
    for (std::size_t i = 0; i < sealed->size(); ++i) {
        Bytes flipped = *sealed;
        flipped[i] ^= 0x01;
        EXPECT_FALSE(aead.open(flipped, "slot-a")) << "byte " << i;
    }
    EXPECT_FALSE(aead.open(Bytes(sealed->begin(), sealed->end() - 1), "slot-a"));
    EXPECT_FALSE(aead.open(Bytes(5, 0), "slot-a"));

    std::array<std::uint8_t, Aead::kKeySize> otherKey{};
    ASSERT_TRUE(randomBytes(otherKey));
    Aead other(otherKey);
    EXPECT_FALSE(other.open(*sealed, "slot-a"));

    std::optional<Bytes> empty = aead.seal({}, "slot-a");
    ASSERT_TRUE(empty);
    // An empty text opens to an empty value, which callers must keep apart from the missing value
    // that means failure.
    EXPECT_EQ(aead.open(*empty, "slot-a"), Bytes{});
}

TEST(Hmac, MatchesTheStandardTestVector) {
    // RFC 4231, test case 2.
    const Digest digest = hmacSha256(bytesOf("Jefe"), bytesOf("what do ya want for nothing?"));
    static constexpr std::uint8_t expected[] = {0x5b, 0xdc, 0xc1, 0x46, 0xbf, 0x60, 0x75, 0x4e, 0x6a, 0x04, 0x24,
                                                0x26, 0x08, 0x95, 0x75, 0xc7, 0x5a, 0x00, 0x3f, 0x08, 0x9d, 0x27,
                                                0x39, 0x83, 0x9d, 0xec, 0x58, 0xb9, 0x64, 0xec, 0x38, 0x43};
    EXPECT_TRUE(std::equal(digest.begin(), digest.end(), std::begin(expected)));
}

// Turns two hex digits into one byte, so "0c60" gives 0C 60. An odd last digit is dropped without
// notice, and stoi() throws when a pair does not start with a hex digit.
Bytes fromHex(std::string_view hex) {
    Bytes out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    return out;
}

TEST(Base64, MatchesTheStandardVectorsAndAcceptsOnlyItsCanonicalForm) {
    // RFC 4648, section 10.
    const std::pair<const char*, const char*> vectors[] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},
                                                           {"foo", "Zm9v"},  {"foob", "Zm9vYg=="},  {"fooba", "Zm9vYmE="},
                                                           {"foobar", "Zm9vYmFy"}};
    for (const auto& [plain, encoded] : vectors) {
        EXPECT_EQ(base64Encode(bytesOf(plain)), encoded);
        EXPECT_EQ(base64Decode(encoded), bytesOf(plain)) << encoded;
    }
    EXPECT_EQ(base64Encode(bytesOf("\xfb\xff")), "+/8=");
    // The list covers missing, surplus and misplaced padding, the URL alphabet, and white space.
    // "Zh==" differs from "Zg==" only in the four unused bits; ignoring them would give "f" a
    // second spelling.
    for (const char* bad : {"Zg", "Zg=", "Z===", "Zm9v=", "=Zg=", "Zg=a", "Zh==", "Zm8-", "Zm_v", "Zm9v\n", "Zm 9", "Zm9vYg=\n"}) {
        EXPECT_FALSE(base64Decode(bad)) << bad;
    }
}

TEST(Base64, HostileTextIsRefusedOrDecodesToItsOneCanonicalForm) {
    // A fixed seed, so that a failing text comes up again on the next run.
    std::mt19937 random(7);
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=-_ \n\0\xff";
    int accepted = 0;
    for (int round = 0; round < 20000; ++round) {
        // Lengths run from 0 to 12, up to three groups of four.
        std::string text(random() % 13, ' ');
        for (char& c : text) c = alphabet[random() % alphabet.size()];
        if (std::optional<Bytes> bytes = base64Decode(text)) {
            ++accepted;
            // Encoding the result must give back the very same text. A decoder that took "Zh=="
            // would fail here, because its byte encodes to "Zg==".
            EXPECT_EQ(base64Encode(*bytes), text);
        }
    }
    EXPECT_GT(accepted, 0);
}

TEST(Pbkdf2HmacSha1, MatchesTheStandardVectors) {
    // RFC 6070.
    struct Case {
        std::string_view password;
        std::string_view salt;
        int iterations;
        const char* derived;
    };
    const Case cases[] = {
        {"password", "salt", 1, "0c0420aeb2698345cf5eac70bf2d83c965ad8ee6"},
        {"password", "salt", 2, "ea600e44311f192490414fa62d3027f05da0c066"},
        {"password", "salt", 4096, "4b26e5f19ecd8cad1b1bff6b7839d8b12183b633"},
        {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096, "3dd9f6e373395ee4ea7f7ca2e34d7c5ec6114032301f108abc"},
        {std::string_view("pass\0word", 9), std::string_view("sa\0lt", 5), 4096, "56fa6aa75548099dcc37d7f03425e0c3"},
    };
    for (const Case& c : cases) {
        const Bytes expected = fromHex(c.derived);
        // The vector decides how many bytes are asked for. The fourth wants 25, more than the 20
        // of one SHA-1 output, so a second block is derived and cut to 5 bytes. The last wants
        // only 16.
        EXPECT_EQ(pbkdf2HmacSha1(bytesOf(c.password), bytesOf(c.salt), c.iterations, expected.size()), expected) << c.derived;
    }
    // No iterations and no output are both refused with an empty result.
    EXPECT_FALSE(pbkdf2HmacSha1(bytesOf("p"), bytesOf("s"), 0, 20));
    EXPECT_FALSE(pbkdf2HmacSha1(bytesOf("p"), bytesOf("s"), 1, 0));
    EXPECT_TRUE(pbkdf2HmacSha1({}, bytesOf("s"), 1, 20)) << "an empty password is a password";
}

TEST(Cbc, MatchesTheStandardVectorsAndRefusesBadLengthsAndPadding) {
    // NIST SP 800-38A, F.2.5 (CBC-AES256.Encrypt), the first two blocks; PKCS#7 adds a third.
    const Bytes key = fromHex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
    const Bytes iv = fromHex("000102030405060708090a0b0c0d0e0f");
    const Bytes plain = fromHex("6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51");
    const Bytes expected = fromHex("f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d");
    // The spans have a fixed length, so the vectors must hold exactly that many bytes; 64 hex
    // digits make the 32-byte key.
    const std::span<const std::uint8_t, cbc::kKeySize> k(key.data(), cbc::kKeySize);
    const std::span<const std::uint8_t, cbc::kIvSize> v(iv.data(), cbc::kIvSize);
    std::optional<Bytes> cipher = cbc::encrypt(k, v, plain);
    ASSERT_TRUE(cipher);
    // The text fills two blocks exactly. PKCS#7 then adds a whole block of padding: 32 + 16 = 48.
    ASSERT_EQ(cipher->size(), 48u);
    // In CBC a block depends only on the blocks before it, so the added padding leaves the first
    // two equal to the published ones.
    EXPECT_EQ(Bytes(cipher->begin(), cipher->begin() + 32), expected);
    EXPECT_EQ(cbc::decrypt(k, v, *cipher).plaintext, plain);
    EXPECT_EQ(cbc::encrypt(k, v, {})->size(), 16u) << "an empty text is one block of padding";

    struct Bad {
        const char* what;
        Bytes cipher;
        cbc::Failure failure;
    };
    // A change in the last cipher block scrambles that whole block when it is decrypted, and with
    // it the padding. Key, IV and text are fixed, so the outcome is the same on every run.
    Bytes lastFlipped = *cipher;
    lastFlipped.back() ^= 0x01;
    // The lengths 0, 47 and 17 are caught as lengths. The other two are whole blocks and must get
    // as far as the padding check.
    const Bad bad[] = {
        {"empty", {}, cbc::Failure::BadLength},
        {"one byte short", Bytes(cipher->begin(), cipher->end() - 1), cbc::Failure::BadLength},
        {"17 bytes", Bytes(17, 0), cbc::Failure::BadLength},
        // The NIST blocks alone end in no valid padding.
        {"no padding", expected, cbc::Failure::BadPadding},
        {"last byte changed", lastFlipped, cbc::Failure::BadPadding},
    };
    for (const Bad& b : bad) {
        cbc::Decrypted result = cbc::decrypt(k, v, b.cipher);
        EXPECT_FALSE(result.plaintext) << b.what;
        EXPECT_EQ(result.failure, b.failure) << b.what;
    }
}

}  // namespace
}  // namespace services::crypto
