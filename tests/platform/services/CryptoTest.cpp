// The cryptographic pieces under the protected store.

#include <gtest/gtest.h>

#include "platform/services/Crypto.h"

namespace services::crypto {
namespace {

Bytes bytesOf(std::string_view s) { return {s.begin(), s.end()}; }

TEST(Base64Url, RoundTripsEveryLengthAndRejectsOtherText) {
    Bytes data;
    for (int n = 0; n < 40; ++n) {
        const std::string text = base64UrlEncode(data);
        EXPECT_EQ(text.find_first_of("+/="), std::string::npos);
        std::optional<Bytes> back = base64UrlDecode(text);
        ASSERT_TRUE(back) << text;
        EXPECT_EQ(*back, data);
        data.push_back(static_cast<std::uint8_t>(n * 37 + 251));
    }
    EXPECT_EQ(base64UrlEncode(bytesOf("\xfb\xff")), "-_8");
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
    ASSERT_EQ(sealed->size(), plain.size() + Aead::kOverhead);
    EXPECT_EQ(aead.open(*sealed, "slot-a"), plain);

    EXPECT_FALSE(aead.open(*sealed, "slot-b"));  // other associated data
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

}  // namespace
}  // namespace services::crypto
