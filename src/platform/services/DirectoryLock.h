#pragma once
// One process per data directory: an exclusive flock on `drivesim.lock` inside it, held for the
// life of the object. The kernel drops it when the process dies, however it dies. In a directory
// that cannot be written the lock file is locked read-only, or the directory itself when the file
// is missing, so a game on a read-only data directory still keeps a second one out.

#include <filesystem>

#include "platform/engine/Result.h"

namespace services {

class DirectoryLock {
public:
    static constexpr const char* kFileName = "drivesim.lock";

    /// Fails at once (no waiting) when another process, or another lock in this process, holds
    /// the directory; the message names the directory and says it is in use.
    static engine::Result<DirectoryLock> acquire(const std::filesystem::path& directory);

    DirectoryLock(DirectoryLock&& other) noexcept;
    DirectoryLock& operator=(DirectoryLock&& other) noexcept;
    DirectoryLock(const DirectoryLock&) = delete;
    DirectoryLock& operator=(const DirectoryLock&) = delete;
    ~DirectoryLock();

    const std::filesystem::path& directory() const { return directory_; }

private:
    DirectoryLock(int fd, std::filesystem::path directory) : fd_(fd), directory_(std::move(directory)) {}
    void release();

    int fd_ = -1;
    std::filesystem::path directory_;
};

}  // namespace services
