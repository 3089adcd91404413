#pragma once
// The writer thread: writes snapshots of a store to its file, atomically, off the main thread.
//
// `submit` hands a snapshot over and returns at once (no disk access, no waiting for a write in
// progress). The thread always writes the newest snapshot: one that is replaced before its turn
// is skipped. `flush` blocks until everything handed over is on disk. The destructor flushes.

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/engine/Result.h"

namespace services {

class SnapshotWriter {
public:
    /// `what` names the content in the log ("the preferences", "the notifications").
    explicit SnapshotWriter(std::filesystem::path file, std::string what = "the preferences");
    ~SnapshotWriter();
    SnapshotWriter(const SnapshotWriter&) = delete;
    SnapshotWriter& operator=(const SnapshotWriter&) = delete;

    /// Queues `bytes` as the file's next content, replacing a queued snapshot not yet started.
    void submit(std::string bytes);
    /// Waits until the newest submitted snapshot is on disk (or its write failed). A snapshot whose
    /// write failed is tried once more here. Returns the outcome of that last write.
    engine::Result<void> flush();

    /// Snapshots written to disk so far (skipped ones not counted).
    std::uint64_t writtenCount() const;
    const std::filesystem::path& file() const { return file_; }

private:
    void run();

    const std::filesystem::path file_;
    const std::string what_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;      ///< writer: a snapshot is queued, or stop
    std::condition_variable progress_;  ///< flush: a write finished
    std::optional<std::string> queued_;
    std::optional<std::string> failed_;  ///< the newest snapshot, kept while its write failed
    std::uint64_t submitted_ = 0;        ///< sequence number of the newest submitted snapshot
    std::uint64_t settled_ = 0;          ///< sequence number of the newest written (or failed) snapshot
    std::uint64_t written_ = 0;
    engine::Result<void> lastStatus_;
    bool stopping_ = false;
    std::thread thread_;  ///< last: starts after every other member exists
};

}  // namespace services
