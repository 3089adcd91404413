#include "platform/services/SnapshotWriter.h"

#include "platform/engine/Log.h"
#include "platform/services/AtomicFile.h"

namespace services {

SnapshotWriter::SnapshotWriter(std::filesystem::path file, std::string what)
    : file_(std::move(file)), what_(std::move(what)), thread_([this] { run(); }) {}

SnapshotWriter::~SnapshotWriter() {
    (void)flush();
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void SnapshotWriter::submit(std::string bytes) {
    std::optional<std::string> replaced;
    {
        std::lock_guard lock(mutex_);
        replaced.swap(queued_);  // freed below, outside the lock
        queued_ = std::move(bytes);
        ++submitted_;
    }
    wake_.notify_one();
}

engine::Result<void> SnapshotWriter::flush() {
    std::unique_lock lock(mutex_);
    progress_.wait(lock, [&] { return settled_ == submitted_; });
    if (lastStatus_.has_value() || !failed_) return lastStatus_;
    // The newest snapshot could not be written: try once more, waiting for the outcome.
    queued_ = std::move(*failed_);
    failed_.reset();
    ++submitted_;
    wake_.notify_one();
    progress_.wait(lock, [&] { return settled_ == submitted_; });
    return lastStatus_;
}

std::uint64_t SnapshotWriter::writtenCount() const {
    std::lock_guard lock(mutex_);
    return written_;
}

void SnapshotWriter::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return queued_.has_value() || stopping_; });
        if (!queued_) return;  // stopping with nothing left
        std::string bytes = std::move(*queued_);
        queued_.reset();
        const std::uint64_t sequence = submitted_;
        const bool failing = !lastStatus_.has_value();
        lock.unlock();

        // A file over the size a store may be read at would lose everything at the next start:
        // keep the last copy that can be read instead.
        engine::Result<void> status =
            bytes.size() > kMaxStoreFileBytes
                ? engine::Result<void>(engine::makeError(what_ + " would take " + std::to_string(bytes.size() >> 20) +
                                                         " MiB, more than the " + std::to_string(kMaxStoreFileBytes >> 20) +
                                                         " MiB a store may hold; the last saved copy is kept"))
                : writeFileAtomically(file_, bytes);
        // One report per run of failures (a full disk would otherwise log every frame). The file
        // on disk is untouched by a failed write, and the game keeps the newer state in memory.
        if (!status && !failing) {
            engine::logError("Could not save " + what_ + ": " + status.error().message +
                             ". The game goes on with the changes in memory; what was saved before is unchanged.");
        }
        if (status && failing) engine::logInfo("Saved " + what_ + " again to " + file_.string() + ".");

        lock.lock();
        if (status) {
            ++written_;
            failed_.reset();
        } else if (sequence == submitted_) {
            failed_ = std::move(bytes);
        }
        lastStatus_ = std::move(status);
        settled_ = sequence;
        progress_.notify_all();
    }
}

}  // namespace services
