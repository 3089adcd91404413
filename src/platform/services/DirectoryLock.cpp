#include "platform/services/DirectoryLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace services {

engine::Result<DirectoryLock> DirectoryLock::acquire(const std::filesystem::path& directory) {
    const std::filesystem::path file = directory / kFileName;
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0 && (errno == EROFS || errno == EACCES || errno == EPERM)) {
        // A directory that cannot be written (a read-only mount, a folder of another user): the
        // game still runs on what is stored there. flock needs no write access, so lock the file
        // read-only, or the directory itself when the file is not there (and cannot be made by
        // anyone who cannot write the directory either). A lock file that is there but cannot be
        // read stays an error: another game may hold it.
        fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 && errno == ENOENT) fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    if (fd < 0) return engine::systemError("cannot open the lock file", file, errno);
    int rc = 0;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        const int err = errno;
        ::close(fd);
        if (err == EWOULDBLOCK) {
            return engine::Error{"the data directory " + directory.string() +
                             " is in use by another drivesim process (the game or a prefs command); close it "
                             "and try again",
                         err};
        }
        return engine::systemError("cannot lock", file, err);
    }
    return DirectoryLock(fd, directory);
}

DirectoryLock::DirectoryLock(DirectoryLock&& other) noexcept
    : fd_(other.fd_), directory_(std::move(other.directory_)) {
    other.fd_ = -1;
}

DirectoryLock& DirectoryLock::operator=(DirectoryLock&& other) noexcept {
    if (this != &other) {
        release();
        fd_ = other.fd_;
        directory_ = std::move(other.directory_);
        other.fd_ = -1;
    }
    return *this;
}

DirectoryLock::~DirectoryLock() { release(); }

void DirectoryLock::release() {
    if (fd_ >= 0) ::close(fd_);  // closing the only descriptor drops the flock
    fd_ = -1;
}

}  // namespace services
