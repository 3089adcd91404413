// The crypto pieces in the browser build, on mbedtls (built from Debian's source package by
// scripts/build-web): OpenSSL is not built for the browser. Same interface, same message
// layouts, so stores written by one build open in the other. The text encodings are shared
// (CryptoEncoding.cpp).
#include "platform/services/Crypto.h"

#include <mbedtls/cipher.h>
#include <mbedtls/gcm.h>
#include <mbedtls/md.h>
#include <mbedtls/pkcs5.h>
#include <mbedtls/platform_util.h>

#include <sys/random.h>

#include <algorithm>
#include <cassert>
#include <climits>

// Crypto.h holds the two directions of an Aead through this type, which the OpenSSL build takes
// from OpenSSL; here it is an mbedtls GCM context.
struct evp_cipher_ctx_st {
    mbedtls_gcm_context gcm;
    // Initialising at once makes the free in the destructor valid even if no key was ever set.
    evp_cipher_ctx_st() { mbedtls_gcm_init(&gcm); }
    ~evp_cipher_ctx_st() { mbedtls_gcm_free(&gcm); }  // also wipes the key schedule
};

namespace services::crypto {

// Fills `out` in pieces. On false a part of it may already be written, so the caller must not use
// it; an empty span succeeds without a call.
bool randomBytes(std::span<std::uint8_t> out) {
    // getentropy reads the browser's crypto.getRandomValues, at most 256 bytes a call.
    for (std::size_t at = 0; at < out.size(); at += 256) {
        // The last piece takes what is left: 600 bytes are read as 256, 256 and 88.
        const std::size_t n = std::min<std::size_t>(256, out.size() - at);
        if (getentropy(out.data() + at, n) != 0) return false;
    }
    return true;
}

// mbedtls_platform_zeroize is used because a plain memset on memory about to be released may be
// optimised away.
void wipe(void* data, std::size_t size) {
    if (data && size) mbedtls_platform_zeroize(data, size);
}

// Gathers the differing bits of all the bytes before judging, so the time taken does not tell
// where the first difference lies. Only the length check returns early.
bool equalConstantTime(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
    if (a.size() != b.size()) return false;
    // volatile keeps the compiler from turning the loop into one that stops at the first
    // difference.
    volatile std::uint8_t diff = 0;
    for (std::size_t i = 0; i < a.size(); ++i) diff = static_cast<std::uint8_t>(diff | (a[i] ^ b[i]));
    return diff == 0;
}

Digest hmacSha256(std::span<const std::uint8_t> key, std::span<const std::uint8_t> data) {
    Digest out{};
    // Despite its name, `ok` holds an mbedtls error code, where 0 means success.
    const int ok = mbedtls_md_hmac(mbedtls_md_info_from_type(MBEDTLS_MD_SHA256), key.data(), key.size(), data.data(),
                                   data.size(), out.data());
    assert(ok == 0);
    (void)ok;
    return out;
}

std::optional<Bytes> pbkdf2HmacSha1(std::span<const std::uint8_t> password, std::span<const std::uint8_t> salt,
                                    int iterations, std::size_t length) {
    // Refused before the casts below: a negative iteration count would become a huge unsigned one.
    if (iterations < 1 || length == 0 || length > INT_MAX || password.size() > INT_MAX || salt.size() > INT_MAX) {
        return std::nullopt;
    }
    mbedtls_md_context_t md;
    mbedtls_md_init(&md);
    Bytes out(length);
    // An empty span may have a null data pointer, so an empty password is passed as a valid
    // address with length 0.
    static const std::uint8_t kNothing = 0;
    const std::uint8_t* pass = password.empty() ? &kNothing : password.data();
    // The last argument of the setup, 1, asks for HMAC support, which PBKDF2 needs. The && stops
    // at the first failing step, and the context is freed below in either case.
    const bool ok = mbedtls_md_setup(&md, mbedtls_md_info_from_type(MBEDTLS_MD_SHA1), 1) == 0 &&
                    mbedtls_pkcs5_pbkdf2_hmac(&md, pass, password.size(), salt.data(), salt.size(),
                                              static_cast<unsigned int>(iterations), static_cast<std::uint32_t>(length),
                                              out.data()) == 0;
    mbedtls_md_free(&md);
    if (!ok) return std::nullopt;
    return out;
}

namespace cbc {

std::string_view toString(Failure failure) {
    switch (failure) {
        case Failure::BadLength: return "the cipher text is not a whole number of 16-byte blocks";
        case Failure::BadPadding: return "the padding is wrong (a wrong password or salt, or damaged bytes)";
        // Leaves the switch for the general text below, which also serves a value outside the
        // enum.
        case Failure::Cipher: break;
    }
    return "the cipher failed";
}

namespace {

/// An AES-256-CBC context with PKCS#7 padding, freed (and wiped) at the end of a scope.
struct CbcContext {
    // A constructor can't return an error, so the result is left in `ready`, which must be checked
    // before `ctx` is used. The cipher has to be chosen before the key and the padding can be set;
    // mbedtls takes the key length in bits.
    explicit CbcContext(std::span<const std::uint8_t, kKeySize> key, mbedtls_operation_t direction) {
        mbedtls_cipher_init(&ctx);
        ready = mbedtls_cipher_setup(&ctx, mbedtls_cipher_info_from_type(MBEDTLS_CIPHER_AES_256_CBC)) == 0 &&
                mbedtls_cipher_setkey(&ctx, key.data(), static_cast<int>(kKeySize * 8), direction) == 0 &&
                mbedtls_cipher_set_padding_mode(&ctx, MBEDTLS_PADDING_PKCS7) == 0;
    }
    ~CbcContext() { mbedtls_cipher_free(&ctx); }
    CbcContext(const CbcContext&) = delete;
    CbcContext& operator=(const CbcContext&) = delete;
    mbedtls_cipher_context_t ctx;
    bool ready = false;
};

}  // namespace

std::optional<Bytes> encrypt(std::span<const std::uint8_t, kKeySize> key, std::span<const std::uint8_t, kIvSize> iv,
                             std::span<const std::uint8_t> plaintext) {
    // Leaves room for the extra block, so the buffer size below stays within INT_MAX.
    if (plaintext.size() > INT_MAX - kBlockSize) return std::nullopt;
    CbcContext c(key, MBEDTLS_ENCRYPT);
    if (!c.ready) return std::nullopt;
    // PKCS#7 adds 1 to 16 bytes, and a full block when the text already fits: 20 bytes become 32,
    // and 32 become 48. One spare block covers both, and the resize below cuts the rest off.
    Bytes out(plaintext.size() + kBlockSize);
    std::size_t length = 0;
    if (mbedtls_cipher_crypt(&c.ctx, iv.data(), kIvSize, plaintext.data(), plaintext.size(), out.data(), &length) != 0) {
        return std::nullopt;
    }
    out.resize(length);
    return out;
}

Decrypted decrypt(std::span<const std::uint8_t, kKeySize> key, std::span<const std::uint8_t, kIvSize> iv,
                  std::span<const std::uint8_t> ciphertext) {
    // Padding makes even an empty text one block long, so an empty cipher text can't come from
    // encrypt().
    if (ciphertext.empty() || ciphertext.size() % kBlockSize != 0) return {std::nullopt, Failure::BadLength};
    if (ciphertext.size() > INT_MAX) return {std::nullopt, Failure::BadLength};
    CbcContext c(key, MBEDTLS_DECRYPT);
    if (!c.ready) return {std::nullopt, Failure::Cipher};
    // mbedtls asks for an output buffer one block larger than the input, though the text is
    // shorter once its padding is gone.
    Bytes out(ciphertext.size() + kBlockSize);
    std::size_t length = 0;
    const int result = mbedtls_cipher_crypt(&c.ctx, iv.data(), kIvSize, ciphertext.data(), ciphertext.size(), out.data(), &length);
    if (result != 0) {
        // Blocks may have been decrypted before the failure showed, so they are cleared before the
        // memory is released.
        wipe(out.data(), out.size());
        return {std::nullopt, result == MBEDTLS_ERR_CIPHER_INVALID_PADDING ? Failure::BadPadding : Failure::Cipher};
    }
    out.resize(length);
    // The Failure here is only a filler; it has a meaning only when the bytes are absent.
    return {std::move(out), Failure::Cipher};
}

}  // namespace cbc

// Each direction gets its own context because a GCM context also carries the state of the message
// in progress. This object owns both and deletes them in its destructor.
Aead::Aead(std::span<const std::uint8_t, kKeySize> key) : encrypt_(new evp_cipher_ctx_st()), decrypt_(new evp_cipher_ctx_st()) {
    const bool ready = mbedtls_gcm_setkey(&encrypt_->gcm, MBEDTLS_CIPHER_ID_AES, key.data(), kKeySize * 8) == 0 &&
                       mbedtls_gcm_setkey(&decrypt_->gcm, MBEDTLS_CIPHER_ID_AES, key.data(), kKeySize * 8) == 0;
    assert(ready && "mbedtls lacks AES-256-GCM");
    (void)ready;
}

Aead::~Aead() {
    delete encrypt_;
    delete decrypt_;
}

// Builds the message as nonce, cipher text, tag. GCM does not pad, so a 5-byte text takes 5 bytes
// plus the nonce and the tag.
std::optional<Bytes> Aead::seal(std::span<const std::uint8_t> plaintext, std::string_view associatedData) {
    if (plaintext.size() > INT_MAX - kOverhead || associatedData.size() > INT_MAX) return std::nullopt;
    Bytes out(kNonceSize + plaintext.size() + kTagSize);
    // A nonce must not repeat under one key, or GCM loses its protection, so each message draws a
    // new one and sealing fails if none can be had.
    if (!randomBytes(std::span(out.data(), kNonceSize))) return std::nullopt;
    std::uint8_t* cipher = out.data() + kNonceSize;
    // The tag covers the associated data too, but the data is not stored in the message: open()
    // must be given the same text.
    if (mbedtls_gcm_crypt_and_tag(&encrypt_->gcm, MBEDTLS_GCM_ENCRYPT, plaintext.size(), out.data(), kNonceSize,
                                  reinterpret_cast<const unsigned char*>(associatedData.data()), associatedData.size(),
                                  plaintext.data(), cipher, kTagSize, cipher + plaintext.size()) != 0) {
        return std::nullopt;
    }
    return out;
}

std::optional<Bytes> Aead::open(std::span<const std::uint8_t> message, std::string_view associatedData) {
    // The lower limit must be checked before the subtraction below, which would otherwise wrap
    // round. A message of exactly kOverhead bytes holds an empty text.
    if (message.size() < kOverhead || message.size() > INT_MAX || associatedData.size() > INT_MAX) return std::nullopt;
    const std::size_t size = message.size() - kOverhead;
    const std::uint8_t* cipher = message.data() + kNonceSize;
    Bytes out(size);
    // Nothing is returned unless the tag matches, so altered bytes, another key and different
    // associated data all end in nullopt.
    if (mbedtls_gcm_auth_decrypt(&decrypt_->gcm, size, message.data(), kNonceSize,
                                 reinterpret_cast<const unsigned char*>(associatedData.data()), associatedData.size(),
                                 cipher + size, kTagSize, cipher, out.data()) != 0) {
        wipe(out.data(), out.size());
        return std::nullopt;
    }
    return out;
}

}  // namespace services::crypto
