#include "JsonFile.h"

#include <fstream>
#include <sstream>

namespace engine {

Result<nlohmann::json> readJsonFile(const std::filesystem::path& file, std::string_view kind) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return makeError(file.string() + ": cannot read the " + std::string(kind));
    std::stringstream text;
    text << in.rdbuf();
    auto doc = nlohmann::json::parse(text.str(), nullptr, false);
    if (doc.is_discarded()) return makeError(file.string() + ": not valid JSON");
    return doc;
}

std::string fileStem(const std::filesystem::path& file) {
    const std::string name = file.filename().string();
    return name.substr(0, name.find('.'));
}

}  // namespace engine
