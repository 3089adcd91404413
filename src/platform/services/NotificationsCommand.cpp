/*
 * Lists or clears the pending notifications from the command line, either as a subcommand of a
 * larger parser or through runNotificationsCommand() with a parser of its own. The constructor
 * registers the options, parsing fills the members, and run() then checks the words, finds the
 * directory, locks it, opens the notifications and acts. Answers go to `out`, complaints to `err`,
 * and the returned number is the exit status.
 */
#include "platform/services/NotificationsCommand.h"

#include <algorithm>
#include <memory>
#include <system_error>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "platform/services/CommandUsage.h"
#include "platform/services/DataDirectory.h"
#include "platform/services/DesktopLocalNotifications.h"
#include "platform/services/DirectoryLock.h"

namespace services {

namespace {
// These numbers are promised in the usage text below, so the two must change together.
constexpr int kOk = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;
}  // namespace

const char* notificationsCommandUsage() {
    return "usage: drivesim notifications [--data-dir DIR] list | clear\n"
           "\n"
           "Shows and removes the game's pending local notifications (not while the game runs).\n"
           "\n"
           "commands:\n"
           "  list                 one line per pending notification, soonest first:\n"
           "                       its id, its title (quoted) and when it is due, as a local\n"
           "                       date and time (ISO 8601, 2027-01-02T10:00:00)\n"
           "  clear                remove every pending notification\n"
           "\n"
           "options:\n"
           "  --data-dir DIR       the data directory (default: $XDG_DATA_HOME/drivesim)\n"
           "  -h, --help           this text\n"
           "\n"
           "Exit status: 0 done, 1 failed (directory in use, file unusable), 2 bad arguments.\n";
}

NotificationsCommand::NotificationsCommand(CLI::App& parent) {
    // The parent parser owns the subcommand and `app_` only points to it, so the parent must
    // outlive its use here.
    app_ = parent.add_subcommand("notifications", "List or clear the pending notifications (drivesim notifications --help)");
    app_->formatter(std::make_shared<UsageText>(notificationsCommandUsage()));
    // The parser writes straight into the member, so this object must stay in place until parsing
    // is over. A repeated option takes the last value, and an empty one is refused, which leaves
    // an empty member to mean "not given".
    app_->add_option("--data-dir", dataDirectory_)
        ->type_name("DIR")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast)
        ->check(CLI::Validator([](std::string& dir) { return dir.empty() ? "needs a directory" : std::string(); }, ""));
    // Takes the words unchecked; run() judges them and words the complaints itself.
    app_->add_option("words", words_);
}

bool NotificationsCommand::chosen() const { return app_->parsed(); }

// For errors the parser found: they get the same line format and status as those run() finds.
int NotificationsCommand::refuse(const CLI::Error& error, std::ostream& err) const {
    err << usageErrorLine("notifications", "drivesim notifications", error.what());
    return kUsage;
}

int NotificationsCommand::run(std::ostream& out, std::ostream& err) const {
    const auto usage = [&err](const std::string& message) {
        err << usageErrorLine("notifications", "drivesim notifications", message);
        return kUsage;
    };
    // The words are checked before the disk is touched, so a mistyped command creates and locks
    // nothing.
    if (words_.empty()) return usage("no command given");
    const std::string& verb = words_.front();
    if (verb != "list" && verb != "clear") return usage("unknown command \"" + verb + "\"");
    // The verb itself is not counted: "list a b" is reported as 2 arguments.
    if (words_.size() != 1) return usage(verb + " takes no arguments, got " + std::to_string(words_.size() - 1));

    std::filesystem::path directory = dataDirectory_;
    if (directory.empty()) {
        engine::Result<std::filesystem::path> byDefault = defaultDataDirectory();
        if (!byDefault) {
            err << "notifications: " << byDefault.error().message << '\n';
            return kFailed;
        }
        directory = std::move(*byDefault);
    }
    // A directory that does not exist holds nothing pending; it is not made just to say so.
    std::error_code ec;
    // Leaves early only when the directory is known to be absent. If the check itself fails, `ec`
    // is set and the steps below go on to report the trouble. Clearing an absent directory counts
    // as done too.
    if (!std::filesystem::exists(directory, ec) && !ec) return kOk;

    ScopedLogEcho showLog(err);
    // Taken before the notifications are opened. Being declared first, it is also destroyed after
    // the service, so it spans the reading, the change and the flush.
    engine::Result<DirectoryLock> lock = DirectoryLock::acquire(directory);
    if (!lock) {
        err << "notifications: " << lock.error().message << '\n';
        return kFailed;
    }
    engine::Result<std::unique_ptr<DesktopLocalNotifications>> opened = DesktopLocalNotifications::open(directory);
    if (!opened) {
        err << "notifications: " << opened.error().message << '\n';
        return kFailed;
    }
    // A shorthand through the result and its pointer; `opened` remains the owner.
    DesktopLocalNotifications& service = **opened;
    if (verb == "list") {
        for (const PendingNotification& p : service.pending()) {
            // Writing the title as JSON quotes it and escapes quotes and line breaks, so each
            // notification stays on one line. The replace handler puts a substitute for invalid
            // UTF-8 where the default would throw.
            out << p.notification.id << ' ' << nlohmann::json(p.notification.title).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << ' ' << formatLocalDateTime(p.due)
                << '\n';
        }
    } else {
        service.clearAll();
    }
    // Runs after either verb. A clear counts as done only when this succeeds; otherwise the status
    // is 1.
    if (engine::Result<void> saved = service.flush(); !saved) {
        err << "notifications: the change was not saved: " << saved.error().message << '\n';
        return kFailed;
    }
    return kOk;
}

int runNotificationsCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    CLI::App root{"drivesim", "drivesim"};
    root.require_subcommand(0, 1);
    NotificationsCommand command(root);
    // The subcommand's name goes in front, so the arguments parse as they would on the full
    // command line.
    std::vector<std::string> words{"notifications"};
    words.insert(words.end(), args.begin(), args.end());
    std::reverse(words.begin(), words.end());  // CLI11 takes them last first
    try {
        root.parse(words);
    } catch (const CLI::ParseError& e) {
        // The parser reports a request for help as an exception with exit code 0; exit() then
        // prints the text to `out`.
        if (e.get_exit_code() == 0) return root.exit(e, out, err);  // --help
        // Other parse errors become status 2 here, in place of the parser library's own codes.
        return command.refuse(e, err);
    }
    return command.run(out, err);
}

}  // namespace services
