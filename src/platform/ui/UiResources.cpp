/*
 * Turns atlas and font names into loaded objects and caches each outcome, failures included, so a
 * bad file is not read and logged on every use. A font request goes from name to path through the
 * font table, then from path to Font through readFont, and drops to the Default font or an
 * estimate when that fails. The table has to be read before the first Font is loaded, because the
 * fallback list is handed over at load time. The maps own the objects and callers hold plain
 * pointers, so a loaded entry must not be erased.
 */
#include "platform/ui/UiResources.h"

#include <algorithm>
#include <cerrno>

#include <nlohmann/json.hpp>

#include "platform/engine/Engine.h"
#include "platform/engine/JsonFile.h"
#include "platform/engine/Log.h"

namespace ui {

UiResources::UiResources(std::filesystem::path contentRoot) : contentRoot_(std::move(contentRoot)) {}

UiResources& UiResources::of(engine::Engine& engine) {
    if (auto* existing = engine.service<UiResources>()) return *existing;
    auto created = std::make_shared<UiResources>(engine.contentRoot());
    engine.provide<UiResources>(created);
    return *created;
}

// A failed load is stored as a null entry, so later calls return null without touching the disk or
// logging again.
const Atlas* UiResources::atlas(std::string_view name) {
    auto it = atlases_.find(name);
    if (it != atlases_.end()) return it->second.get();
    std::unique_ptr<Atlas> loaded;
    if (auto result = Atlas::load(contentRoot_, name)) {
        loaded = std::move(*result);
    } else {
        engine::logError("The UI atlas \"" + std::string(name) + "\" cannot be loaded: " + result.error().message);
    }
    ++generation_;
    return atlases_.emplace(std::string(name), std::move(loaded)).first->second.get();
}

namespace {

constexpr std::size_t kMaxFontTableBytes = std::size_t{1} << 20;
constexpr std::size_t kMaxFallbackFonts = 4;

}  // namespace

void UiResources::readFontTable() {
    // Set before the read, so a missing or broken table is not tried again on the next lookup.
    fontTableRead_ = true;
    const std::filesystem::path file = contentRoot_ / "ui" / "fonts.json";
    const auto resolved = [&](const std::string& path) {
        std::filesystem::path p = path;
        return p.is_absolute() ? p : contentRoot_ / p;
    };
    // A missing table means the default font and fallback only; any other failure is reported.
    std::vector<std::filesystem::path> fallbackFiles{kDefaultFallbackFontFile};
    const auto text = engine::readRegularFile(file, kMaxFontTableBytes);
    if (!text) {
        if (text.error().code != ENOENT) {
            engine::logError("The UI font table " + file.string() + " cannot be read (" + text.error().message + ")");
        }
    } else {
        auto parsed = engine::parseJsonText(*text, file.string());
        const nlohmann::json doc = parsed ? std::move(*parsed) : nlohmann::json();
        // {"fonts": {name: file}, "fallback": file or [files]}; the older form is the bare
        // {name: file} object, with the default fallback.
        const bool current = doc.is_object() && doc.contains("fonts") && doc["fonts"].is_object();
        // In the older form every key is a font name, even "fallback". A text that fails to parse
        // arrives here as a null document, so it is reported below as not being an object.
        const nlohmann::json* names = current ? &doc["fonts"] : &doc;
        if (names->is_object()) {
            for (const auto& [name, path] : names->items()) {
                if (!path.is_string()) {
                    engine::logError("The UI font table " + file.string() + " names \"" + name + "\" without a file path; give a text");
                    continue;
                }
                if (fontFiles_.count(name)) continue;  // set by setFontFile
                fontFiles_[name] = resolved(path.get<std::string>());
            }
        } else {
            engine::logError("The UI font table " + file.string() + " is not a JSON object of font name -> file");
        }
        if (current) {
            for (const auto& [key, value] : doc.items()) {
                if (key != "fonts" && key != "fallback") {
                    engine::logError("The UI font table " + file.string() + " has an unknown key \"" + key +
                                     "\"; it takes \"fonts\" and \"fallback\"");
                }
            }
        }
        if (current && doc.contains("fallback")) {
            const nlohmann::json& list = doc["fallback"];
            // The built-in fallback is dropped as soon as the key is present. An empty list passes
            // the checks below and leaves no fallback without an error; a list of five is refused
            // and also leaves none.
            fallbackFiles.clear();
            if (list.is_string()) {
                fallbackFiles.push_back(resolved(list.get<std::string>()));
            } else if (list.is_array() && list.size() <= kMaxFallbackFonts &&
                       std::all_of(list.begin(), list.end(), [](const nlohmann::json& v) { return v.is_string(); })) {
                for (const auto& v : list) fallbackFiles.push_back(resolved(v.get<std::string>()));
            } else {
                engine::logError("The UI font table " + file.string() + " gives \"fallback\" as neither a file path nor a list of at most " +
                                 std::to_string(kMaxFallbackFonts) + " file paths; the UI has no fallback font");
            }
        }
    }
    // Guarantees a Default entry whatever the table held; font() relies on it to have a path for
    // the estimate.
    if (!fontFiles_.count("Default")) fontFiles_["Default"] = kDefaultFontFile;
    // Whether a fallback is there is checked now (cheap); it is read on the first character a
    // font lacks.
    for (const auto& f : fallbackFiles) {
        std::error_code error;
        if (!std::filesystem::is_regular_file(f, error)) {
            engine::logWarning("The UI fallback font " + f.string() +
                               " is not installed (install fonts-droid-fallback, or name another file in content/ui/fonts.json); "
                               "characters the UI fonts lack are drawn as the replacement glyph");
            continue;
        }
        // Files that are absent were skipped above, so this list can be shorter than the table's,
        // but its order is kept.
        fallbacks_.push_back(std::make_shared<FallbackFont>(f));
    }
}

// `error` is written only by the call that tries the load. A cached failure returns null and
// leaves it untouched, which is how callers know that the failure is already logged. The key is
// the path text as given, so two spellings of one path load two Fonts.
const Font* UiResources::readFont(const std::string& file, std::string* error) {
    if (auto it = fontsByFile_.find(file); it != fontsByFile_.end()) return it->second.get();
    std::unique_ptr<Font> font;
    // fontFile can get here before any name was looked up, and Font::load needs the finished
    // fallback list.
    if (!fontTableRead_) readFontTable();
    if (auto loaded = Font::load(file, fallbacks_)) {
        font = std::move(*loaded);
    } else if (error) {
        *error = loaded.error().message;
    }
    ++generation_;
    return fontsByFile_.emplace(file, std::move(font)).first->second.get();
}

// Always returns a usable font and caches it under the requested name. If "Bold" points at an
// unreadable file, readFont gives null, the error is logged, and "Bold" is cached as a pointer to
// the Default font.
const Font& UiResources::font(std::string_view name) {
    if (name.empty()) name = "Default";
    if (auto it = fonts_.find(name); it != fonts_.end()) return *it->second;
    if (!fontTableRead_) readFontTable();
    const bool isDefault = name == "Default";
    const std::string instead = isDefault ? "; labels using it measure with an estimate" : "; labels using it use the Default font";
    const Font* font = nullptr;
    std::string file;
    if (auto entry = fontFiles_.find(name); entry == fontFiles_.end()) {
        engine::logError("The UI font \"" + std::string(name) + "\" is not named in content/ui/fonts.json" + instead);
    } else {
        file = entry->second.string();
        std::string error;
        font = readFont(file, &error);
        if (!font && !error.empty()) engine::logError("The UI font \"" + std::string(name) + "\" cannot be loaded: " + error + instead);
    }
    // The recursion is one level deep, since the Default font itself never takes this branch.
    if (!font && !isDefault) font = &this->font("Default");
    if (!font) {
        // Only the Default font reaches this point. The estimate is stored under its file path so
        // that fontFile, given the same path, returns the same object that measured the text.
        auto& estimate = estimates_[file];
        if (!estimate) estimate = Font::estimate(file);
        font = estimate.get();
    }
    ++generation_;
    fonts_.emplace(std::string(name), font);
    return *font;
}

const Font& UiResources::fontFile(std::string_view file) {
    if (file.empty()) return font("Default");
    if (auto it = fontsByFile_.find(file); it != fontsByFile_.end() && it->second) return *it->second;
    if (auto it = estimates_.find(file); it != estimates_.end()) return *it->second;  // the Default font, unreadable
    std::string error;
    // For a file that failed before, this gives null with an empty error, so the text moves to the
    // Default font without a second log line.
    if (const Font* font = readFont(std::string(file), &error)) return *font;
    if (!error.empty()) engine::logError("A UI text's font cannot be loaded: " + error + "; its text is drawn in the Default font");
    return font("Default");
}

// The table is read first so that the entry assigned here replaces the table's.
void UiResources::setFontFile(std::string name, std::filesystem::path file) {
    if (!fontTableRead_) readFontTable();
    // Fonts are never released (draw lists keep views of their paths); a name re-resolves, and so
    // does every name that fell back to the Default font when the Default font is replaced.
    if (name == "Default") {
        fonts_.clear();
    } else {
        fonts_.erase(name);
    }
    // Only a null entry, a failed load, is removed; a loaded Font stays because others may still
    // point to it.
    if (auto it = fontsByFile_.find(file.string()); it != fontsByFile_.end() && !it->second) fontsByFile_.erase(it);  // try again
    fontFiles_[std::move(name)] = std::move(file);
    ++generation_;
}

}  // namespace ui
