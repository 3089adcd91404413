#pragma once
// Reading data files (scenes, templates, meshes, materials, tables): their bytes, parsed, or a
// message naming the file. Every content file goes through these, so the limits below hold for
// all of them: a file that is not a regular file (a FIFO, a device, a directory) is refused
// without blocking on it, a file past the size cap is refused before it fills the memory, and a
// JSON text nested past the depth cap is refused before any tree is built (deep trees are
// copied, compared and printed recursively, so one would end the thread on its stack).

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "Result.h"

namespace engine {

/// Largest content file read: well above the largest generated mesh (about 1.5 MB).
inline constexpr std::size_t kMaxContentFileBytes = std::size_t{64} << 20;
/// Deepest nesting of objects and lists in a JSON text; real content nests 13 deep.
inline constexpr int kMaxJsonDepth = 128;

/// The whole of a regular file of at most `maxBytes`. Opens without blocking (a FIFO cannot
/// hang the reader) and checks the opened descriptor, so what is checked is what is read. On a
/// failure the error's message is the reason in words ("it is not a regular file") for the
/// caller to place in its own message, and its code the errno (ENOENT when the file does not
/// exist), EINVAL for a file that is not regular, EFBIG for one past the cap.
Result<std::string> readRegularFile(const std::filesystem::path& file, std::size_t maxBytes);

/// The first `count` bytes of a regular file (fewer when it is shorter), opened as above.
Result<std::string> readRegularFileHead(const std::filesystem::path& file, std::size_t count);

/// The bytes of a content file; the error reads "FILE: cannot read the KIND (REASON)".
Result<std::string> readContentFile(const std::filesystem::path& file, std::string_view kind,
                                    std::size_t maxBytes = kMaxContentFileBytes);

/// The nesting depth of the JSON text's objects and lists, counted without parsing (brackets
/// inside strings are skipped), stopping as soon as it passes `limit`.
int jsonNestingDepth(std::string_view text, int limit);

/// Parses `text`; errors read "FILE: not valid JSON" and "FILE: nests deeper than 128 levels".
Result<nlohmann::json> parseJsonText(std::string_view text, std::string_view file);

/// `readContentFile` then `parseJsonText`.
Result<nlohmann::json> readJsonFile(const std::filesystem::path& file, std::string_view kind);

/// A file's name up to its first dot: "Road.mesh.json" → "Road".
std::string fileStem(const std::filesystem::path& file);

}  // namespace engine
