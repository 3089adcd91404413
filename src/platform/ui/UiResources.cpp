#include "platform/ui/UiResources.h"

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

void UiResources::readFontTable() {
    fontTableRead_ = true;
    const std::filesystem::path file = contentRoot_ / "ui" / "fonts.json";
    // A missing table means the default font only; any other failure is reported.
    std::string text;
    engine::ReadFailure failure;
    if (!engine::readRegularFile(file, engine::kMaxContentFileBytes, text, failure)) {
        if (failure.code != ENOENT) engine::logError("The UI font table " + file.string() + " cannot be read (" + failure.reason + ")");
    } else {
        auto parsed = engine::parseJsonText(text, file.string());
        const nlohmann::json doc = parsed ? std::move(*parsed) : nlohmann::json();
        if (doc.is_object()) {
            for (const auto& [name, path] : doc.items()) {
                if (!path.is_string()) {
                    engine::logError("The UI font table " + file.string() + " names \"" + name + "\" without a file path; give a text");
                    continue;
                }
                if (fontFiles_.count(name)) continue;  // set by setFontFile
                std::filesystem::path p = path.get<std::string>();
                fontFiles_[name] = p.is_absolute() ? p : contentRoot_ / p;
            }
        } else {
            engine::logError("The UI font table " + file.string() + " is not a JSON object of font name -> file");
        }
    }
    if (!fontFiles_.count("Default")) fontFiles_["Default"] = kDefaultFontFile;
}

const FontMetrics& UiResources::font(std::string_view name) {
    if (name.empty()) name = "Default";
    auto it = fonts_.find(name);
    if (it != fonts_.end()) return *it->second;
    if (!fontTableRead_) readFontTable();
    std::unique_ptr<FontMetrics> metrics;
    auto file = fontFiles_.find(name);
    if (file == fontFiles_.end()) {
        engine::logError("The UI font \"" + std::string(name) + "\" is not named in content/ui/fonts.json; labels using it measure with an estimate");
        metrics = FontMetrics::estimate(kDefaultFontFile);
    } else if (auto loaded = FontMetrics::load(file->second)) {
        metrics = std::move(*loaded);
    } else {
        engine::logError("The UI font \"" + std::string(name) + "\" cannot be loaded: " + loaded.error().message +
                         "; labels using it measure with an estimate");
        metrics = FontMetrics::estimate(file->second.string());
    }
    ++generation_;
    return *fonts_.emplace(std::string(name), std::move(metrics)).first->second;
}

void UiResources::setFontFile(std::string name, std::filesystem::path file) {
    if (!fontTableRead_) readFontTable();
    fonts_.erase(name);
    fontFiles_[std::move(name)] = std::move(file);
    ++generation_;
}

}  // namespace ui
