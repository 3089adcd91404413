/*
 * Holds one key-to-text table per language and answers a lookup from the current table, then the
 * fallback table, then with the key itself. load() empties everything and passes the files it can
 * read to loadTable(), which parses through TableReader and stores the table once the whole parse
 * has succeeded. get() reads through two raw pointers, so code that changes tables_ or current_
 * must call refreshTablePointers() before the next lookup. setLanguage() notifies the listeners
 * after the switch, so their lookups see the new language; loading a table notifies nobody.
 */
#include "platform/ui/Localization.h"

#include <iterator>
#include <utility>

#include <nlohmann/json.hpp>

#include "platform/engine/JsonFile.h"
#include "platform/engine/Log.h"

namespace ui {
namespace {

using Json = nlohmann::json;

/// Reads a table straight into its map: the top level must be an object whose values are all
/// texts. The first fault stops the parse and is kept in `fault` (without the origin).
template <class Table>
class TableReader final : public nlohmann::json_sax<Json> {
public:
    explicit TableReader(Table& table) : table_(table) {}

    std::string fault;

    bool null() override { return wrongValue("null"); }
    bool boolean(bool) override { return wrongValue("a boolean"); }
    bool number_integer(number_integer_t) override { return wrongValue("a number"); }
    bool number_unsigned(number_unsigned_t) override { return wrongValue("a number"); }
    bool number_float(number_float_t, const string_t&) override { return wrongValue("a number"); }
    bool binary(binary_t&) override { return wrongValue("binary data"); }
    bool start_array(std::size_t) override { return wrongValue("an array"); }
    bool end_array() override { return true; }  // never reached: start_array stops the parse

    bool start_object(std::size_t) override {
        // depth_ is 0 outside the top-level object and 1 inside it. It never goes higher, since a
        // nested object is refused.
        if (depth_ == 0) {
            depth_ = 1;
            return true;
        }
        return wrongValue("an object");
    }
    bool end_object() override {
        depth_ = 0;
        return true;
    }
    bool key(string_t& key) override {
        // The key is kept until its value arrives: string() stores the text under it, and the
        // fault messages name it.
        key_ = std::move(key);
        return true;
    }
    bool string(string_t& text) override {
        if (depth_ == 0) return wrongValue("a text");
        // try_emplace() leaves an existing entry alone and reports it, so {"a": "x", "a": "y"} is
        // refused instead of one text silently winning.
        if (!table_.try_emplace(key_, std::move(text)).second) {
            fault = "key \"" + key_ + "\" appears more than once; keep one of its texts";
            return false;
        }
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) override {
        // "[json.exception.parse_error.101] parse error at line 3, column 14: syntax error ..."
        std::string_view what = error.what();
        if (const auto bracket = what.find("] "); bracket != std::string_view::npos) what.remove_prefix(bracket + 2);
        // Drop the "; last read: '<raw bytes>'" part: the bytes may be broken UTF-8 that the log's
        // readers cannot take, and the line and column already give the place.
        std::string text(what);
        if (const auto lastRead = text.find("; last read: '"); lastRead != std::string::npos) {
            // Searched from the end, because the quoted raw bytes could contain the same words.
            const auto expected = text.rfind("'; expected ");
            if (expected != std::string::npos && expected > lastRead) {
                // Removes up to and including the closing quote: "invalid literal; last read:
                // '{x'; expected string literal" becomes "invalid literal; expected string
                // literal".
                text.erase(lastRead, expected + 1 - lastRead);
            } else {
                text.erase(lastRead);
            }
        }
        fault = "not valid JSON: " + text;
        return false;
    }

private:
    bool wrongValue(const char* found) {
        // At depth 0 no key has been read yet, so the message speaks of the whole document.
        if (depth_ == 0) {
            fault = std::string("the table must be a JSON object of key -> text, but the document is ") + found;
        } else {
            fault = "key \"" + key_ + "\" must have a text as its value, not " + found;
        }
        return false;
    }

    Table& table_;
    std::string key_;
    int depth_ = 0;
};

std::string joined(const std::vector<std::string>& names) {
    if (names.empty()) return "none";
    std::string out;
    for (const auto& name : names) {
        if (!out.empty()) out += ", ";
        out += name;
    }
    return out;
}

}  // namespace

// current_ is copied from fallback_, so fallback_ must be declared first in the class: members are
// initialised in declaration order.
Localization::Localization(std::string fallbackLanguage)
    : fallback_(std::move(fallbackLanguage)), current_(fallback_) {}

std::vector<engine::Error> Localization::load(const std::filesystem::path& folder,
                                              std::span<const std::string_view> languages) {
    tables_.clear();
    missing_.clear();
    // Clearing the tables leaves both pointers dangling. They are reset here because loadTable()
    // may not run or may fail for all the languages.
    refreshTablePointers();
    std::vector<engine::Error> errors;
    for (std::string_view language : languages) {
        const std::filesystem::path file = folder / (std::string(language) + ".json");
        const auto text = engine::readRegularFile(file, engine::kMaxContentFileBytes);
        if (!text) {
            errors.push_back(engine::makeError(file.string() + ": cannot read the " + std::string(language) +
                                               " localisation table (" + text.error().message + "); every language needs one there"));
            // A file that cannot be read or parsed adds an error and the loop goes on, so the
            // other languages still load and one call reports all the faults.
            continue;
        }
        if (auto loaded = loadTable(language, *text, file.string()); !loaded) {
            errors.push_back(engine::makeError(loaded.error()));
        }
    }
    return errors;
}

engine::Result<void> Localization::loadTable(std::string_view language, std::string_view json, std::string_view origin) {
    // The parse fills a local table, since a fault halfway leaves it partly filled. On failure the
    // language keeps the table it had before the call.
    Table table;
    TableReader<Table> reader(table);
    if (!Json::sax_parse(json.begin(), json.end(), &reader)) {
        return engine::makeError(std::string(origin) + ": " + reader.fault);
    }
    auto it = tables_.find(language);
    if (it == tables_.end()) {
        tables_.emplace(std::string(language), std::move(table));
    } else {
        // The old texts go away here, so string views that get() returned from this table must not
        // be read any more. Callers that keep a text need their own copy, as Label makes.
        it->second = std::move(table);
    }
    missing_.clear();  // a key warned about may have a text now
    // A newly added table may be the current or the fallback one, whose pointer was null until
    // now.
    refreshTablePointers();
    return {};
}

std::vector<std::string> Localization::languages() const {
    std::vector<std::string> names;
    names.reserve(tables_.size());
    for (const auto& [name, table] : tables_) names.push_back(name);
    return names;
}

bool Localization::hasLanguage(std::string_view language) const { return tables_.find(language) != tables_.end(); }

engine::Result<void> Localization::setLanguage(std::string_view language) {
    // An unknown language changes nothing and calls no listener. Setting the language that is
    // already current passes this test and does notify them again.
    if (!hasLanguage(language)) {
        return engine::makeError("unknown language \"" + std::string(language) + "\"; the localisation has " +
                                 joined(languages()) + " (one table per language, <Language>.json)");
    }
    current_ = std::string(language);
    refreshTablePointers();
    // A copy: a listener that switches the language again must not pull the text from under
    // the listeners after it (they hear this switch, then the next one).
    const std::string switched = current_;
    listeners_.invoke(switched);
    return {};
}

std::string_view Localization::get(std::string_view key) const {
    if (currentTable_) {
        if (auto it = currentTable_->find(key); it != currentTable_->end()) return it->second;
    }
    // When the current language is the fallback, both pointers lead to the same table and a second
    // search could not find more.
    if (fallbackTable_ && fallbackTable_ != currentTable_) {
        if (auto it = fallbackTable_->find(key); it != fallbackTable_->end()) return it->second;
    }
    // missing_ remembers the keys already warned about, so a label that asks repeatedly logs one
    // warning until a table is loaded. The result views the stored copy, not the caller's `key`,
    // whose characters may be gone sooner.
    if (auto it = missing_.find(key); it != missing_.end()) return *it;
    // Names one language when current and fallback are the same, otherwise both.
    const std::string where = current_ == fallback_ ? current_ : current_ + " or " + fallback_;
    engine::logWarning("Localisation key \"" + std::string(key) + "\" has no text in " + where +
                       "; showing the key. Add it to the " + fallback_ + " table.");
    return *missing_.emplace(key).first;
}

Localization::ListenerId Localization::addListener(Listener listener) { return listeners_.add(std::move(listener)); }

void Localization::removeListener(ListenerId id) { listeners_.remove(id); }

void Localization::refreshTablePointers() {
    auto current = tables_.find(current_);
    // A language without a table gives a null pointer, which get() skips. This is the case before
    // the first load, when lookups return the key.
    currentTable_ = current == tables_.end() ? nullptr : &current->second;
    auto fallback = tables_.find(fallback_);
    fallbackTable_ = fallback == tables_.end() ? nullptr : &fallback->second;
}

}  // namespace ui
