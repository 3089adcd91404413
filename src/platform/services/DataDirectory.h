#pragma once
// Where the game keeps its stored state: `$XDG_DATA_HOME/drivesim`, else
// `~/.local/share/drivesim`; the caller (the game's configuration, the prefs command's
// --data-dir) may name another.

#include <filesystem>

#include "platform/engine/Result.h"

namespace services {

/// The default data directory. XDG_DATA_HOME counts only when it is an absolute path; HOME falls
/// back to the password database. Fails when neither gives a home.
engine::Result<std::filesystem::path> defaultDataDirectory();

/// Creates `directory` and any missing parent with mode 0700 (existing ones are left as they are).
/// Fails when it exists but is not a directory, or cannot be created.
engine::Result<void> ensureDataDirectory(const std::filesystem::path& directory);

}  // namespace services
