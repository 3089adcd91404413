/*
 * Derives a key and IV from password and salt, then runs AES-CBC with them in either direction.
 * Both directions go through derive, which reads the one salt shared by the whole process, so
 * UseSalt must come first and a text decrypts only under the salt it was encrypted with. Nothing
 * is cached: each call repeats the derivation.
 */
#include "publisher/Encryptation.h"

#include <algorithm>
#include <array>

#include "platform/services/Crypto.h"

namespace {

namespace cbc = services::crypto::cbc;

/// The key and IV of a password under the build's salt, wiped when they go.
struct KeyAndIv {
    std::array<std::uint8_t, cbc::kKeySize> key{};
    std::array<std::uint8_t, cbc::kIvSize> iv{};
    // Runs on every way out of AES_Encrypt and AES_Decrypt, error returns included.
    ~KeyAndIv() {
        services::crypto::wipe(key.data(), key.size());
        services::crypto::wipe(iv.data(), iv.size());
    }
};

engine::Result<void> derive(std::span<const std::uint8_t> password, KeyAndIv& out) {
    const auto& salt = Encryptation::saltBytes();
    if (!salt) return engine::makeError("no salt is set for this build (depot.salt in content/variants.json)");
    // One derivation yields both parts: bytes 0 to 31 become the key and 32 to 47 the IV, so
    // changing the order or sizes makes existing cipher texts unreadable.
    std::optional<services::crypto::Bytes> derived =
        services::crypto::pbkdf2HmacSha1(password, *salt, Encryptation::kIterations, cbc::kKeySize + cbc::kIvSize);
    if (!derived) return engine::makeError("the key derivation failed");
    std::copy_n(derived->begin(), cbc::kKeySize, out.key.begin());
    std::copy_n(derived->begin() + cbc::kKeySize, cbc::kIvSize, out.iv.begin());
    // This buffer holds the key and IV as well, and KeyAndIv wipes just its own copies.
    services::crypto::wipe(derived->data(), derived->size());
    return {};
}

}  // namespace

engine::Result<void> Encryptation::UseSalt(std::span<const std::uint8_t> bytes) {
    if (bytes.size() != kSaltSize) {
        return engine::makeError("the salt must be " + std::to_string(kSaltSize) + " bytes, not " + std::to_string(bytes.size()));
    }
    salt() = Bytes(bytes.begin(), bytes.end());
    return {};
}

engine::Result<Encryptation::Bytes> Encryptation::AES_Encrypt(std::span<const std::uint8_t> data,
                                                               std::span<const std::uint8_t> password) {
    KeyAndIv k;
    if (auto derived = derive(password, k); !derived) return derived.error();
    std::optional<Bytes> cipher = cbc::encrypt(k.key, k.iv, data);
    if (!cipher) return engine::makeError("the cipher failed");
    return std::move(*cipher);
}

engine::Result<Encryptation::Bytes> Encryptation::AES_Decrypt(std::span<const std::uint8_t> data,
                                                               std::span<const std::uint8_t> password) {
    KeyAndIv k;
    if (auto derived = derive(password, k); !derived) return derived.error();
    cbc::Decrypted plain = cbc::decrypt(k.key, k.iv, data);
    if (!plain.plaintext) return engine::makeError(std::string(cbc::toString(plain.failure)));
    return std::move(*plain.plaintext);
}
