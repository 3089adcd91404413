#pragma once
// The stores of one data directory, as the engine owns them: the directory lock, the plain
// preferences, the protected store inside them and the writer thread.
//
//   auto stores = services::Stores::open({});         // at start; on error, report and quit
//   stores->protectedPrefs().setInt("language", 2);   // any time on the main thread
//   stores->handOver();                               // end of every frame: never waits for the disk
//   stores->flush();                                  // quit and application pause: waits
//
// Files in the data directory: prefs.json (the store), store.key (the protected store's key when
// it comes from no other setting), drivesim.lock, and files set aside (prefs.json.damaged-…,
// prefs.json.wrong-key-…).

#include <filesystem>
#include <memory>
#include <optional>

#include "platform/engine/Result.h"
#include "platform/services/DirectoryLock.h"
#include "platform/services/Prefs.h"
#include "platform/services/ProtectedPrefs.h"
#include "platform/services/SnapshotWriter.h"
#include "platform/services/StoreKey.h"

namespace services {

struct StoresSettings {
    std::filesystem::path dataDirectory;  ///< empty: `defaultDataDirectory()`
    std::optional<StoreKey> key;          ///< the game's configured key; see StoreKey.h for the order
};

class Stores {
public:
    static constexpr const char* kPrefsFileName = "prefs.json";
    static constexpr const char* kKeyFileName = "store.key";

    /// Creates the data directory (0700) if needed, takes its lock, removes temporaries of writes
    /// that were cut off, opens the store (setting a damaged file aside) and its protected part,
    /// and starts the writer. Fails with a message to show the player when the directory is in
    /// use or unusable, the key setting is invalid, or a file cannot be read or set aside.
    static engine::Result<std::unique_ptr<Stores>> open(const StoresSettings& settings);

    /// Hands over what is left, waits for it to reach the disk and releases the lock.
    ~Stores();
    Stores(const Stores&) = delete;
    Stores& operator=(const Stores&) = delete;

    Prefs& prefs() { return *prefs_; }
    ProtectedPrefs& protectedPrefs() { return *protected_; }
    const std::filesystem::path& dataDirectory() const { return lock_.directory(); }
    StoreKeySource keySource() const { return keySource_; }

    /// End of frame: when anything changed, passes a snapshot to the writer thread and returns
    /// without waiting for the disk. Nothing to do costs one branch.
    void handOver();
    /// Quit and application pause: hands over and waits until everything is on disk. Returns the
    /// outcome of the last write.
    engine::Result<void> flush();

    /// Snapshots the writer has put on disk so far.
    std::uint64_t writtenCount() const { return writer_->writtenCount(); }

private:
    Stores(DirectoryLock lock, std::unique_ptr<Prefs> prefs, std::unique_ptr<ProtectedPrefs> protectedPrefs,
           StoreKeySource keySource);

    // Destroyed in reverse order: the writer finishes before the stores go, the lock goes last.
    DirectoryLock lock_;
    std::unique_ptr<Prefs> prefs_;
    std::unique_ptr<ProtectedPrefs> protected_;
    std::unique_ptr<SnapshotWriter> writer_;
    StoreKeySource keySource_;
};

}  // namespace services
