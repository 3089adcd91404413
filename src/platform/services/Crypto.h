#pragma once
// The few cryptographic pieces the game needs, on OpenSSL: a random source, HMAC-SHA256,
// AES-256-GCM and unpadded base64url for the stores; PBKDF2-HMAC-SHA1, AES-256-CBC with PKCS#7
// padding and padded base64 for the scene's encrypted values (publisher/Encryptation.h). Keys and
// plaintexts are wiped when their buffers go away.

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

/// Padded base64 (RFC 4648 section 4, "+/" and "="), as scene files hold byte lists.
std::string base64Encode(std::span<const std::uint8_t> bytes);
/// Empty when `text` is not canonical padded base64: a length that is not a multiple of 4, a
/// character outside the alphabet, misplaced padding or non-zero leftover bits.
std::optional<Bytes> base64Decode(std::string_view text);

/// PBKDF2 (RFC 2898) with HMAC-SHA1: `length` bytes derived from the password and the salt.
/// Empty only when OpenSSL refuses (iterations below 1, a length of 0 or over INT_MAX).
std::optional<Bytes> pbkdf2HmacSha1(std::span<const std::uint8_t> password, std::span<const std::uint8_t> salt,
                                    int iterations, std::size_t length);

/// AES-256 in CBC mode with PKCS#7 padding, one pass over the whole input. It gives secrecy
/// only, no integrity: a changed cipher text decrypts to other bytes when its padding still
/// happens to be well formed.
namespace cbc {
inline constexpr std::size_t kKeySize = 32;
inline constexpr std::size_t kIvSize = 16;
inline constexpr std::size_t kBlockSize = 16;

enum class Failure {
    BadLength,   ///< the cipher text is empty or not a whole number of blocks
    BadPadding,  ///< the last block does not end in PKCS#7 padding: a wrong key or damaged bytes
    Cipher,      ///< OpenSSL failed otherwise
};
std::string_view toString(Failure failure);

/// Always a whole number of blocks, one more than the plain text fills.
std::optional<Bytes> encrypt(std::span<const std::uint8_t, kKeySize> key, std::span<const std::uint8_t, kIvSize> iv,
                             std::span<const std::uint8_t> plaintext);
/// The plain text, or why there is none. A value means the padding was well formed, which a
/// wrong key also gives about once in 256 tries: callers check the text they expect.
struct Decrypted {
    std::optional<Bytes> plaintext;
    Failure failure = Failure::Cipher;
};
Decrypted decrypt(std::span<const std::uint8_t, kKeySize> key, std::span<const std::uint8_t, kIvSize> iv,
                  std::span<const std::uint8_t> ciphertext);
}  // namespace cbc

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
