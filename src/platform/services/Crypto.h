#pragma once
// The few cryptographic pieces the stores need, on OpenSSL: a random source, HMAC-SHA256,
// AES-256-GCM and unpadded base64url. Keys and plaintexts are wiped when their buffers go away.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct evp_cipher_ctx_st;

namespace services::crypto {

using Bytes = std::vector<std::uint8_t>;
using Digest = std::array<std::uint8_t, 32>;

/// Cryptographically strong random bytes (OpenSSL RAND_bytes). False when the source failed.
[[nodiscard]] bool randomBytes(std::span<std::uint8_t> out);
/// Overwrites memory in a way the compiler cannot drop.
void wipe(void* data, std::size_t size);
/// Compares in time that depends only on the sizes.
bool equalConstantTime(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b);

Digest hmacSha256(std::span<const std::uint8_t> key, std::span<const std::uint8_t> data);

/// Unpadded base64url (RFC 4648 section 5): file- and JSON-safe.
std::string base64UrlEncode(std::span<const std::uint8_t> bytes);
/// Empty when `text` is not unpadded base64url.
std::optional<Bytes> base64UrlDecode(std::string_view text);

/// AES-256-GCM with a fresh random 96-bit nonce for every message and a 128-bit tag. The message
/// layout is nonce || ciphertext || tag. Random nonces keep the collision risk below 2^-32 for
/// up to 2^32 messages under one key, far beyond a game's lifetime of writes.
class Aead {
public:
    static constexpr std::size_t kKeySize = 32;
    static constexpr std::size_t kNonceSize = 12;
    static constexpr std::size_t kTagSize = 16;
    static constexpr std::size_t kOverhead = kNonceSize + kTagSize;

    explicit Aead(std::span<const std::uint8_t, kKeySize> key);
    ~Aead();
    Aead(const Aead&) = delete;
    Aead& operator=(const Aead&) = delete;

    /// Empty only when the random source or the cipher failed.
    std::optional<Bytes> seal(std::span<const std::uint8_t> plaintext, std::string_view associatedData);
    /// The plaintext, or empty when the message fails authentication: tampered, cut, sealed under
    /// another key or with other associated data.
    std::optional<Bytes> open(std::span<const std::uint8_t> message, std::string_view associatedData);

private:
    evp_cipher_ctx_st* encrypt_ = nullptr;
    evp_cipher_ctx_st* decrypt_ = nullptr;
};

}  // namespace services::crypto
