/*
 * Reads files under a size cap and parses JSON under a nesting cap, handing failures back as
 * Result errors. One descriptor-based reader serves both whole-file and head reads and gives bare
 * reasons; readContentFile wraps those with the path and kind. readJsonFile then passes the text
 * to parseJsonText, which measures the nesting before the parser runs.
 */
#include "JsonFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace engine {

namespace {

// With headOnly, maxBytes is where reading stops; without it, going past maxBytes is an error.
Result<std::string> readBounded(const std::filesystem::path& file, std::size_t maxBytes, bool headOnly) {
    const auto fail = [](int code, std::string reason) -> Result<std::string> { return Error{std::move(reason), code}; };
    const auto systemFail = [&](int code) { return fail(code, std::error_code(code, std::generic_category()).message()); };
    int fd = -1;
    do {
        // O_NONBLOCK lets the open of a FIFO return at once, so the file type check below is
        // reached. O_NOCTTY keeps a terminal from becoming the controlling one.
        fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return systemFail(errno);
    // Closes the descriptor on every return path below.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat info {};
    if (::fstat(fd, &info) != 0) return systemFail(errno);
    if (!S_ISREG(info.st_mode)) return fail(EINVAL, S_ISDIR(info.st_mode) ? "it is a folder" : "it is not a regular file");
    const auto tooLarge = [&] {
        // Whole mebibytes are shown as such: 64 << 20 reads "64 MiB", while 1000 reads "1000
        // bytes".
        const bool mebibytes = maxBytes >= (std::size_t{1} << 20) && maxBytes % (std::size_t{1} << 20) == 0;
        return fail(EFBIG, "it is larger than " +
                               (mebibytes ? std::to_string(maxBytes >> 20) + " MiB" : std::to_string(maxBytes) + " bytes") +
                               ", the most that is read");
    };
    if (!headOnly && static_cast<std::uintmax_t>(info.st_size) > maxBytes) return tooLarge();
    std::string out;
    // The reported size only sets the reservation, bounded by the cap; the loop reads until the
    // end of the file or the cap.
    out.reserve(std::min(maxBytes, static_cast<std::size_t>(info.st_size)));
    char buffer[16384];
    for (;;) {
        // Asks for up to one byte past the cap, so that an excess shows. With a cap of 10, a
        // 10-byte file then asks for 1 more, gets 0 and ends, while an 11-byte one reaches 11 and
        // is caught below. The count is never 0 here, so n == 0 means end of file.
        const ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, maxBytes + 1 - out.size()));
        if (n < 0) {
            if (errno == EINTR) continue;
            return systemFail(errno);
        }
        if (n == 0) break;
        out.append(buffer, static_cast<std::size_t>(n));
        if (out.size() > maxBytes) {  // the file grew since fstat, or only its head is wanted
            if (!headOnly) return tooLarge();
            out.resize(maxBytes);
            break;
        }
    }
    return out;
}

}  // namespace

Result<std::string> readRegularFile(const std::filesystem::path& file, std::size_t maxBytes) {
    return readBounded(file, maxBytes, false);
}

Result<std::string> readRegularFileHead(const std::filesystem::path& file, std::size_t count) {
    return readBounded(file, count, true);
}

Result<std::string> readContentFile(const std::filesystem::path& file, std::string_view kind, std::size_t maxBytes) {
    auto bytes = readRegularFile(file, maxBytes);
    // Keeps the errno code next to the new message, so callers can still tell a missing file from
    // other failures.
    if (!bytes) return Error{file.string() + ": cannot read the " + std::string(kind) + " (" + bytes.error().message + ")", bytes.error().code};
    return bytes;
}

// Bracket kinds are not matched and surplus closers are ignored, since malformed text is left to
// the parser. The text [{"a":"]"}] gives 2. With limit 128 the count stops at 129, which is enough
// for the caller to see the excess.
int jsonNestingDepth(std::string_view text, int limit) {
    int depth = 0, deepest = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') ++i;  // the escaped character cannot end the string
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > deepest && (deepest = depth) > limit) return deepest;
        } else if (c == ']' || c == '}') {
            if (depth > 0) --depth;
        }
    }
    return deepest;
}

Result<nlohmann::json> parseJsonText(std::string_view text, std::string_view file) {
    if (jsonNestingDepth(text, kMaxJsonDepth) > kMaxJsonDepth) {
        return makeError(std::string(file) + ": nests deeper than " + std::to_string(kMaxJsonDepth) +
                         " levels of objects and lists");
    }
    // The false turns exceptions off, so a syntax error comes back as a discarded value, tested
    // next.
    auto doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded()) return makeError(std::string(file) + ": not valid JSON");
    return doc;
}

Result<nlohmann::json> readJsonFile(const std::filesystem::path& file, std::string_view kind) {
    auto text = readContentFile(file, kind);
    // The error already names the file and is passed on as it is.
    if (!text) return makeError(text.error());
    return parseJsonText(*text, file.string());
}

std::string fileStem(const std::filesystem::path& file) {
    const std::string name = file.filename().string();
    // Without a dot, find gives npos and the whole name is kept; a name that starts with a dot
    // gives an empty stem.
    return name.substr(0, name.find('.'));
}

}  // namespace engine
