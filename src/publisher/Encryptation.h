#pragma once
// Password-based AES for values the build keeps encrypted in its scene data (the cloud identity
// that the remote configuration needs): PBKDF2-HMAC-SHA1 over the password with the build's salt
// and 1,000 iterations gives 48 bytes, the first 32 the AES-256 key, the next 16 the CBC
// initialization vector; PKCS#7 padding. The same text, password and salt always give the same
// cipher text.
//
// The salt is a setting of the variant (`DepotSettings`, content/variants.json), set once at
// start with `UseSalt`; without one, both directions fail. Nothing here is a secret of the
// source code.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Result.h"

class Encryptation {
public:
    using Bytes = std::vector<std::uint8_t>;
    static constexpr int kIterations = 1000;
    static constexpr std::size_t kSaltSize = 8;

    /// The salt of every key derivation; absent until `UseSalt`.
    static const std::optional<Bytes>& saltBytes() { return salt(); }
    /// Sets the salt: it must be `kSaltSize` bytes (otherwise the salt is left as it was).
    static engine::Result<void> UseSalt(std::span<const std::uint8_t> bytes);
    /// Forgets the salt (tests, a new build's settings).
    static void ClearSalt() { salt().reset(); }

    /// The UTF-8 encoding of the text.
    static Bytes GetBytes(std::string_view text) { return Bytes(text.begin(), text.end()); }
    /// The UTF-8 decoding of the bytes (kept as they are; `DepotInfo` checks they are UTF-8).
    static std::string GetString(std::span<const std::uint8_t> bytes) { return std::string(bytes.begin(), bytes.end()); }

    /// The cipher text: a whole number of 16-byte blocks, one more than `data` fills.
    static engine::Result<Bytes> AES_Encrypt(std::span<const std::uint8_t> data, std::span<const std::uint8_t> password);
    /// The plain text; an error for a missing salt, a cipher text that is not whole blocks, or a
    /// padding that is wrong (a wrong password or salt, damaged bytes). The messages never hold
    /// the password, the key or any of the text.
    static engine::Result<Bytes> AES_Decrypt(std::span<const std::uint8_t> data, std::span<const std::uint8_t> password);

private:
    static std::optional<Bytes>& salt() {
        static std::optional<Bytes> value;
        return value;
    }
};
