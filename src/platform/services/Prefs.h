#pragma once
// Plain stored preferences: typed values held in memory and kept in one JSON file.
//
// All reads are served from memory; the file is read once, when the store is opened. Every change
// marks the store dirty; `takeSnapshot()` turns the current entries into the file's bytes for the
// writer thread (see `SnapshotWriter` and `Stores::handOver`). Main thread only.
//
// File format (UTF-8 JSON, entries sorted by key):
//   {"format":"drivesim-prefs","version":1,"entries":{"ABS":{"bool":true},"Volume":{"float":0.5}}}
// Each entry is an object with exactly one of "bool", "int" (32-bit), "float" (a number, or
// "inf", "-inf", "nan") or "text". A file that is not such a document is set aside as
// `<file>.damaged-YYYYmmdd-HHMMSS`, logged, and the store starts empty.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Result.h"
#include "platform/services/KeyValueStore.h"

namespace services {

/// Told about every change of a `Prefs`; the protected store keeps its decrypted view with it.
class PrefsObserver {
public:
    virtual ~PrefsObserver() = default;
    /// `value` is the new value, or nullptr when the key was deleted.
    virtual void onPrefsEntryChanged(std::string_view key, const Value* value) = 0;
    /// Every entry was deleted.
    virtual void onPrefsCleared() = 0;
};

class Prefs final : public KeyValueStore {
public:
    static constexpr int kFormatVersion = 1;

    /// An empty store kept in memory only (no file).
    Prefs() = default;
    /// Reads `file`. A missing file gives an empty store; a damaged one is set aside (logged) and
    /// gives an empty store. Fails only when the file cannot be read or set aside, so that nothing
    /// is overwritten.
    static engine::Result<std::unique_ptr<Prefs>> open(const std::filesystem::path& file);

    Prefs(const Prefs&) = delete;
    Prefs& operator=(const Prefs&) = delete;

    /// Empty for a store kept in memory only.
    const std::filesystem::path& file() const { return file_; }

    const Value* find(std::string_view key) const override;
    /// Keys and text values must be UTF-8; invalid sequences are replaced by U+FFFD (logged).
    void set(std::string_view key, Value value) override;
    bool deleteKey(std::string_view key) override;
    void deleteAll() override;
    std::vector<std::string> keys() const override;
    std::size_t size() const { return entries_.size(); }

    /// Changed since the last snapshot was taken.
    bool isDirty() const { return dirty_; }
    /// The file's bytes for the current entries. Cost: one allocation and a copy of the cached
    /// per-entry JSON, no serialisation.
    std::string snapshot() const;
    /// `snapshot()`, and the store is clean again.
    std::string takeSnapshot();

    /// Whether `bytes` are a store file this build reads; the error says why not (as `open` logs it).
    static engine::Result<void> check(std::string_view bytes);

    /// At most one observer; nullptr detaches it. It must not change this store from its callbacks.
    void setObserver(PrefsObserver* observer) { observer_ = observer; }

private:
    struct Entry {
        Value value;
        std::string json;  ///< `"key":{"type":value}` as written to the file
    };
    using Entries = std::map<std::string, Entry, std::less<>>;

    /// The parsed entries, or an error that says why the bytes are not a store.
    static engine::Result<Entries> parse(std::string_view bytes);
    static std::string entryJson(std::string_view key, const Value& value);

    std::filesystem::path file_;
    Entries entries_;
    std::size_t jsonBytes_ = 0;  ///< total size of every Entry::json
    bool dirty_ = false;
    PrefsObserver* observer_ = nullptr;
};

}  // namespace services
