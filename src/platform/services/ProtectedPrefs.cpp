/*
 * Keeps decrypted values in memory beside their encrypted form in a `Prefs` and carries changes
 * both ways. `attach` loads the existing entries, tells scattered damage from a wrong key, and
 * only then registers as observer. From there `set` and `deleteKey` push changes out to `prefs_`,
 * while `onPrefsEntryChanged` pulls in changes made by others; `writing_` tells the two apart.
 * `view_` and `nameByKey_` mirror each other and must change together, and a plain key is in
 * `nameByKey_` or `unreadable_`, never both.
 */
#include "platform/services/ProtectedPrefs.h"

#include <bit>
#include <cstring>

#include "platform/engine/Log.h"
#include "platform/services/AtomicFile.h"

namespace services {

namespace {

// `decodeEntry` refuses any other number, so raising it without also accepting the old one makes
// every stored entry unreadable, which `attach` then treats as a wrong key.
constexpr std::uint8_t kLayoutVersion = 1;
constexpr std::size_t kHeaderSize = 1 + 1 + 4;  // layout version, type, name length (LE)

// The two labels turn one store key into two unrelated keys. Both strings are part of the stored
// format: changing the first makes existing entries undecryptable, changing the second makes
// `plainKeyFor` compute different opaque keys.
constexpr std::string_view kEncryptionLabel = "drivesim protected prefs v1: encryption";
constexpr std::string_view kNameLabel = "drivesim protected prefs v1: names";

// A view, not a copy: `text` must outlive the span.
std::span<const std::uint8_t> bytesOf(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Low byte first whatever the machine's byte order: 0x01020304 is appended as 04 03 02 01, and
// `getU32` reverses it.
void putU32(crypto::Bytes& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

std::uint32_t getU32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 24);
}

// The name length is stored but the value length is not, since the value is whatever remains. An
// Int 5 named "Gold" takes 14 bytes: version, type, 04 00 00 00, the four letters, then 05 00 00
// 00.
crypto::Bytes encodeEntry(std::string_view name, const Value& value) {
    crypto::Bytes out;
    out.reserve(kHeaderSize + name.size() + 8);
    out.push_back(kLayoutVersion);
    out.push_back(static_cast<std::uint8_t>(typeOf(value)));
    putU32(out, static_cast<std::uint32_t>(name.size()));
    out.insert(out.end(), name.begin(), name.end());
    switch (typeOf(value)) {
        case ValueType::Bool: out.push_back(std::get<bool>(value) ? 1 : 0); break;
        case ValueType::Int: putU32(out, static_cast<std::uint32_t>(std::get<std::int32_t>(value))); break;
        case ValueType::Float: putU32(out, std::bit_cast<std::uint32_t>(std::get<float>(value))); break;
        case ValueType::Text: {
            const std::string& text = std::get<std::string>(value);
            out.insert(out.end(), text.begin(), text.end());
            break;
        }
    }
    return out;
}

/// Name and value, or false when the bytes are not an entry of this layout.
bool decodeEntry(const crypto::Bytes& in, std::string& name, Value& value) {
    // The size test must come first, as it makes the reads of `in[0]`, `in[1]` and the length
    // field valid.
    if (in.size() < kHeaderSize || in[0] != kLayoutVersion || in[1] > static_cast<std::uint8_t>(ValueType::Text)) {
        return false;
    }
    const std::size_t nameSize = getU32(in.data() + 2);
    // Subtracting from the size, already known to be at least `kHeaderSize`, cannot wrap, whereas
    // adding to an arbitrary `nameSize` could. With 14 bytes in all, a length of 8 passes and 9 is
    // refused.
    if (nameSize > in.size() - kHeaderSize) return false;
    const auto* p = in.data() + kHeaderSize;
    // `name` is filled before the value is checked, so a caller must ignore it when the result is
    // false.
    name.assign(reinterpret_cast<const char*>(p), nameSize);
    p += nameSize;
    const std::size_t rest = in.size() - kHeaderSize - nameSize;
    switch (static_cast<ValueType>(in[1])) {
        case ValueType::Bool:
            // `rest` is tested before `*p` is read, because with no bytes left `p` points past the
            // end.
            if (rest != 1 || *p > 1) return false;
            value = (*p == 1);
            return true;
        case ValueType::Int:
            if (rest != 4) return false;
            value = static_cast<std::int32_t>(getU32(p));
            return true;
        case ValueType::Float:
            if (rest != 4) return false;
            value = std::bit_cast<float>(getU32(p));
            return true;
        case ValueType::Text:
            // Any remaining length is valid here; zero bytes give an empty text.
            value = std::string(reinterpret_cast<const char*>(p), rest);
            return true;
    }
    return false;
}

}  // namespace

ProtectedPrefs::ProtectedPrefs(Prefs& prefs, const StoreKey& key) : prefs_(prefs) {
    crypto::Digest encryptionKey = crypto::hmacSha256(key.bytes(), bytesOf(kEncryptionLabel));
    nameKey_ = crypto::hmacSha256(key.bytes(), bytesOf(kNameLabel));
    aead_ = std::make_unique<crypto::Aead>(encryptionKey);
    crypto::wipe(encryptionKey.data(), encryptionKey.size());
}

ProtectedPrefs::~ProtectedPrefs() {
    // `prefs_` outlives this object, so it must stop notifying it before the members go away.
    prefs_.setObserver(nullptr);
    crypto::wipe(nameKey_.data(), nameKey_.size());
}

engine::Result<std::unique_ptr<ProtectedPrefs>> ProtectedPrefs::attach(Prefs& prefs, const StoreKey& key) {
    std::unique_ptr<ProtectedPrefs> store(new ProtectedPrefs(prefs, key));
    std::size_t total = 0;
    for (const std::string& plainKey : prefs.keys()) {
        if (!isProtectedKey(plainKey)) continue;
        ++total;
        if (!store->load(plainKey, *prefs.find(plainKey))) store->unreadable_.insert(plainKey);
    }
    const std::string where = prefs.file().empty() ? std::string("memory") : prefs.file().string();
    // One readable entry is enough to show that the key is right. With 3 entries, 2 failures are
    // reported one by one, but 3 failures count as a wrong key; so does a single entry that fails
    // alone. With no protected entries, neither branch does anything.
    if (total > 0 && store->unreadable_.size() == total) {
        std::string savedTo = "nowhere (the store has no file)";
        if (!prefs.file().empty()) {
            const std::filesystem::path aside = asideName(prefs.file(), "wrong-key");
            // The copy is made before any entry is deleted, so a failed write returns with the
            // entries still in place.
            if (engine::Result<void> saved = writeFileAtomically(aside, prefs.snapshot()); !saved) {
                return engine::Error{"none of the " + std::to_string(total) + " protected preferences in " + where +
                                 " can be read with this key, and they could not be saved aside: " +
                                 saved.error().message,
                             saved.error().code};
            }
            savedTo = aside.string();
        }
        // This store is not yet the observer, so these deletes do not call `forget`, which would
        // erase from `unreadable_` while the loop walks it.
        for (const std::string& plainKey : store->unreadable_) prefs.deleteKey(plainKey);
        store->unreadable_.clear();
        engine::logError("None of the " + std::to_string(total) + " protected preferences in " + where +
                         " can be read with this key (a different key, or damaged entries). They were saved to " +
                         savedTo + " and the protected preferences start empty; to get them back, restore that "
                         "file with the key they were written with.");
    } else {
        for (const std::string& plainKey : store->unreadable_) store->reportUnreadable(plainKey);
    }
    prefs.setObserver(store.get());
    return store;
}

std::string ProtectedPrefs::plainKeyFor(std::string_view name) const {
    const crypto::Digest digest = crypto::hmacSha256(nameKey_, bytesOf(name));
    return std::string(kKeyPrefix) + crypto::base64UrlEncode(digest);
}

// A value that is not text, bad base64, failed decryption and a bad layout all give false and
// leave the view as it was.
bool ProtectedPrefs::load(std::string_view plainKey, const Value& stored) {
    const std::string* text = std::get_if<std::string>(&stored);
    if (!text) return false;
    std::optional<crypto::Bytes> sealed = crypto::base64UrlDecode(*text);
    if (!sealed) return false;
    std::optional<crypto::Bytes> plain = aead_->open(*sealed, plainKey);
    if (!plain) return false;
    std::string name;
    Value value;
    const bool decoded = decodeEntry(*plain, name, value);
    // Wiped before the result is looked at, so the decrypted bytes are cleared on both paths.
    crypto::wipe(plain->data(), plain->size());
    if (!decoded) return false;
    // If the name is already in the view under another plain key, that key's reverse mapping goes
    // too, keeping the two maps one to one.
    if (auto old = view_.find(name); old != view_.end()) nameByKey_.erase(old->second.plainKey);
    view_.insert_or_assign(name, Entry{std::move(value), std::string(plainKey)});
    nameByKey_.insert_or_assign(std::string(plainKey), std::move(name));
    return true;
}

// Works for readable and unreadable entries alike and does nothing for an unknown key. It touches
// memory only; removing the stored text is up to the caller.
void ProtectedPrefs::forget(std::string_view plainKey) {
    if (auto it = nameByKey_.find(plainKey); it != nameByKey_.end()) {
        if (auto entry = view_.find(it->second); entry != view_.end()) view_.erase(entry);
        nameByKey_.erase(it);
    }
    if (auto it = unreadable_.find(plainKey); it != unreadable_.end()) unreadable_.erase(it);
}

// Logs the opaque key because the name is inside the encrypted data and cannot be derived back
// from the HMAC.
void ProtectedPrefs::reportUnreadable(std::string_view plainKey) {
    engine::logError("The protected preference stored as \"" + std::string(plainKey) + "\" in " +
                     (prefs_.file().empty() ? std::string("memory") : prefs_.file().string()) +
                     " fails authentication (changed outside the game, or written with another key); it reads "
                     "as missing until it is written again.");
}

const Value* ProtectedPrefs::find(std::string_view name) const {
    auto it = view_.find(name);
    return it == view_.end() ? nullptr : &it->second.value;
}

void ProtectedPrefs::set(std::string_view name, Value value) {
    auto it = view_.find(name);
    // An unchanged value costs no encryption and no write.
    if (it != view_.end() && sameValue(it->second.value, value)) return;
    std::string plainKey = it != view_.end() ? it->second.plainKey : plainKeyFor(name);
    crypto::Bytes plain = encodeEntry(name, value);
    std::optional<crypto::Bytes> sealed = aead_->seal(plain, plainKey);
    crypto::wipe(plain.data(), plain.size());
    // Nothing has been changed at this point, so returning leaves both the view and the stored
    // text at the old value.
    if (!sealed) {
        engine::logError("Could not encrypt the protected preference \"" + std::string(name) +
                         "\" (the system's random source or cipher failed); it keeps its old value.");
        return;
    }
    // Without the flag, a notification from `setText` would reach `forget` and erase the entry
    // that `it` still points to.
    writing_ = true;
    prefs_.setText(plainKey, crypto::base64UrlEncode(*sealed));
    writing_ = false;
    // Writing over an entry that could not be read makes it readable again.
    if (auto bad = unreadable_.find(plainKey); bad != unreadable_.end()) unreadable_.erase(bad);
    if (it != view_.end()) {
        it->second.value = std::move(value);
    } else {
        // `plainKey` is copied here first, because the next line moves it away.
        nameByKey_.insert_or_assign(plainKey, std::string(name));
        view_.emplace(std::string(name), Entry{std::move(value), std::move(plainKey)});
    }
}

bool ProtectedPrefs::deleteKey(std::string_view name) {
    std::string plainKey;
    if (auto it = view_.find(name); it != view_.end()) {
        plainKey = it->second.plainKey;
    } else {
        // An unreadable entry has no known name, but hashing the requested one gives the plain key
        // it would be stored under.
        plainKey = plainKeyFor(name);
        if (!unreadable_.contains(plainKey)) return false;
    }
    writing_ = true;
    prefs_.deleteKey(plainKey);
    writing_ = false;
    forget(plainKey);
    return true;
}

// Collects the plain keys of readable and unreadable entries before deleting, so that damaged ones
// are removed as well.
void ProtectedPrefs::deleteAll() {
    std::vector<std::string> plainKeys;
    for (const auto& [plainKey, name] : nameByKey_) plainKeys.push_back(plainKey);
    plainKeys.insert(plainKeys.end(), unreadable_.begin(), unreadable_.end());
    writing_ = true;
    for (const std::string& plainKey : plainKeys) prefs_.deleteKey(plainKey);
    writing_ = false;
    view_.clear();
    nameByKey_.clear();
    unreadable_.clear();
}

std::vector<std::string> ProtectedPrefs::keys() const {
    std::vector<std::string> out;
    out.reserve(view_.size());
    for (const auto& [name, entry] : view_) out.push_back(name);
    return out;
}

std::vector<std::string> ProtectedPrefs::unreadableKeys() const { return {unreadable_.begin(), unreadable_.end()}; }

// A null `value` means the entry was deleted. Otherwise the old state is dropped first, so a
// replacement that fails to decrypt does not leave the previous value visible.
void ProtectedPrefs::onPrefsEntryChanged(std::string_view key, const Value* value) {
    if (writing_ || !isProtectedKey(key)) return;
    // Must be read before `forget` clears the mark. It keeps an entry that goes from one
    // unreadable text to another from being logged twice.
    const bool wasUnreadable = unreadable_.contains(key);
    forget(key);
    if (!value) return;
    if (!load(key, *value)) {
        unreadable_.insert(std::string(key));
        if (!wasUnreadable) reportUnreadable(key);
    }
}

void ProtectedPrefs::onPrefsCleared() {
    view_.clear();
    nameByKey_.clear();
    unreadable_.clear();
}

}  // namespace services
