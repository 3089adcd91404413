#pragma once
// Texts by key, in the language the player chose, with a language switch and a change notice.
//
// Each language has one table: a JSON object of key -> text, read from `<folder>/<Language>.json`.
// A key missing from the current language's table falls back to the fallback language (English
// by default); a key missing there too is shown as the key itself, with one warning per key for
// the whole life of the tables. Main thread only.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/engine/CallbackList.h"
#include "platform/engine/Result.h"

namespace ui {

class Localization {
public:
    using ListenerId = engine::CallbackId;
    /// Called with the new language's name after every successful switch.
    using Listener = std::function<void(std::string_view language)>;

    explicit Localization(std::string fallbackLanguage = "English");

    /// Replaces all tables with `<folder>/<language>.json` for each named language. Returns one
    /// error per table that could not be read (its file, and the line and column or key at fault);
    /// the other tables still load, and a language whose table failed is not available. The
    /// current language is kept by name, so call setLanguage afterwards to re-label.
    std::vector<engine::Error> load(const std::filesystem::path& folder, std::span<const std::string_view> languages);

    /// Adds or replaces one language's table from JSON text; `origin` names the text in errors
    /// (a file path). On an error the language's previous table, if any, stays.
    engine::Result<void> loadTable(std::string_view language, std::string_view json, std::string_view origin);

    /// The current language's name; the fallback language until a switch.
    const std::string& current() const { return current_; }
    const std::string& fallbackLanguage() const { return fallback_; }
    /// Languages with a table, sorted by name.
    std::vector<std::string> languages() const;
    bool hasLanguage(std::string_view language) const;

    /// Switches to a language with a table and notifies every listener (also when it is already
    /// the current one: applying a language re-labels). An unknown name is an error naming it;
    /// the language stays.
    engine::Result<void> setLanguage(std::string_view language);

    /// The text of `key` in the current language, else in the fallback language, else the key
    /// itself (warned once per key). No allocation when the key is found. The view stays valid
    /// until the tables are loaded again.
    std::string_view get(std::string_view key) const;

    /// Listeners may add or remove listeners, themselves included, while being notified; one
    /// added during a notice is first called at the next switch.
    ListenerId addListener(Listener listener);
    /// Unknown or already removed ids are ignored.
    void removeListener(ListenerId id);

private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
    };
    using Table = std::unordered_map<std::string, std::string, Hash, std::equal_to<>>;

    void refreshTablePointers();

    std::string fallback_;
    std::string current_;
    std::map<std::string, Table, std::less<>> tables_;  // nodes are stable: the pointers below stay valid
    const Table* currentTable_ = nullptr;
    const Table* fallbackTable_ = nullptr;
    /// Keys already warned about; also what get() returns for them, so the view outlives the caller's key.
    mutable std::unordered_set<std::string, Hash, std::equal_to<>> missing_;
    engine::CallbackList<std::string_view> listeners_;
};

}  // namespace ui
