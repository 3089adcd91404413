#pragma once
// Whole-file reads and crash-safe whole-file replacement.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/engine/Result.h"

namespace services {

/// Replaces `target` with `bytes` so that a crash or power cut at any moment leaves either the
/// old or the new content: writes `<target>.tmp-XXXXXX` beside it (mode 0600), fsyncs it, renames
/// it over the target and fsyncs the directory. On failure the temporary is removed and the
/// target is untouched.
engine::Result<void> writeFileAtomically(const std::filesystem::path& target, std::string_view bytes);

/// Most bytes `readWholeFile` reads by default: far above any store the game writes.
inline constexpr std::size_t kMaxStoreFileBytes = std::size_t{16} << 20;

/// The whole file, which must be a regular file of at most `maxBytes`. Opened without blocking,
/// so a FIFO in its place cannot hang the reader, and checked on the opened descriptor. Error
/// code ENOENT when it does not exist, EINVAL when it is not a regular file, EFBIG when too large.
engine::Result<std::string> readWholeFile(const std::filesystem::path& file, std::size_t maxBytes = kMaxStoreFileBytes);

/// Removes `<target>.tmp-*` files left by writes that were cut off. Only safe while holding the
/// data directory's lock (no other writer can be using them). Returns how many were removed.
int removeStaleTemporaries(const std::filesystem::path& target);

/// Removes `<keyFile>.new-<pid>` files left by a key creation that was cut off between writing and
/// linking. Only safe while holding the data directory's lock (keys are made only under it).
/// Returns how many were removed.
int removeStaleKeyTemporaries(const std::filesystem::path& keyFile);

/// `<file>.<reason>-YYYYmmdd-HHMMSS` in local time, with "-2", "-3" … appended while that name is
/// taken. Only picks the name; the caller moves or writes the file.
std::filesystem::path asideName(const std::filesystem::path& file, std::string_view reason);

/// Renames `file` to its `asideName` and returns the new path.
engine::Result<std::filesystem::path> setAside(const std::filesystem::path& file, std::string_view reason);

}  // namespace services
