#pragma once
// `drivesim prefs …`: lists, reads and changes the stored preferences for players and support,
// through the same classes, directory lock and damage handling as the game. The command is a
// CLI11 subcommand of the executable's command line.

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/services/KeyValueStore.h"

namespace CLI {
class App;
class Error;
}  // namespace CLI

namespace services {

/// A key the game keeps: the store it keeps it in and the type it reads. The game registers its
/// keys with the command (the platform knows no game key); without --plain or --protected, get,
/// set and delete act on that store, and set stores that type.
struct GameKey {
    std::string name;
    bool protectedStore = true;
    ValueType type = ValueType::Text;
};

/// The `prefs` subcommand: its options and words are parsed by the parent's command line, then
/// `run` carries the command out. Results go to `out`; usage, errors and the log's warnings and
/// errors (a damaged store, a wrong key) go to `err`.
class PrefsCommand {
public:
    /// Adds `prefs` to `parent`, which must take at most one subcommand (`require_subcommand(0, 1)`:
    /// a word after `prefs` is then never read as another command).
    explicit PrefsCommand(CLI::App& parent, std::vector<GameKey> gameKeys = {});
    PrefsCommand(const PrefsCommand&) = delete;
    PrefsCommand& operator=(const PrefsCommand&) = delete;

    /// Whether the command line names this command (also when its parsing failed inside it).
    bool chosen() const;
    /// Carries out the parsed command: 0 on success, 1 when the operation failed (missing key,
    /// store unusable, data directory in use), 2 for bad arguments.
    int run(std::ostream& out, std::ostream& err) const;
    /// A parse error of the command's arguments as one line on `err`; returns 2.
    int refuse(const CLI::Error& error, std::ostream& err) const;

    /// The command's options are all long ones (and -h), so that a value may start with a dash
    /// (`set Volume -inf`), and every word after `--` is an operand; CLI11 reads the first as a
    /// short option and ends a subcommand at `--`. Call this on the command line's words
    /// (without the program's name) before parsing: after a leading `prefs`, it drops the `--`
    /// and marks the words CLI11 would misread, which the command reads back as given.
    static void shieldOperands(std::vector<std::string>& words);

private:
    CLI::App* app_ = nullptr;
    std::vector<GameKey> gameKeys_;
    std::string dataDirectory_;
    std::string type_;
    bool plain_ = false;
    bool protected_ = false;
    std::vector<std::string> words_;  ///< the verb and its operands
};

/// `args` are the words after `prefs`: parses them as the executable does and runs the command.
/// Returns as `PrefsCommand::run`; `--help` prints the usage to `out` and returns 0.
int runPrefsCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                    const std::vector<GameKey>& gameKeys = {});

/// The usage text, one screen.
const char* prefsCommandUsage();

}  // namespace services
