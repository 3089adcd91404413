#pragma once
// `drivesim prefs …`: lists, reads and changes the stored preferences for players and support,
// through the same classes, directory lock and damage handling as the game.

#include <ostream>
#include <string>
#include <vector>

#include "platform/services/KeyValueStore.h"

namespace services {

/// A key the game keeps: the store it keeps it in and the type it reads. The game registers its
/// keys with the command (the platform knows no game key); without --plain or --protected, get,
/// set and delete act on that store, and set stores that type.
struct GameKey {
    std::string name;
    bool protectedStore = true;
    ValueType type = ValueType::Text;
};

/// `args` are the words after `prefs`. Results go to `out`; usage, errors and the log's warnings
/// and errors (a damaged store, a wrong key) go to `err`. Returns 0 on success, 1 when the
/// operation failed (missing key, store unusable, data directory in use), 2 for bad arguments.
int runPrefsCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                    const std::vector<GameKey>& gameKeys = {});

/// The usage text, one screen.
const char* prefsCommandUsage();

}  // namespace services
