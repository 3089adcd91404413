/*
 * Decides whether a link may leave the game, then launches it. openUrl() checks scheme and
 * characters before the current opener sees the link; a new application has the recording opener,
 * so nothing is launched until another is set.
 */
#include "Application.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

#include "Log.h"

extern char** environ;

namespace engine {

Application::Application() : opener_(std::make_shared<RecordingUrlOpener>()) {}

// "Mailto:a" gives "mailto"; ":x", "a b:c" and "1a:b" give an empty string, the last because a
// scheme must start with a letter.
std::string Application::schemeOf(std::string_view url) {
    const auto colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0) return {};
    std::string scheme(url.substr(0, colon));
    for (char c : scheme) {
        const auto u = static_cast<unsigned char>(c);
        if (!std::isalnum(u) && c != '+' && c != '-' && c != '.') return {};
    }
    if (!std::isalpha(static_cast<unsigned char>(scheme[0]))) return {};
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    return scheme;
}

bool Application::openUrl(std::string_view url) {
    const std::string scheme = schemeOf(url);
    // The comparison is exact and the scheme is already lower-cased, so an entry in schemes_
    // written with capitals would never match.
    const bool allowed = !scheme.empty() && std::find(schemes_.begin(), schemes_.end(), scheme) != schemes_.end();
    const bool clean = std::none_of(url.begin(), url.end(), [](char c) {
        return std::iscntrl(static_cast<unsigned char>(c)) != 0;
    });
    if (!allowed || !clean) {
        logWarning("Refused to open a link with a scheme that is not allowed: " + std::string(url.substr(0, 200)));
        return false;
    }
    return opener_ && opener_->open(std::string(url));
}

bool DesktopUrlOpener::open(const std::string& url) {
    // The link passed the scheme check, so it starts with a letter and is never read as an option.
    std::string program = "xdg-open";
    char* argv[] = {program.data(), const_cast<char*>(url.c_str()), nullptr};
    pid_t pid = 0;
    // posix_spawnp returns an error number directly, with 0 for success, and looks the program up
    // on PATH.
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) {
        logWarning("Could not start xdg-open to open a link");
        return false;
    }
    // waitpid blocks until the child exits, so it runs on its own thread; without it the finished
    // child would remain as a zombie. The pid is captured by value because this call returns
    // first, and its true means only that the program started.
    std::thread([pid] {
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
    return true;
}

}  // namespace engine
