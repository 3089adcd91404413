/*
 * Holds the entries in a sorted map, each with its finished JSON text beside the value, so that
 * building the file's bytes is only joining strings. Opening parses the file into that map;
 * changes then replace an entry's text, keep the running total `jsonBytes_` equal to the sum of
 * the text sizes, mark the store dirty and tell the observer last. Taking a snapshot clears the
 * mark. Reading and writing share one entry format, so `parseEntry` and `valueJson` must change
 * together.
 */
#include "platform/services/Prefs.h"

#include <cerrno>
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "platform/engine/JsonFile.h"
#include "platform/engine/Log.h"
#include "platform/engine/Utf8.h"
#include "platform/services/AtomicFile.h"

namespace services {

namespace {

constexpr std::string_view kFormatName = "drivesim-prefs";
// Opens both the outer object and `entries`; `kFooter` closes the two and ends the line. The
// format name is spelled here a second time and must match `kFormatName`, or `parse` would refuse
// the files `snapshot` produces.
constexpr std::string_view kHeader = R"({"format":"drivesim-prefs","version":1,"entries":{)";
static_assert(Prefs::kFormatVersion == 1, "kHeader spells the format version");
constexpr std::string_view kFooter = "}}\n";


nlohmann::json valueJson(const Value& value) {
    switch (typeOf(value)) {
        case ValueType::Bool: return {{"bool", std::get<bool>(value)}};
        case ValueType::Int: return {{"int", std::get<std::int32_t>(value)}};
        case ValueType::Float: {
            const float f = std::get<float>(value);
            if (std::isfinite(f)) return {{"float", static_cast<double>(f)}};  // exact round trip
            // JSON has no number for these and the library would write `null`, which `parseEntry`
            // refuses; hence the three strings it knows.
            return {{"float", std::isnan(f) ? "nan" : (f > 0 ? "inf" : "-inf")}};
        }
        case ValueType::Text: return {{"text", std::get<std::string>(value)}};
    }
    return {};
}

/// The value of one entry object, or empty when it is not a valid entry.
std::optional<Value> parseEntry(const nlohmann::json& entry) {
    // Exactly one member, so the type is never ambiguous: `{"int":1,"bool":true}` is refused as a
    // whole.
    if (!entry.is_object() || entry.size() != 1) return std::nullopt;
    const auto first = entry.begin();
    const std::string& type = first.key();
    const nlohmann::json& v = first.value();
    if (type == "bool" && v.is_boolean()) return Value(v.get<bool>());
    if (type == "int" && v.is_number_integer()) {
        // The parser keeps non-negative integers as unsigned. Reading them as such stops a huge
        // number from wrapping to a negative one before the range test: 2147483648 is refused
        // here, while -2147483648 passes the signed test below.
        if (v.is_number_unsigned()) {
            const auto u = v.get<std::uint64_t>();
            if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) return std::nullopt;
            return Value(std::in_place_index<1>, static_cast<std::int32_t>(u));
        }
        const auto n = v.get<std::int64_t>();
        if (n < std::numeric_limits<std::int32_t>::min() || n > std::numeric_limits<std::int32_t>::max()) {
            return std::nullopt;
        }
        return Value(std::in_place_index<1>, static_cast<std::int32_t>(n));
    }
    if (type == "float") {
        if (v.is_number()) {
            const double d = v.get<double>();
            // Tested before narrowing, so that 1e39, above the largest float of about 3.4e38, is
            // refused and not turned into something else. Whole numbers are accepted:
            // `{"float":1}` reads as 1.0.
            if (std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max())) return std::nullopt;
            return Value(static_cast<float>(d));
        }
        if (v.is_string()) {
            const auto& s = v.get_ref<const std::string&>();
            if (s == "inf") return Value(std::numeric_limits<float>::infinity());
            if (s == "-inf") return Value(-std::numeric_limits<float>::infinity());
            if (s == "nan") return Value(std::numeric_limits<float>::quiet_NaN());
        }
        return std::nullopt;
    }
    // The index is the text type's position in `Value`, as 1 is the int's above; reordering the
    // variant's types means changing these numbers.
    if (type == "text" && v.is_string()) return Value(std::in_place_index<3>, v.get<std::string>());
    return std::nullopt;
}

}  // namespace

// Ends in one of three ways: a filled store, an empty one (file missing, or damaged and moved
// away), or an error and no store. `file_` is set in both kinds of store, and neither starts
// dirty.
engine::Result<std::unique_ptr<Prefs>> Prefs::open(const std::filesystem::path& file) {
    auto prefs = std::make_unique<Prefs>();
    prefs->file_ = file;
    engine::Result<std::string> bytes = readWholeFile(file);
    if (!bytes) {
        if (bytes.error().code == ENOENT) return prefs;
        // Not a regular file, or far larger than any store: nothing the game wrote. It is left
        // where it is (never replaced by a new store), like a file the game may not read.
        const bool notAStore = bytes.error().code == EINVAL || bytes.error().code == EFBIG;
        return engine::Error{"cannot read the preferences: " + bytes.error().message +
                         (notAStore ? ". Move it away; it was left untouched."
                                    : ". Fix the file's permissions or move it away; it was left untouched."),
                     bytes.error().code};
    }
    engine::Result<Entries> entries = parse(*bytes);
    if (!entries) {
        // The move must succeed before an empty store is returned; otherwise the next save would
        // overwrite the damaged bytes.
        engine::Result<std::filesystem::path> aside = setAside(file, "damaged");
        if (!aside) {
            return engine::Error{"the preferences file " + file.string() + " is damaged (" + entries.error().message +
                             ") and could not be moved aside: " + aside.error().message,
                         aside.error().code};
        }
        engine::logError("The preferences file " + file.string() + " is damaged (" + entries.error().message +
                         "); it was moved to " + aside->string() + " and the preferences start empty.");
        return prefs;
    }
    prefs->entries_ = std::move(*entries);
    // `parse` returns only the map, so the running total is built here.
    for (const auto& [key, entry] : prefs->entries_) prefs->jsonBytes_ += entry.json.size();
    return prefs;
}

// One bad entry fails the whole text; nothing is loaded in part. The format name is tested before
// the version, so a foreign JSON file is reported as foreign.
engine::Result<Prefs::Entries> Prefs::parse(std::string_view bytes) {
    // A store is two levels deep; a deeper text is refused before a tree is built (deep trees
    // are destroyed and copied recursively).
    constexpr int kMaxDepth = 16;
    if (engine::jsonNestingDepth(bytes, kMaxDepth) > kMaxDepth) return engine::Error{"nested deeper than a store"};
    nlohmann::json doc = nlohmann::json::parse(bytes, nullptr, /*allow_exceptions=*/false);
    if (doc.is_discarded()) return engine::Error{bytes.empty() ? "the file is empty" : "not JSON, or cut off"};
    if (!doc.is_object()) return engine::Error{"not a JSON object"};
    auto format = doc.find("format");
    if (format == doc.end() || !format->is_string() || format->get_ref<const std::string&>() != kFormatName) {
        return engine::Error{"\"format\" is not \"drivesim-prefs\""};
    }
    auto version = doc.find("version");
    if (version == doc.end() || !version->is_number_integer()) return engine::Error{"no format version"};
    // Only an equal version passes. Raising `kFormatVersion` alone would make existing files fail
    // here, and `open` would then move them aside.
    if (version->get<std::int64_t>() != kFormatVersion) {
        return engine::Error{"format version " + version->dump() + ", this build reads version " +
                     std::to_string(kFormatVersion)};
    }
    auto list = doc.find("entries");
    if (list == doc.end() || !list->is_object()) return engine::Error{"no \"entries\" object"};
    Entries entries;
    for (const auto& [key, entry] : list->items()) {
        std::optional<Value> value = parseEntry(entry);
        if (!value) return engine::Error{"entry \"" + key + "\" is not a bool, int, float or text value"};
        // The text is made anew from the value, not copied from the file, so a hand-written
        // `{"float":1}` is saved as `{"float":1.0}`. It must be built before the value is moved
        // into the entry.
        std::string json = entryJson(key, *value);
        entries.emplace(key, Entry{std::move(*value), std::move(json)});
    }
    return entries;
}

// The same parse as `open`, but it moves no file, logs nothing and drops the entries.
engine::Result<void> Prefs::check(std::string_view bytes) {
    engine::Result<Entries> entries = parse(bytes);
    if (!entries) return entries.error();
    return {};
}

// For key `Volume` and 0.5 this gives `"Volume":{"float":0.5}`. `dump` escapes quotes and control
// characters but throws on invalid UTF-8, which is why `set` repairs both key and text first.
std::string Prefs::entryJson(std::string_view key, const Value& value) {
    std::string json = nlohmann::json(key).dump();
    json += ':';
    json += valueJson(value).dump();
    return json;
}

// The pointer leads into the map and stays valid until that entry is removed; a later `set` of the
// same key changes the value it points to.
const Value* Prefs::find(std::string_view key) const {
    auto it = entries_.find(key);
    return it == entries_.end() ? nullptr : &it->second.value;
}

void Prefs::set(std::string_view keyView, Value value) {
    std::string fixedKey;
    if (engine::firstInvalidUtf8(keyView) != std::string_view::npos) {
        fixedKey = keyView;
        engine::replaceInvalidUtf8(fixedKey);
        engine::logWarning("A preference key is not UTF-8; stored as \"" + fixedKey + "\".");
        // From here on the repaired key is used for the lookup, the text and the map; `fixedKey`
        // lives to the end of the function, so the view stays valid.
        keyView = fixedKey;
    }
    if (auto* text = std::get_if<std::string>(&value); text && !engine::replaceInvalidUtf8(*text)) {
        engine::logWarning("The text stored under \"" + std::string(keyView) +
                           "\" is not UTF-8; invalid bytes were replaced.");
    }
    auto it = entries_.find(keyView);
    // An unchanged value leaves the store clean and the observer untold, so repeated writes of the
    // same setting cause no save.
    if (it != entries_.end() && sameValue(it->second.value, value)) return;
    std::string json = entryJson(keyView, value);
    if (it == entries_.end()) {
        it = entries_.emplace(std::string(keyView), Entry{std::move(value), std::move(json)}).first;
    } else {
        // The old size leaves the total before the text is replaced; the line after the branches
        // adds the new one for both cases. Changing `"V":{"int":5}` to 10 takes off 13 bytes and
        // adds 14.
        jsonBytes_ -= it->second.json.size();
        it->second.value = std::move(value);
        it->second.json = std::move(json);
    }
    jsonBytes_ += it->second.json.size();
    dirty_ = true;
    // Told last, when map, total and dirty mark already agree. The pointer refers to the stored
    // value, not a copy.
    if (observer_) observer_->onPrefsEntryChanged(it->first, &it->second.value);
}

bool Prefs::deleteKey(std::string_view key) {
    auto it = entries_.find(key);
    if (it == entries_.end()) return false;
    // Copied because erasing frees the stored key, and the observer still needs the name.
    const std::string removed = it->first;
    jsonBytes_ -= it->second.json.size();
    entries_.erase(it);
    dirty_ = true;
    if (observer_) observer_->onPrefsEntryChanged(removed, nullptr);
    return true;
}

void Prefs::deleteAll() {
    // Clearing an empty store does not make it dirty, though the observer is told either way.
    if (!entries_.empty()) dirty_ = true;
    entries_.clear();
    jsonBytes_ = 0;
    if (observer_) observer_->onPrefsCleared();
}

// Returns copies, so a caller may delete entries while walking the list, as the `clear` command
// does.
std::vector<std::string> Prefs::keys() const {
    std::vector<std::string> out;
    out.reserve(entries_.size());
    for (const auto& [key, entry] : entries_) out.push_back(key);
    return out;
}

std::string Prefs::snapshot() const {
    std::string out;
    // Counts one comma for each entry, one more than needed, so the text grows without a second
    // allocation.
    out.reserve(kHeader.size() + jsonBytes_ + entries_.size() + kFooter.size());
    out += kHeader;
    bool first = true;
    for (const auto& [key, entry] : entries_) {
        if (!first) out += ',';
        first = false;
        out += entry.json;
    }
    out += kFooter;
    return out;
}

std::string Prefs::takeSnapshot() {
    // The mark falls when the bytes are taken, not when they reach the disk, so the caller is
    // responsible for them. A later change raises it again.
    dirty_ = false;
    return snapshot();
}

}  // namespace services
