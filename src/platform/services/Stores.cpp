/*
 * Opens the stores of a data directory as one unit and moves their changes to disk. open builds
 * the parts in the order they depend on each other, and a failure at one step returns its error
 * with no Stores made. Afterwards changes travel one way: handOver takes a snapshot of changed
 * preferences and the writer thread saves it.
 */
#include "platform/services/Stores.h"

#include "platform/engine/Log.h"
#include "platform/services/AtomicFile.h"
#include "platform/services/DataDirectory.h"

namespace services {

engine::Result<std::unique_ptr<Stores>> Stores::open(const StoresSettings& settings) {
    std::filesystem::path directory = settings.dataDirectory;
    if (directory.empty()) {
        engine::Result<std::filesystem::path> byDefault = defaultDataDirectory();
        if (!byDefault) return byDefault.error();
        directory = std::move(*byDefault);
    }
    if (engine::Result<void> made = ensureDataDirectory(directory); !made) return made.error();
    engine::Result<DirectoryLock> lock = DirectoryLock::acquire(directory);
    if (!lock) return lock.error();

    // The cleanup has to come after the lock: without it, a temporary found here could belong to a
    // running game that is still writing it.
    const std::filesystem::path file = directory / kPrefsFileName;
    if (int removed = removeStaleTemporaries(file); removed > 0) {
        engine::logInfo("Removed " + std::to_string(removed) + " unfinished preferences write(s) in " +
                        directory.string() + "; the last complete save is kept.");
    }
    if (int removed = removeStaleKeyTemporaries(directory / kKeyFileName); removed > 0) {
        engine::logInfo("Removed " + std::to_string(removed) + " unfinished key file(s) in " + directory.string() + ".");
    }
    engine::Result<ResolvedStoreKey> key = resolveStoreKey(settings.key, directory / kKeyFileName);
    if (!key) return key.error();
    engine::Result<std::unique_ptr<Prefs>> prefs = Prefs::open(file);
    if (!prefs) return prefs.error();
    engine::Result<std::unique_ptr<ProtectedPrefs>> protectedPrefs = ProtectedPrefs::attach(**prefs, key->key);
    if (!protectedPrefs) return protectedPrefs.error();
    // Moving the pointer leaves the Prefs object at its address, so the reference given to attach
    // still names the same object.
    return std::unique_ptr<Stores>(new Stores(std::move(*lock), std::move(*prefs), std::move(*protectedPrefs),
                                              key->source));
}

// The writer's path is read from the member prefs_, as the parameter has been moved from by then.
// This needs prefs_ to stay declared before writer_.
Stores::Stores(DirectoryLock lock, std::unique_ptr<Prefs> prefs, std::unique_ptr<ProtectedPrefs> protectedPrefs,
               StoreKeySource keySource)
    : lock_(std::move(lock)),
      prefs_(std::move(prefs)),
      protected_(std::move(protectedPrefs)),
      writer_(std::make_unique<SnapshotWriter>(prefs_->file())),
      keySource_(keySource) {}

Stores::~Stores() {
    handOver();
    writer_.reset();  // writes what was handed over, then stops
}

void Stores::handOver() {
    if (prefs_->isDirty()) writer_->submit(prefs_->takeSnapshot());
}

// Useful even when nothing has changed: the writer may still be busy with an earlier frame's
// snapshot, or hold one whose write failed and which its flush tries again.
engine::Result<void> Stores::flush() {
    handOver();
    return writer_->flush();
}

}  // namespace services
