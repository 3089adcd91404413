#pragma once
// The protected store's key: 32 bytes that come from a setting, never from the source code.
//
// Where it comes from, first match wins:
//   1. the caller (the game's configuration),
//   2. the environment variable DRIVESIM_STORE_KEY (64 hexadecimal digits),
//   3. the key file in the data directory (64 hexadecimal digits and a newline, mode 0600),
//   4. a new random key (OpenSSL RAND_bytes), saved to that key file.
// A key is never logged and never part of an error message.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/engine/Result.h"

namespace services {

class StoreKey {
public:
    static constexpr std::size_t kSize = 32;
    static constexpr const char* kEnvironmentVariable = "DRIVESIM_STORE_KEY";

    /// 64 hexadecimal digits, either case.
    static engine::Result<StoreKey> fromHex(std::string_view hex);
    /// A new key from the cryptographic random source.
    static engine::Result<StoreKey> generate();

    StoreKey(const StoreKey&) = default;
    StoreKey& operator=(const StoreKey&) = default;
    ~StoreKey();

    /// 64 lower-case hexadecimal digits, for the key file only.
    std::string toHex() const;
    std::span<const std::uint8_t, kSize> bytes() const { return bytes_; }
    /// Constant-time comparison.
    bool operator==(const StoreKey& other) const;

private:
    StoreKey() = default;
    std::array<std::uint8_t, kSize> bytes_{};
};

enum class StoreKeySource : std::uint8_t { Caller, Environment, KeyFile, Generated };

struct ResolvedStoreKey {
    StoreKey key;
    StoreKeySource source;
};

/// Follows the order above. Fails with a message saying what to fix when DRIVESIM_STORE_KEY is
/// set but not 64 hex digits, or the key file is unreadable or not a key.
engine::Result<ResolvedStoreKey> resolveStoreKey(const std::optional<StoreKey>& callerKey,
                                         const std::filesystem::path& keyFile);

/// Reads a key file. Warns when the file can be read by others.
engine::Result<StoreKey> readKeyFile(const std::filesystem::path& keyFile);
/// Writes `key` to a new key file with mode 0600: a temporary created with O_EXCL and mode 0600
/// is filled, synced and linked to `keyFile`, so the key is never readable by others, and a
/// crash never leaves a partial key file. Fails if `keyFile` exists.
engine::Result<void> createKeyFile(const std::filesystem::path& keyFile, const StoreKey& key);

}  // namespace services
