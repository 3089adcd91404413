/*
 * Keeps pending notifications in one vector sorted by due time, and supplies the clock and date
 * helpers around it. add() cleans the texts and inserts in place, assign() sorts a whole list, and
 * takeDue() relies on that order to cut the due ones off the front. The recording service logs its
 * schedule and clear calls, then passes them to the same schedule.
 */
#include "platform/services/LocalNotificationService.h"

#include <algorithm>
#include <ctime>

#include "platform/engine/Utf8.h"

namespace services {

namespace {

/// Cuts `text` to at most `limit` bytes, never inside a UTF-8 sequence (the text is valid UTF-8).
void cutAt(std::string& text, std::size_t limit) {
    if (text.size() <= limit) return;
    // `text[end]` is the first byte to go. If it continues a character, the cut moves back to that
    // character's start: "abc" plus a two-byte letter, cut at 4, becomes "abc".
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    text.resize(end);
}

void keepText(std::string& text, std::size_t limit) {
    // Comes first, since cutAt() finds character starts only in valid UTF-8.
    engine::replaceInvalidUtf8(text);
    cutAt(text, limit);
}

// Looks at the time alone, so equal times count as ties and the callers decide their order.
bool soonerThan(const PendingNotification& a, const PendingNotification& b) { return a.due < b.due; }

}  // namespace

WallTime wallNow(const WallClock& clock) {
    // An empty clock means the system clock. Rounding down keeps a notification from falling due a
    // fraction of a second early.
    return std::chrono::floor<std::chrono::seconds>(clock ? clock() : std::chrono::system_clock::now());
}

std::string formatLocalDateTime(WallTime time) {
    const std::time_t t = static_cast<std::time_t>(time.time_since_epoch().count());
    std::tm local{};
    if (::localtime_r(&t, &local) == nullptr) return "?";
    char text[64];
    if (std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local) == 0) return "?";
    return text;
}

LocalNotification NotificationSchedule::sanitised(LocalNotification n) {
    keepText(n.title, kMaxTextBytes);
    keepText(n.message, kMaxTextBytes);
    keepText(n.soundName, kMaxNameBytes);
    keepText(n.smallIconName, kMaxNameBytes);
    keepText(n.largeIconName, kMaxNameBytes);
    return n;
}

WallTime NotificationSchedule::dueAfter(WallTime now, int delayInMinutes) {
    // Even the largest int of minutes (about 4000 years) fits the seconds of a WallTime.
    return now + std::chrono::minutes(std::max(delayInMinutes, 0));
}

bool NotificationSchedule::add(LocalNotification notification, WallTime due) {
    // Removed before the cap is tested, so a replacement fits a full schedule: 64 pending become
    // 63, then 64 again.
    std::erase_if(entries_, [&](const PendingNotification& p) { return p.notification.id == notification.id; });
    if (entries_.size() >= kMaxPending) return false;
    PendingNotification entry{sanitised(std::move(notification)), due};
    // upper_bound places the entry after those with the same time: due 10 goes into 5, 10, 20
    // behind the existing 10.
    entries_.insert(std::upper_bound(entries_.begin(), entries_.end(), entry, soonerThan), std::move(entry));
    return true;
}

std::vector<PendingNotification> NotificationSchedule::takeDue(WallTime now) {
    // The list is sorted, so everything before the first later entry is due. A time equal to `now`
    // counts as due.
    const auto firstLater =
        std::find_if(entries_.begin(), entries_.end(), [now](const PendingNotification& p) { return p.due > now; });
    std::vector<PendingNotification> due(std::make_move_iterator(entries_.begin()), std::make_move_iterator(firstLater));
    entries_.erase(entries_.begin(), firstLater);
    return due;
}

void NotificationSchedule::assign(std::vector<PendingNotification> entries) {
    entries_ = std::move(entries);
    // Stable, so entries with equal times keep the order they were given in.
    std::stable_sort(entries_.begin(), entries_.end(), soonerThan);
}

void RecordingLocalNotifications::schedule(const LocalNotification& notification, int delayInMinutes) {
    // Recorded as given, before add() trims the texts, and even when add() refuses it at the cap.
    calls.push_back({Call::Kind::Schedule, notification, delayInMinutes});
    schedule_.add(notification, NotificationSchedule::dueAfter(now, delayInMinutes));
}

void RecordingLocalNotifications::clearAll() {
    calls.push_back({Call::Kind::ClearAll, {}, 0});
    schedule_.clear();
}

}  // namespace services
