/*
 * Builds an error from an errno value, joining the caller's words, the path and the system's
 * reason into one line.
 */
#include "platform/services/Result.h"

#include <system_error>

namespace services {

Error systemError(std::string_view what, const std::filesystem::path& path, int errnoValue) {
    std::string message(what);
    message += ' ';
    message += path.string();
    message += ": ";
    message += std::error_code(errnoValue, std::generic_category()).message();
    return Error{std::move(message), errnoValue};
}

}  // namespace services
