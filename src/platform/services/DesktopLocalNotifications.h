#pragma once
// The desktop's local notifications: the pending ones kept in `notifications.json` in the data
// directory, written like the preference stores (a writer thread, atomic replacement), so that
// what a start scheduled is still pending at the next start. The front end shows each one when it
// falls due while the game runs (`takeDue`); one that falls due while no game runs stays pending
// until a game takes it (docs/notifications.md).
//
// File format (UTF-8 JSON, soonest first):
//   {"format":"drivesim-notifications","version":1,"pending":[{"id":1,"title":"…","message":"",
//    "due":1767225600,"sound":"","vibrate":false,"smallIcon":"ic_notification",
//    "largeIcon":"ic_notification_large"}]}
// "due" is seconds since the Unix epoch (UTC). A file that is not such a document is set aside as
// `notifications.json.damaged-YYYYmmdd-HHMMSS`, logged, and the game starts with nothing pending.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Result.h"
#include "platform/services/LocalNotificationService.h"
#include "platform/services/SnapshotWriter.h"

namespace services {

class DesktopLocalNotifications final : public LocalNotificationService {
public:
    static constexpr const char* kFileName = "notifications.json";
    static constexpr int kFormatVersion = 1;
    /// Largest file read: far above 64 notifications with texts at their limits.
    static constexpr std::size_t kMaxFileBytes = std::size_t{2} << 20;

    /// Reads `<directory>/notifications.json`; the caller holds the directory's lock (the game's
    /// stores, or the command's own). A missing file means nothing is pending; a damaged or
    /// oversized one is set aside (logged) and nothing is pending. Fails, leaving the file as it
    /// is, when it cannot be read (permissions, not a regular file) or set aside.
    static engine::Result<std::unique_ptr<DesktopLocalNotifications>> open(const std::filesystem::path& directory,
                                                                           WallClock clock = {});
    /// Kept in memory only (no file): what the game uses when the file cannot be read.
    explicit DesktopLocalNotifications(WallClock clock = {});
    /// Writes what is left.
    ~DesktopLocalNotifications() override;
    DesktopLocalNotifications(const DesktopLocalNotifications&) = delete;
    DesktopLocalNotifications& operator=(const DesktopLocalNotifications&) = delete;

    void schedule(const LocalNotification& notification, int delayInMinutes) override;
    void clearAll() override;
    std::vector<PendingNotification> pending() const override { return schedule_.entries(); }
    std::vector<PendingNotification> takeDue() override;

    /// End of frame: passes a snapshot to the writer thread when anything changed; never waits.
    void handOver();
    /// Application pause, quit, the command: hands over and waits for the disk.
    engine::Result<void> flush();

    /// Empty when kept in memory only.
    const std::filesystem::path& file() const { return file_; }
    /// The file's bytes for `pending`.
    static std::string serialise(const std::vector<PendingNotification>& pending);
    /// The pending notifications in `bytes`, or why they are not a notifications file.
    static engine::Result<std::vector<PendingNotification>> parse(std::string_view bytes);

private:
    std::filesystem::path file_;
    WallClock clock_;
    NotificationSchedule schedule_;
    bool dirty_ = false;
    WallTime nextDue_ = WallTime::max();  ///< of the soonest pending one: takeDue's quick test
    std::unique_ptr<SnapshotWriter> writer_;

    void changed();
};

}  // namespace services
