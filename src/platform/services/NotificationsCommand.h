#pragma once
// `drivesim notifications list|clear [--data-dir DIR]`: shows and removes the game's pending local
// notifications, through the same file, directory lock and damage handling as the game. A CLI11
// subcommand of the executable's command line, like `prefs`.

#include <ostream>
#include <string>
#include <vector>

namespace CLI {
class App;
class Error;
}  // namespace CLI

namespace services {

class NotificationsCommand {
public:
    /// Adds `notifications` to `parent` (which takes at most one subcommand).
    explicit NotificationsCommand(CLI::App& parent);
    NotificationsCommand(const NotificationsCommand&) = delete;
    NotificationsCommand& operator=(const NotificationsCommand&) = delete;

    bool chosen() const;
    /// `list` prints one line per pending notification, soonest first: its id, its title (a JSON
    /// string, so any text stays on its line) and its due time as an ISO 8601 local date and time.
    /// `clear` removes them all. 0 done, 1 failed (directory in use, file unusable), 2 bad arguments.
    int run(std::ostream& out, std::ostream& err) const;
    /// A parse error of the command's arguments as one line on `err`; returns 2.
    int refuse(const CLI::Error& error, std::ostream& err) const;

private:
    CLI::App* app_ = nullptr;
    std::string dataDirectory_;
    std::vector<std::string> words_;
};

/// `args` are the words after `notifications`: parses them as the executable does and runs the
/// command. Returns as `NotificationsCommand::run`; `--help` prints the usage and returns 0.
int runNotificationsCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

const char* notificationsCommandUsage();

}  // namespace services
