#include "platform/services/SnapshotWriter.h"

#include "platform/engine/Log.h"
#include "platform/services/AtomicFile.h"

namespace services {

SnapshotWriter::SnapshotWriter(std::filesystem::path file) : file_(std::move(file)), thread_([this] { run(); }) {}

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

        engine::Result<void> status = writeFileAtomically(file_, bytes);
        // One report per run of failures (a full disk would otherwise log every frame).
        if (!status && !failing) engine::logError("Could not save the preferences: " + status.error().message);
        if (status && failing) engine::logInfo("The preferences are saved again to " + file_.string() + ".");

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
