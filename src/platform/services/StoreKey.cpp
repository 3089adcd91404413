/*
 * Turns 32-byte keys into hexadecimal text and back, and settles which key a run uses.
 * resolveStoreKey drives the rest: it goes through the sources in order, parses text with fromHex
 * and, when no key file exists, makes a key with generate and saves it with createKeyFile. A
 * source that is present but unusable ends in an error instead of a move to the next one, because
 * data stored under one key does not read back under another. createKeyFile counts on its caller
 * holding the directory lock.
 */
#include "platform/services/StoreKey.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/engine/Log.h"
#include "platform/services/AtomicFile.h"
#include "platform/services/Crypto.h"

namespace services {

namespace {

// Gives -1 for a character that is no digit, so the sign must be tested before two results are
// combined: 'c' gives 12, 'g' gives -1.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

constexpr std::string_view kHexHelp =
    "it must be 64 hexadecimal digits (32 bytes), for example made with `openssl rand -hex 32`";

/// A key file holds 64 digits and a newline; anything much longer is not a key.
constexpr std::size_t kMaxKeyFileBytes = 4096;

}  // namespace

engine::Result<StoreKey> StoreKey::fromHex(std::string_view hex) {
    // Checked before the loop, which then indexes up to 2 * 31 + 1 = 63 without further bounds
    // tests.
    if (hex.size() != 2 * kSize) {
        return engine::Error{"the key has " + std::to_string(hex.size()) + " characters; " + std::string(kHexHelp)};
    }
    StoreKey key;
    for (std::size_t i = 0; i < kSize; ++i) {
        const int hi = hexDigit(hex[2 * i]);
        const int lo = hexDigit(hex[2 * i + 1]);
        if (hi < 0 || lo < 0) return engine::Error{"the key holds a character that is not a hexadecimal digit; " + std::string(kHexHelp)};
        // Two digits make one byte, high half first: "a7" gives 10 * 16 + 7 = 167, and "ff" gives
        // 255, the largest value that can occur.
        key.bytes_[i] = static_cast<std::uint8_t>(hi * 16 + lo);
    }
    return key;
}

engine::Result<StoreKey> StoreKey::generate() {
    StoreKey key;
    if (!crypto::randomBytes(key.bytes_)) return engine::Error{"the system's random source failed; no key could be made"};
    return key;
}

// Each copy of a key owns its own array, so each one is wiped when its own lifetime ends,
// including the locals dropped on error returns.
StoreKey::~StoreKey() { crypto::wipe(bytes_.data(), bytes_.size()); }

// The reverse of fromHex: the byte 167 gives digits[10] and digits[7], "a7".
std::string StoreKey::toHex() const {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(2 * kSize);
    for (std::uint8_t b : bytes_) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

bool StoreKey::operator==(const StoreKey& other) const { return crypto::equalConstantTime(bytes_, other.bytes_); }

engine::Result<StoreKey> readKeyFile(const std::filesystem::path& keyFile) {
    struct stat info {};
    if (::stat(keyFile.c_str(), &info) != 0) return engine::systemError("cannot read the key file", keyFile, errno);
    // stat follows symbolic links, so a link to a regular file passes. A directory or a pipe is
    // turned away before it is opened.
    if (!S_ISREG(info.st_mode)) {
        return engine::Error{"the key file " + keyFile.string() + " is not a regular file; move it away (the protected "
                     "preferences written with it will then read as missing)"};
    }
    engine::Result<std::string> text = readWholeFile(keyFile, kMaxKeyFileBytes);
    if (!text) return engine::Error{"cannot read the key file: " + text.error().message, text.error().code};
    std::string_view hex = *text;
    // Drops one newline at most. A file ending in "\r\n" leaves 65 characters, which fromHex
    // refuses.
    if (hex.ends_with('\n')) hex.remove_suffix(1);
    engine::Result<StoreKey> key = StoreKey::fromHex(hex);
    // Wiped before the result is looked at, so the success and the error path are both covered.
    // `hex` views this buffer and must not be used from here on; the size is unchanged and still
    // serves the message below.
    crypto::wipe(text->data(), text->size());
    if (!key) {
        return engine::Error{"the key file " + keyFile.string() + " is not a key (" + std::to_string(text->size()) +
                     " bytes; " + std::string(kHexHelp) + " and a newline). Restore it from a backup, or move it "
                     "away to start with a new key"};
    }
    // Tests the permission bits of group and others: 0600 leaves nothing, 0640 leaves 0040 and
    // warns. The key is accepted either way.
    if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        engine::logWarning("The key file " + keyFile.string() + " can be read by other users; restrict it with "
                           "`chmod 600 " + keyFile.string() + "`.");
    }
    return key;
}

engine::Result<void> createKeyFile(const std::filesystem::path& keyFile, const StoreKey& key) {
    const std::string tmp = keyFile.string() + ".new-" + std::to_string(::getpid());
    ::unlink(tmp.c_str());  // left by a crash of a process with this id; we hold the directory lock
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return engine::systemError("cannot create the key file", tmp, errno);
    std::string text = key.toHex() + "\n";
    // Shared exit for the steps between open and close. `err` is taken as an argument because
    // errno is read at the call, before close and unlink can change it.
    auto fail = [&](std::string_view what, int err) -> engine::Result<void> {
        crypto::wipe(text.data(), text.size());
        ::close(fd);
        ::unlink(tmp.c_str());
        return engine::systemError(what, tmp, err);
    };
    if (::fchmod(fd, 0600) != 0) return fail("cannot restrict the key file", errno);  // whatever the umask
    const ssize_t written = ::write(fd, text.data(), text.size());
    // A short write counts as a failure and is not resumed. It sets no errno, so EIO stands in for
    // the cause.
    if (written != static_cast<ssize_t>(text.size())) return fail("cannot write the key file", written < 0 ? errno : EIO);
    // The content has to be on disk before the final name points to it; otherwise a crash could
    // leave a key file with missing content.
    if (::fsync(fd) != 0) return fail("cannot sync the key file", errno);
    crypto::wipe(text.data(), text.size());
    ::close(fd);
    // link() refuses an existing target: a key file is never replaced.
    if (::link(tmp.c_str(), keyFile.c_str()) != 0) {
        int err = errno;
        // A file system without hard links (the browser build's): rename, once no key file is
        // there. We hold the directory lock, so no other game makes one in between.
        if (err == EMLINK || err == ENOSYS || err == EOPNOTSUPP) {
            struct stat existing {};
            // lstat also sees a symbolic link whose target is missing. The check is needed because
            // rename, unlike link, would silently replace what is there.
            if (::lstat(keyFile.c_str(), &existing) == 0) {
                err = EEXIST;
            } else if (::rename(tmp.c_str(), keyFile.c_str()) == 0) {
                err = 0;
            } else {
                err = errno;
            }
        }
        if (err != 0) {
            ::unlink(tmp.c_str());
            return engine::systemError("cannot create the key file", keyFile, err);
        }
    }
    ::unlink(tmp.c_str());
    // Syncing the directory makes the new name itself last through a crash. A bare file name has
    // an empty parent path, hence ".". Failure here is ignored: the key file is already complete.
    std::filesystem::path dir = keyFile.parent_path();
    if (dir.empty()) dir = ".";
    if (const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dirFd >= 0) {
        (void)::fsync(dirFd);
        ::close(dirFd);
    }
    return {};
}

engine::Result<ResolvedStoreKey> resolveStoreKey(const std::optional<StoreKey>& callerKey,
                                         const std::filesystem::path& keyFile) {
    if (callerKey) return ResolvedStoreKey{*callerKey, StoreKeySource::Caller};
    // A variable that is set but empty counts as unset, and the search goes on to the key file.
    if (const char* env = std::getenv(StoreKey::kEnvironmentVariable); env && *env) {
        engine::Result<StoreKey> key = StoreKey::fromHex(env);
        if (!key) {
            return engine::Error{std::string("the environment variable ") + StoreKey::kEnvironmentVariable +
                         " does not hold a key: " + key.error().message + ". Fix it or unset it"};
        }
        return ResolvedStoreKey{*key, StoreKeySource::Environment};
    }
    struct stat info {};
    // lstat asks whether the name exists at all. A link with a missing target therefore goes to
    // readKeyFile and fails there, instead of being taken for a first start that needs a new key.
    if (::lstat(keyFile.c_str(), &info) == 0) {
        engine::Result<StoreKey> key = readKeyFile(keyFile);
        if (!key) return key.error();
        return ResolvedStoreKey{*key, StoreKeySource::KeyFile};
    }
    // ENOENT alone means that there is no key yet. After another error a key file may well exist,
    // so making a new key would be wrong.
    if (errno != ENOENT) return engine::systemError("cannot read the key file", keyFile, errno);
    engine::Result<StoreKey> key = StoreKey::generate();
    if (!key) return key.error();
    if (engine::Result<void> created = createKeyFile(keyFile, *key); !created) {
        const int err = created.error().code;
        // These codes say that the place cannot be written. Others, such as EEXIST or EIO, are
        // returned to the caller, since going on with an unsaved key could then hide an existing
        // key or a failing disk.
        const bool unwritable = err == EROFS || err == EACCES || err == EPERM || err == ENOSPC || err == EDQUOT;
        if (!unwritable) return created.error();
        // A data directory that cannot be written (read-only, full): nothing protected can have
        // been stored with a key that was never saved, so the game goes on with this one. What it
        // protects lasts for this run; a later start in a writable directory makes the lasting key.
        engine::logWarning("Could not save a new key for the protected preferences (" + created.error().message +
                           "); the protected preferences are kept for this run only.");
        return ResolvedStoreKey{*key, StoreKeySource::Generated};
    }
    engine::logInfo("Made a new key for the protected preferences in " + keyFile.string() + ".");
    return ResolvedStoreKey{*key, StoreKeySource::Generated};
}

}  // namespace services
