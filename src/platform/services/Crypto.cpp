/*
 * Wraps OpenSSL's random source, HMAC, PBKDF2, AES-256-CBC and AES-256-GCM behind functions that
 * take spans and return byte vectors. OpenSSL takes many lengths as int, so sizes are checked
 * against INT_MAX before most of the narrowing casts. The CBC functions create a cipher context
 * for each call, while Aead keeps one context for each direction with the key already loaded and
 * sets only a nonce per message. Decryption buffers are wiped on the failure paths, so partly
 * decrypted bytes do not stay behind in freed memory.
 */
#include "platform/services/Crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cassert>
#include <climits>

namespace services::crypto {

namespace {

const unsigned char* asUnsigned(std::string_view text) { return reinterpret_cast<const unsigned char*>(text.data()); }

}  // namespace

bool randomBytes(std::span<std::uint8_t> out) {
    if (out.empty()) return true;
    // RAND_bytes takes an int count, so a larger request is refused rather than cut short by the
    // cast.
    return out.size() <= INT_MAX && RAND_bytes(out.data(), static_cast<int>(out.size())) == 1;
}

void wipe(void* data, std::size_t size) {
    if (data && size) OPENSSL_cleanse(data, size);
}

bool equalConstantTime(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
    // The sizes are compared first because CRYPTO_memcmp reads a.size() bytes from both buffers.
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

Digest hmacSha256(std::span<const std::uint8_t> key, std::span<const std::uint8_t> data) {
    Digest out{};
    unsigned int length = 0;
    const unsigned char* ok =
        HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), data.data(), data.size(), out.data(), &length);
    assert(ok && length == out.size());
    (void)ok;
    return out;
}

namespace {

/// Frees an OpenSSL cipher context (which wipes its key schedule) at the end of a scope.
struct CipherContext {
    CipherContext() : ctx(EVP_CIPHER_CTX_new()) {}
    ~CipherContext() { EVP_CIPHER_CTX_free(ctx); }
    CipherContext(const CipherContext&) = delete;
    CipherContext& operator=(const CipherContext&) = delete;
    // Null when OpenSSL could not allocate it, so users test it before the first call.
    evp_cipher_ctx_st* ctx;
};

}  // namespace

std::optional<Bytes> pbkdf2HmacSha1(std::span<const std::uint8_t> password, std::span<const std::uint8_t> salt,
                                    int iterations, std::size_t length) {
    // Checks the ranges before the casts to int below, where a larger size would turn into a wrong
    // or negative length.
    if (iterations < 1 || length == 0 || length > INT_MAX || password.size() > INT_MAX || salt.size() > INT_MAX) {
        return std::nullopt;
    }
    Bytes out(length);
    // OpenSSL reads a null password as empty only with a length of 0; give it a valid pointer.
    static const char kNothing = 0;
    const char* pass = password.empty() ? &kNothing : reinterpret_cast<const char*>(password.data());
    if (PKCS5_PBKDF2_HMAC(pass, static_cast<int>(password.size()), salt.data(), static_cast<int>(salt.size()), iterations,
                          EVP_sha1(), static_cast<int>(length), out.data()) != 1) {
        return std::nullopt;
    }
    return out;
}

namespace cbc {

std::string_view toString(Failure failure) {
    switch (failure) {
        case Failure::BadLength: return "the cipher text is not a whole number of 16-byte blocks";
        case Failure::BadPadding: return "the padding is wrong (a wrong password or salt, or damaged bytes)";
        // Leaves the switch for the shared return below, which also answers for a value outside
        // the enumeration.
        case Failure::Cipher: break;
    }
    return "the cipher failed";
}

std::optional<Bytes> encrypt(std::span<const std::uint8_t, kKeySize> key, std::span<const std::uint8_t, kIvSize> iv,
                             std::span<const std::uint8_t> plaintext) {
    // Leaves room for the padding, so that the output length still fits in an int.
    if (plaintext.size() > INT_MAX - kBlockSize) return std::nullopt;
    CipherContext c;
    if (!c.ctx || EVP_EncryptInit_ex(c.ctx, EVP_aes_256_cbc(), nullptr, key.data(), iv.data()) != 1) return std::nullopt;
    // Padding adds 1 to 16 bytes, so one extra block is enough: 20 bytes of plain text become 32,
    // and 16 bytes also become 32.
    Bytes out(plaintext.size() + kBlockSize);
    // Stays 0 when the plain text is empty and the update is skipped; the final step then writes a
    // single block of padding at the start of out.
    int length = 0;
    if (!plaintext.empty() &&
        EVP_EncryptUpdate(c.ctx, out.data(), &length, plaintext.data(), static_cast<int>(plaintext.size())) != 1) {
        return std::nullopt;
    }
    int tail = 0;
    if (EVP_EncryptFinal_ex(c.ctx, out.data() + length, &tail) != 1) return std::nullopt;
    // Cuts the buffer to what was written. For 20 bytes the update writes 16 and the final step
    // 16, giving 32 of the 36 allocated.
    out.resize(static_cast<std::size_t>(length + tail));
    return out;
}

Decrypted decrypt(std::span<const std::uint8_t, kKeySize> key, std::span<const std::uint8_t, kIvSize> iv,
                  std::span<const std::uint8_t> ciphertext) {
    // Padding makes even an empty plain text one block long, so an empty cipher text cannot be
    // valid.
    if (ciphertext.empty() || ciphertext.size() % kBlockSize != 0) return {std::nullopt, Failure::BadLength};
    if (ciphertext.size() > INT_MAX) return {std::nullopt, Failure::BadLength};
    CipherContext c;
    if (!c.ctx || EVP_DecryptInit_ex(c.ctx, EVP_aes_256_cbc(), nullptr, key.data(), iv.data()) != 1) {
        return {std::nullopt, Failure::Cipher};
    }
    // OpenSSL may need up to one block more than the input while decrypting, hence the extra
    // space.
    Bytes out(ciphertext.size() + kBlockSize);
    int length = 0;
    int tail = 0;
    if (EVP_DecryptUpdate(c.ctx, out.data(), &length, ciphertext.data(), static_cast<int>(ciphertext.size())) != 1) {
        wipe(out.data(), out.size());
        return {std::nullopt, Failure::Cipher};
    }
    // With whole blocks, the final step fails only on the padding.
    if (EVP_DecryptFinal_ex(c.ctx, out.data() + length, &tail) != 1) {
        // The update has already written plain text here, so it is wiped before the buffer is
        // freed.
        wipe(out.data(), out.size());
        return {std::nullopt, Failure::BadPadding};
    }
    // The update holds back the last block until its padding is checked: for 32 bytes holding 20
    // of plain text it yields 16, and the final step the other 4.
    out.resize(static_cast<std::size_t>(length + tail));
    // The failure value means nothing here; callers tell success by plaintext being set.
    return {std::move(out), Failure::Cipher};
}

}  // namespace cbc

Aead::Aead(std::span<const std::uint8_t, kKeySize> key)
    : encrypt_(EVP_CIPHER_CTX_new()), decrypt_(EVP_CIPHER_CTX_new()) {
    // Loads the key without a nonce, so seal and open can later pass the nonce alone and reuse the
    // key schedule. Those calls change the contexts, so one object must not be used by two threads
    // at once without a lock.
    const bool ready = encrypt_ && decrypt_ &&
                       EVP_EncryptInit_ex(encrypt_, EVP_aes_256_gcm(), nullptr, key.data(), nullptr) == 1 &&
                       EVP_DecryptInit_ex(decrypt_, EVP_aes_256_gcm(), nullptr, key.data(), nullptr) == 1;
    assert(ready && "OpenSSL lacks AES-256-GCM");
    (void)ready;
}

Aead::~Aead() {
    EVP_CIPHER_CTX_free(encrypt_);  // also wipes the key schedule
    EVP_CIPHER_CTX_free(decrypt_);
}

std::optional<Bytes> Aead::seal(std::span<const std::uint8_t> plaintext, std::string_view associatedData) {
    if (plaintext.size() > INT_MAX - kOverhead || associatedData.size() > INT_MAX) return std::nullopt;
    // Everything is written straight into the final layout: 10 bytes of plain text give 12 + 10 +
    // 16 = 38 bytes.
    Bytes out(kNonceSize + plaintext.size() + kTagSize);
    // Repeating a nonce under one key breaks GCM's secrecy and authentication, so nothing is
    // sealed if no fresh one can be drawn.
    if (!randomBytes(std::span(out.data(), kNonceSize))) return std::nullopt;
    int length = 0;
    // The null cipher and key keep those set by the constructor; only the nonce changes, and the
    // state of the previous message is reset.
    if (EVP_EncryptInit_ex(encrypt_, nullptr, nullptr, nullptr, out.data()) != 1) return std::nullopt;
    // A null output buffer marks this input as associated data: it is covered by the tag but not
    // stored in the message. It has to be fed before any plain text.
    if (EVP_EncryptUpdate(encrypt_, nullptr, &length, asUnsigned(associatedData),
                          static_cast<int>(associatedData.size())) != 1) {
        return std::nullopt;
    }
    std::uint8_t* cipher = out.data() + kNonceSize;
    // The associated data call left its own size in length. Without the reset, an empty plain text
    // would make the final step use a wrong offset.
    length = 0;
    if (!plaintext.empty() &&
        EVP_EncryptUpdate(encrypt_, cipher, &length, plaintext.data(), static_cast<int>(plaintext.size())) != 1) {
        return std::nullopt;
    }
    int tail = 0;
    if (EVP_EncryptFinal_ex(encrypt_, cipher + length, &tail) != 1) return std::nullopt;
    // The tag exists only after the final step, and goes directly behind the cipher text.
    if (EVP_CIPHER_CTX_ctrl(encrypt_, EVP_CTRL_GCM_GET_TAG, kTagSize, cipher + plaintext.size()) != 1) {
        return std::nullopt;
    }
    return out;
}

std::optional<Bytes> Aead::open(std::span<const std::uint8_t> message, std::string_view associatedData) {
    // A message shorter than nonce plus tag is refused here, which also keeps the subtraction
    // below from wrapping.
    if (message.size() < kOverhead || message.size() > INT_MAX || associatedData.size() > INT_MAX) {
        return std::nullopt;
    }
    // A 38-byte message holds 38 - 28 = 10 bytes of cipher text; exactly 28 bytes is a sealed
    // empty text.
    const std::size_t size = message.size() - kOverhead;
    const std::uint8_t* cipher = message.data() + kNonceSize;
    // Copied because the control call below takes a non-const pointer, while message is read-only.
    Bytes tag(cipher + size, cipher + size + kTagSize);
    Bytes out(size);
    int length = 0;
    int tail = 0;
    auto fail = [&] {
        wipe(out.data(), out.size());
        return std::nullopt;
    };
    // With a null output buffer an update call feeds associated data.
    if (EVP_DecryptInit_ex(decrypt_, nullptr, nullptr, nullptr, message.data()) != 1) return fail();
    if (EVP_DecryptUpdate(decrypt_, nullptr, &length, asUnsigned(associatedData),
                          static_cast<int>(associatedData.size())) != 1) {
        return fail();
    }
    length = 0;
    if (size > 0 && EVP_DecryptUpdate(decrypt_, out.data(), &length, cipher, static_cast<int>(size)) != 1) {
        return fail();
    }
    if (EVP_CIPHER_CTX_ctrl(decrypt_, EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data()) != 1) return fail();
    // The tag is checked here. Until this succeeds the bytes in out are unauthenticated, so a
    // failure wipes them and returns nothing.
    if (EVP_DecryptFinal_ex(decrypt_, out.data() + length, &tail) != 1) return fail();
    return out;
}

}  // namespace services::crypto
