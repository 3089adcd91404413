#pragma once
// The keys the game keeps in its stores, for `drivesim prefs`: each setting goes to the store the
// game reads it from, with the type it reads (docs/prefs.md). A Part that stores a key adds it here.

#include <vector>

#include "platform/services/PrefsCommand.h"

std::vector<services::GameKey> gameStoredKeys();
