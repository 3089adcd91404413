/*
 * Formats errors for people: streams print the bare message, systemError appends the path and the
 * system's text, and resultMisused reports a programming mistake and ends the process.
 */
#include "platform/engine/Result.h"

#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <system_error>

namespace engine {

std::ostream& operator<<(std::ostream& out, const Error& error) { return out << error.message; }

Error systemError(std::string_view what, const std::filesystem::path& path, int errnoValue) {
    std::string message(what);
    message += ' ';
    message += path.string();
    message += ": ";
    message += std::error_code(errnoValue, std::generic_category()).message();
    return Error{std::move(message), errnoValue};
}

namespace detail {

// `error` may be null when there is no stored error to show. The function does not return.
void resultMisused(const char* what, const Error* error) {
    if (error)
        std::fprintf(stderr, "drivesim: %s (the error: %s)\n", what, error->message.c_str());
    else
        std::fprintf(stderr, "drivesim: %s\n", what);
    std::fflush(stderr);
    std::abort();
}

}  // namespace detail
}  // namespace engine
