#pragma once
// The protected store: the same typed values as `Prefs`, encrypted, kept inside a `Prefs`.
//
// Each entry lives in the plain store under an opaque key, "protected:" followed by the base64url
// HMAC-SHA256 of its name (so lookups stay deterministic and the name cannot be read), holding
// base64url(nonce || AES-256-GCM ciphertext || tag) of the name, the type and the value, with the
// opaque key as associated data (an entry moved to another key fails authentication). Every
// write uses a fresh nonce.
//
// Reads come from a decrypted view in memory (no cryptography on a read); writes encrypt and
// store at once. The view follows the plain store: clearing it, or deleting or replacing an opaque
// entry through it, updates the view. An entry that fails authentication reads as missing and is
// logged once. When every entry fails, the key is taken as wrong: the store is copied aside as
// `<file>.wrong-key-YYYYmmdd-HHMMSS`, logged, and the protected entries start empty.
//
// Main thread only. The `Prefs` must outlive this object.

#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Result.h"
#include "platform/services/Crypto.h"
#include "platform/services/KeyValueStore.h"
#include "platform/services/Prefs.h"
#include "platform/services/StoreKey.h"

namespace services {

class ProtectedPrefs final : public KeyValueStore, private PrefsObserver {
public:
    static constexpr std::string_view kKeyPrefix = "protected:";

    /// Decrypts the protected entries of `prefs` and follows its changes from now on. Fails only
    /// when a wrong key's entries cannot be copied aside (then nothing was changed).
    static engine::Result<std::unique_ptr<ProtectedPrefs>> attach(Prefs& prefs, const StoreKey& key);
    ~ProtectedPrefs() override;
    ProtectedPrefs(const ProtectedPrefs&) = delete;
    ProtectedPrefs& operator=(const ProtectedPrefs&) = delete;

    /// True for the plain keys that hold protected entries.
    static bool isProtectedKey(std::string_view plainKey) { return plainKey.starts_with(kKeyPrefix); }

    const Value* find(std::string_view name) const override;
    void set(std::string_view name, Value value) override;
    /// Also removes an unreadable entry stored under this name.
    bool deleteKey(std::string_view name) override;
    /// Deletes the protected entries only; the plain ones stay.
    void deleteAll() override;
    /// Names of the readable entries.
    std::vector<std::string> keys() const override;

    /// Opaque plain keys of the entries that failed authentication.
    std::vector<std::string> unreadableKeys() const;

private:
    ProtectedPrefs(Prefs& prefs, const StoreKey& key);

    struct Entry {
        Value value;
        std::string plainKey;
    };

    std::string plainKeyFor(std::string_view name) const;
    /// Decrypts the entry stored under `plainKey` into the view; false when it fails authentication.
    bool load(std::string_view plainKey, const Value& stored);
    void forget(std::string_view plainKey);
    void reportUnreadable(std::string_view plainKey);

    void onPrefsEntryChanged(std::string_view key, const Value* value) override;
    void onPrefsCleared() override;

    Prefs& prefs_;
    crypto::Digest nameKey_{};
    std::unique_ptr<crypto::Aead> aead_;
    std::map<std::string, Entry, std::less<>> view_;              ///< name → value
    std::map<std::string, std::string, std::less<>> nameByKey_;  ///< opaque plain key → name
    std::set<std::string, std::less<>> unreadable_;               ///< opaque plain keys
    bool writing_ = false;  ///< our own change of `prefs_` is in progress
};

}  // namespace services
