#pragma once
// Reading a JSON data file (materials, meshes): its bytes, parsed, or a message naming the file.

#include <filesystem>
#include <string_view>

#include <nlohmann/json.hpp>

#include "Result.h"

namespace engine {

/// The parsed document; errors read "FILE: cannot read the KIND" and "FILE: not valid JSON".
Result<nlohmann::json> readJsonFile(const std::filesystem::path& file, std::string_view kind);

/// A file's name up to its first dot: "Road.mesh.json" → "Road".
std::string fileStem(const std::filesystem::path& file);

}  // namespace engine
