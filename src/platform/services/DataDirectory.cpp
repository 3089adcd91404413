/*
 * Chooses the default folder for stored data from the environment or the password database, and
 * creates a folder along with its missing parents. The two steps are separate: choosing a path
 * touches nothing on disk.
 */
#include "platform/services/DataDirectory.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace services {

engine::Result<std::filesystem::path> defaultDataDirectory() {
    // An unset, empty or relative value is passed over and the home directory is used instead.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') {
        return std::filesystem::path(xdg) / "drivesim";
    }
    std::filesystem::path home;
    if (const char* env = std::getenv("HOME"); env && *env) {
        home = env;
    } else if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && *pw->pw_dir) {
        home = pw->pw_dir;
    } else {
        return engine::Error{"no data directory: neither XDG_DATA_HOME nor HOME is set; set one, or name the directory"};
    }
    return home / ".local" / "share" / "drivesim";
}

engine::Result<void> ensureDataDirectory(const std::filesystem::path& directory) {
    std::vector<std::filesystem::path> missing;
    std::filesystem::path at = directory.lexically_normal();
    if (at.filename().empty()) at = at.parent_path();  // "dir/" → "dir"
    // Walks upwards to the nearest existing directory, noting what is missing: if only /a exists,
    // /a/b/c records /a/b/c and then /a/b.
    for (;;) {
        struct stat info {};
        if (::stat(at.c_str(), &info) == 0) {
            if (!S_ISDIR(info.st_mode)) {
                return engine::Error{at.string() + " is not a directory; the data directory " + directory.string() +
                                 " cannot be made there. Move it away or choose another data directory",
                             ENOTDIR};
            }
            break;
        }
        if (errno != ENOENT) return engine::systemError("cannot use the data directory", at, errno);
        missing.push_back(at);
        const std::filesystem::path parent = at.parent_path();
        // Stops at the root, which is its own parent, or at the first part of a relative path,
        // whose parent is empty.
        if (parent.empty() || parent == at) break;
        at = parent;
    }
    // Goes through the list backwards because a parent must exist before its child. EEXIST is
    // accepted, since another process may have made the folder after the check above.
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (::mkdir(it->c_str(), 0700) != 0 && errno != EEXIST) {
            return engine::systemError("cannot create the data directory", *it, errno);
        }
    }
    return {};
}

}  // namespace services
