#pragma once
// The atlases and fonts of the UI, loaded on first use and kept for the engine's life. One per
// engine, reached as an engine service; `of` provides one for the engine's content root when the
// game has not.
//
// Fonts are named in content/ui/fonts.json: {"fonts": {"Default": "/usr/share/fonts/…/DejaVuSans.ttf",
// "Bold": "…"}, "fallback": "/usr/share/fonts/…/DroidSansFallbackFull.ttf"} ("fallback" may be a
// list of up to four files, asked in order, or [] for none); a relative path is under the content
// root. The older form, the bare {"Default": …, "Bold": …} object, still reads, with the default
// fallback. Without the file, "Default" is DejaVu Sans and the fallback Droid Sans Fallback. Every
// font falls back to the same files for the characters it lacks (the game's own Chinese texts);
// a fallback file that is not there is a warning, and those characters are the replacement glyph. Each font file is read once and shared by every name that points at it, and the
// front end draws a label's text with the very font object that measured it (by its file, the
// draw list's `font`). Every failure is logged once, as one error that names the atlas or font;
// then sprites draw as plain colour, and a font that cannot be read (or an unknown name) is
// replaced by the Default font, or, when the Default font itself cannot be read, by the
// fixed-width estimate.

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/Atlas.h"
#include "platform/ui/Font.h"

namespace engine {
class Engine;
}

namespace ui {

inline constexpr const char* kDefaultFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline constexpr const char* kDefaultFallbackFontFile = "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf";

class UiResources {
public:
    explicit UiResources(std::filesystem::path contentRoot);
    /// The engine's resources; provided on first use with the engine's content root.
    static UiResources& of(engine::Engine& engine);

    const std::filesystem::path& contentRoot() const { return contentRoot_; }

    /// The atlas content/ui/<name>.json, or null when it cannot be loaded (logged once).
    const Atlas* atlas(std::string_view name);
    /// A font by its name in fonts.json ("" is "Default"). A font that fails to load, or an
    /// unknown name, is the Default font (logged once); the Default font that fails is an estimate.
    const Font& font(std::string_view name);
    /// The font read from `file` (a path a draw list's text run names; "" is the Default font),
    /// the same object the names pointing at that file give. A file that cannot be read is the
    /// Default font (logged once).
    const Font& fontFile(std::string_view file);
    /// Names a font file, replacing fonts.json's entry (tests, tools); the font reloads on next use.
    void setFontFile(std::string name, std::filesystem::path file);

    /// The fallback files every font is given (those of fonts.json that are there), in order.
    const std::vector<std::shared_ptr<FallbackFont>>& fallbacks() {
        if (!fontTableRead_) readFontTable();
        return fallbacks_;
    }

    /// Bumped whenever an atlas or font is loaded or replaced; widgets re-resolve on change.
    std::uint64_t generation() const { return generation_; }

private:
    void readFontTable();
    /// The font of `file`, read on first use; null when it cannot be read (`error` says why, once).
    const Font* readFont(const std::string& file, std::string* error);

    std::filesystem::path contentRoot_;
    std::map<std::string, std::unique_ptr<Atlas>, std::less<>> atlases_;  ///< null entry: failed
    std::map<std::string, std::filesystem::path, std::less<>> fontFiles_;
    std::map<std::string, std::unique_ptr<Font>, std::less<>> fontsByFile_;  ///< null entry: failed
    std::map<std::string, const Font*, std::less<>> fonts_;                  ///< by name, as resolved
    std::map<std::string, std::unique_ptr<Font>, std::less<>> estimates_;    ///< by file
    std::vector<std::shared_ptr<FallbackFont>> fallbacks_;
    bool fontTableRead_ = false;
    std::uint64_t generation_ = 1;
};

}  // namespace ui
