#pragma once
// The device's local notifications: the game schedules a notification some minutes ahead, clears
// every pending one and lists them; the device shows each one when it falls due. Nothing goes over
// the network. Due times are absolute wall-clock times (whole seconds, UTC), so a notification
// keeps its time across restarts of the game.
//
//   service.clearAll();
//   service.schedule({.id = 1, .title = "Your reward is ready"}, 10080);  // one week from now
//   for (const PendingNotification& p : service.pending()) ...           // soonest first
//   for (const PendingNotification& p : service.takeDue()) show(p);       // the front end, each frame
//
// Implementations: `DesktopLocalNotifications` (kept in the data directory,
// DesktopLocalNotifications.h) and `RecordingLocalNotifications` (in memory, every call
// recorded, for tests). Main thread only.

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace services {

/// Wall-clock time in whole seconds since the Unix epoch (UTC).
using WallTime = std::chrono::sys_seconds;
/// Where a service reads the time; tests and the headless runner give their own.
using WallClock = std::function<std::chrono::system_clock::time_point()>;

/// The system clock, in whole seconds.
WallTime wallNow(const WallClock& clock = {});

/// `time` as an ISO 8601 local date and time, "2027-01-02T10:00:00" (the process's time zone).
std::string formatLocalDateTime(WallTime time);

/// What the device shows: the texts, and how it is announced.
struct LocalNotification {
    int id = 0;
    std::string title;
    std::string message;
    std::string soundName;  ///< empty: the device's default, or none
    bool vibrate = false;
    std::string smallIconName;
    std::string largeIconName;
};

struct PendingNotification {
    LocalNotification notification;
    WallTime due;
};

class LocalNotificationService {
public:
    virtual ~LocalNotificationService() = default;

    /// Schedules `notification` to fall due `delayInMinutes` from now. One with the same id that
    /// is still pending is replaced, as a device does. A negative delay counts as none.
    virtual void schedule(const LocalNotification& notification, int delayInMinutes) = 0;
    /// Removes every pending notification of the game.
    virtual void clearAll() = 0;
    /// The pending notifications, soonest due first.
    virtual std::vector<PendingNotification> pending() const = 0;
    /// Removes the notifications due by now from the pending ones and returns them, soonest
    /// first: the device shows them and they are pending no more.
    virtual std::vector<PendingNotification> takeDue() = 0;
};

/// The pending notifications and the rules both implementations share: replacement by id, order
/// by due time, and the cap.
class NotificationSchedule {
public:
    /// More pending notifications than a device keeps for one application; one more is refused.
    static constexpr std::size_t kMaxPending = 64;
    /// Longest title or message kept (bytes; a longer one is cut at a character boundary), and
    /// longest sound or icon name.
    static constexpr std::size_t kMaxTextBytes = 1024;
    static constexpr std::size_t kMaxNameBytes = 256;

    /// The notification as it is kept: texts made valid UTF-8 and cut to their limits.
    static LocalNotification sanitised(LocalNotification notification);
    /// Adds `notification` due at `due`, replacing a pending one with its id. False (nothing
    /// changes) when kMaxPending others are pending already.
    bool add(LocalNotification notification, WallTime due);
    /// `now` plus `delayInMinutes` (a negative delay counts as none).
    static WallTime dueAfter(WallTime now, int delayInMinutes);

    void clear() { entries_.clear(); }
    bool empty() const { return entries_.empty(); }
    const std::vector<PendingNotification>& entries() const { return entries_; }
    std::vector<PendingNotification> takeDue(WallTime now);
    /// Replaces everything (a file just read); sorts by due time.
    void assign(std::vector<PendingNotification> entries);

private:
    std::vector<PendingNotification> entries_;  ///< soonest first; equal times in scheduling order
};

/// Keeps everything in memory and records every call, for tests. Its clock is `now`, which the
/// test moves.
class RecordingLocalNotifications final : public LocalNotificationService {
public:
    struct Call {
        enum class Kind { Schedule, ClearAll } kind;
        LocalNotification notification;  ///< Schedule: as given
        int delayInMinutes = 0;
    };

    void schedule(const LocalNotification& notification, int delayInMinutes) override;
    void clearAll() override;
    std::vector<PendingNotification> pending() const override { return schedule_.entries(); }
    std::vector<PendingNotification> takeDue() override { return schedule_.takeDue(now); }

    WallTime now{std::chrono::seconds(1'800'000'000)};
    std::vector<Call> calls;

private:
    NotificationSchedule schedule_;
};

}  // namespace services
