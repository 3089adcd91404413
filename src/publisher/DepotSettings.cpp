/*
 * Reads the depot settings from the variants file, then lets the environment replace the password.
 * Load checks each value as it reads it and returns at the first error; ParseSalt turns the hex
 * text into bytes with hexDigit. The result is a plain value: nothing here installs the salt in
 * Encryptation or provides the settings to the engine for TruckInfo, so the caller has to do both.
 */
#include "publisher/DepotSettings.h"

#include <cstdlib>

#include <nlohmann/json.hpp>

#include "platform/engine/JsonFile.h"
#include "publisher/Encryptation.h"

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> DepotSettings::ParseSalt(std::string_view hex) {
    // Fixes the length first, so that hex[i + 1] below stays in range.
    if (hex.size() != 2 * Encryptation::kSaltSize) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int high = hexDigit(hex[i]);
        const int low = hexDigit(hex[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        // The first digit of a pair is the high half: "3f" gives 3 * 16 + 15 = 63.
        bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
    }
    return bytes;
}

engine::Result<DepotSettings> DepotSettings::Load(const std::filesystem::path& variantsFile) {
    const std::string name = variantsFile.string();
    auto bytes = engine::readContentFile(variantsFile, "variant texts", std::size_t{1} << 20);
    if (!bytes) return bytes.error();
    auto parsed = engine::parseJsonText(*bytes, name);
    if (!parsed) return parsed.error();
    DepotSettings settings;
    const nlohmann::json& doc = *parsed;
    if (doc.is_object() && doc.contains("depot")) {
        const nlohmann::json& depot = doc["depot"];
        if (!depot.is_object()) return engine::makeError(name + ": depot is not an object");
        if (auto it = depot.find("salt"); it != depot.end()) {
            if (!it->is_string()) return engine::makeError(name + ": depot.salt is not a text");
            const std::string& text = it->get_ref<const std::string&>();
            // An empty salt text counts as no salt, not as an error.
            if (!text.empty()) {
                settings.salt = ParseSalt(text);
                if (!settings.salt) return engine::makeError(name + ": depot.salt is not 16 hex digits (8 bytes)");
            }
        }
        if (auto it = depot.find("password"); it != depot.end()) {
            if (!it->is_string()) return engine::makeError(name + ": depot.password is not a text");
            const std::string& text = it->get_ref<const std::string&>();
            if (text.size() > kMaxPasswordBytes) {
                return engine::makeError(name + ": depot.password is longer than " + std::to_string(kMaxPasswordBytes) + " bytes");
            }
            settings.password.set(text);
        }
    }
    // Runs last so that it overrides the file; an empty variable counts as unset. A malformed
    // depot object has already returned its error by now, so the variable does not rescue it.
    if (const char* fromEnvironment = std::getenv(kPasswordVariable); fromEnvironment && *fromEnvironment) {
        const std::string_view text(fromEnvironment);
        if (text.size() > kMaxPasswordBytes) {
            return engine::makeError(std::string(kPasswordVariable) + " is longer than " + std::to_string(kMaxPasswordBytes) + " bytes");
        }
        settings.password.set(text);
    }
    return settings;
}
