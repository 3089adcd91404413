/*
 * Replaces whole files through a temporary that is written, synced and renamed into place, clears
 * out temporaries left by interrupted writes, and moves files aside under a time-stamped name.
 * Both kinds of rename are followed by a sync of the folder that holds the file. System calls that
 * fail on these paths are reported with their errno value, which has to be captured before any
 * clean-up call can overwrite it.
 */
#include "platform/services/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <system_error>
#include <vector>

#include "platform/engine/JsonFile.h"

namespace services {

namespace {

std::filesystem::path directoryOf(const std::filesystem::path& file) {
    std::filesystem::path dir = file.parent_path();
    // A bare name such as "a.json" has an empty parent path, which open() could not use, so it
    // becomes the current directory.
    return dir.empty() ? std::filesystem::path(".") : dir;
}

// Loops because write() may take only part of the data: if 4 of 10 bytes are accepted, p moves on
// by 4 and 6 are left. On failure errno is still that of write(), which the caller reports.
bool writeAll(int fd, std::string_view bytes) {
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

engine::Result<void> syncDirectory(const std::filesystem::path& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return engine::systemError("cannot open the directory", dir, errno);
    const int rc = ::fsync(fd);
    // close() may change errno, so the outcome of fsync() is saved first.
    const int err = errno;
    ::close(fd);
    // Some file systems cannot sync a directory; the rename itself has still happened.
    if (rc != 0 && err != EINVAL && err != ENOTSUP) return engine::systemError("cannot sync the directory", dir, err);
    return {};
}

}  // namespace

engine::Result<void> writeFileAtomically(const std::filesystem::path& target, std::string_view bytes) {
    // The temporary shares the target's folder because rename() cannot move a file between file
    // systems.
    std::string tmp = target.string() + ".tmp-XXXXXX";
    // mkostemp() overwrites the X characters in place, so it needs a writable, null-terminated
    // buffer; the name it chose is copied back into tmp afterwards.
    std::vector<char> name(tmp.begin(), tmp.end());
    name.push_back('\0');
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);  // O_EXCL, mode 0600
    if (fd < 0) return engine::systemError("cannot create a temporary file beside", target, errno);
    tmp.assign(name.data());

    // The err argument is evaluated before the body runs, so close() and unlink() cannot disturb
    // the errno being reported.
    auto fail = [&](std::string_view what, int err) -> engine::Result<void> {
        ::close(fd);
        ::unlink(tmp.c_str());
        return engine::systemError(what, tmp, err);
    };
    if (!writeAll(fd, bytes)) return fail("cannot write", errno);
    // The data must be on disk before the rename; otherwise a power cut could leave the target's
    // name on a file with missing content.
    if (::fsync(fd) != 0) return fail("cannot sync", errno);
    // This path does not use fail(), which would close the same descriptor a second time.
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(tmp.c_str());
        return engine::systemError("cannot close", tmp, err);
    }
    if (::rename(tmp.c_str(), target.c_str()) != 0) {
        const int err = errno;
        ::unlink(tmp.c_str());
        return engine::systemError("cannot rename the temporary file over", target, err);
    }
    return syncDirectory(directoryOf(target));
}

engine::Result<std::string> readWholeFile(const std::filesystem::path& file, std::size_t maxBytes) {
    auto bytes = engine::readRegularFile(file, maxBytes);
    // The text gains the file name but the code is passed on unchanged, because callers branch on
    // values such as ENOENT and EFBIG.
    if (!bytes) return engine::Error{"cannot read " + file.string() + ": " + bytes.error().message, bytes.error().code};
    return bytes;
}

namespace {

/// Removes the files of `target`'s folder named `<target's name><infix>…`.
int removeByPrefix(const std::filesystem::path& target, std::string_view infix) {
    const std::string prefix = target.filename().string() + std::string(infix);
    std::error_code ec;
    std::filesystem::directory_iterator it(directoryOf(target), ec);
    int removed = 0;
    // Errors go into ec instead of being thrown; a folder that cannot be opened ends the loop at
    // once and gives 0.
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.starts_with(prefix) && ::unlink(it->path().c_str()) == 0) ++removed;
    }
    return removed;
}

}  // namespace

int removeStaleTemporaries(const std::filesystem::path& target) { return removeByPrefix(target, ".tmp-"); }

int removeStaleKeyTemporaries(const std::filesystem::path& keyFile) { return removeByPrefix(keyFile, ".new-"); }

std::filesystem::path asideName(const std::filesystem::path& file, std::string_view reason) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::string base = file.string() + "." + std::string(reason) + "-" + stamp;
    std::string candidate = base;
    // The number is added to base, not to the previous candidate, so after "-2" comes "-3" and not
    // "-2-3".
    for (int n = 2; ::access(candidate.c_str(), F_OK) == 0 && n < 100000; ++n) {
        candidate = base + "-" + std::to_string(n);
    }
    return candidate;
}

engine::Result<std::filesystem::path> setAside(const std::filesystem::path& file, std::string_view reason) {
    // rename() silently replaces an existing file, which is why a free name is looked for first.
    // The new name is in the same folder, so one directory sync covers both names.
    std::filesystem::path aside = asideName(file, reason);
    if (::rename(file.c_str(), aside.c_str()) != 0) {
        const int err = errno;
        return engine::Error{"cannot move " + file.string() + " aside to " + aside.string() + ": " +
                         std::error_code(err, std::generic_category()).message(),
                     err};
    }
    if (engine::Result<void> synced = syncDirectory(directoryOf(file)); !synced) return synced.error();
    return aside;
}

}  // namespace services
