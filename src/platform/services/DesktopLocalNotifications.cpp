/*
 * Holds the pending notifications in an in-memory schedule and keeps a JSON copy of it on disk.
 * Opening loads that file, starts empty if there is none, and moves a damaged one aside before a
 * writer is attached. Scheduling, clearing and taking due entries only alter memory and set a
 * dirty flag; handOver then turns the whole schedule into text and submits it to the writer. The
 * time of the first entry is cached, so asking for due notifications costs almost nothing while
 * none is pending. Loading is all or nothing: one bad entry makes the whole file count as damaged.
 */
#include "platform/services/DesktopLocalNotifications.h"

#include <cerrno>
#include <cstdint>
#include <limits>
#include <set>

#include <nlohmann/json.hpp>

#include "platform/engine/JsonFile.h"
#include "platform/engine/Log.h"
#include "platform/services/AtomicFile.h"

namespace services {

namespace {

constexpr std::string_view kFormatName = "drivesim-notifications";
/// A notifications file is three levels deep; a deeper text is refused before a tree is built.
constexpr int kMaxDepth = 8;
/// Due times a file may hold: the epoch to the end of year 9999, so every one formats as a date.
constexpr std::int64_t kLatestDue = 253'402'300'799;

/// The text under `key` of `entry`, within `limit` bytes; false when missing, not a string or longer.
bool readText(const nlohmann::json& entry, const char* key, std::size_t limit, std::string& out) {
    const auto it = entry.find(key);
    if (it == entry.end() || !it->is_string()) return false;
    const auto& text = it->get_ref<const std::string&>();
    // The limit counts bytes, not characters, and is checked before the text is copied.
    if (text.size() > limit) return false;
    out = text;
    return true;
}

/// One entry of "pending", or an error saying what is wrong with it.
engine::Result<PendingNotification> parseEntry(const nlohmann::json& entry) {
    if (!entry.is_object()) return engine::makeError("not an object");
    PendingNotification p;
    const auto id = entry.find("id");
    if (id == entry.end() || !id->is_number_integer()) return engine::makeError("no whole-number \"id\"");
    // The parser stores non-negative numbers as unsigned, so each kind is compared in its own
    // type. Read as signed, 18446744073709551615 would turn into -1 and pass as a valid id.
    if (id->is_number_unsigned() ? id->get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<int>::max())
                                 : (id->get<std::int64_t>() < std::numeric_limits<int>::min() ||
                                    id->get<std::int64_t>() > std::numeric_limits<int>::max())) {
        return engine::makeError("\"id\" out of range");
    }
    p.notification.id = static_cast<int>(id->get<std::int64_t>());
    const auto due = entry.find("due");
    if (due == entry.end() || !due->is_number_integer()) return engine::makeError("no whole-number \"due\"");
    // The same split by number type as for the id: 0 and 253402300799 are accepted, -1 and
    // 253402300800 are not.
    if (due->is_number_unsigned() ? due->get<std::uint64_t>() > static_cast<std::uint64_t>(kLatestDue)
                                  : (due->get<std::int64_t>() < 0 || due->get<std::int64_t>() > kLatestDue)) {
        return engine::makeError("\"due\" is not a time from 1970 to 9999");
    }
    p.due = WallTime(std::chrono::seconds(due->get<std::int64_t>()));
    LocalNotification& n = p.notification;
    // All five texts must be present, though they may be empty; the first that fails ends the
    // check.
    if (!readText(entry, "title", NotificationSchedule::kMaxTextBytes, n.title) ||
        !readText(entry, "message", NotificationSchedule::kMaxTextBytes, n.message) ||
        !readText(entry, "sound", NotificationSchedule::kMaxNameBytes, n.soundName) ||
        !readText(entry, "smallIcon", NotificationSchedule::kMaxNameBytes, n.smallIconName) ||
        !readText(entry, "largeIcon", NotificationSchedule::kMaxNameBytes, n.largeIconName)) {
        return engine::makeError("a text (title, message, sound, smallIcon, largeIcon) is missing or too long");
    }
    const auto vibrate = entry.find("vibrate");
    if (vibrate == entry.end() || !vibrate->is_boolean()) return engine::makeError("no true or false \"vibrate\"");
    n.vibrate = vibrate->get<bool>();
    return p;
}

}  // namespace

engine::Result<std::unique_ptr<DesktopLocalNotifications>> DesktopLocalNotifications::open(
    const std::filesystem::path& directory, WallClock clock) {
    auto service = std::make_unique<DesktopLocalNotifications>(std::move(clock));
    const std::filesystem::path file = directory / kFileName;
    // Runs before the writer exists, so the temporaries found here cannot belong to this service's
    // own saves.
    if (int removed = removeStaleTemporaries(file); removed > 0) {
        engine::logInfo("Removed " + std::to_string(removed) + " unfinished notifications write(s) in " +
                        directory.string() + "; the last complete save is kept.");
    }
    engine::Result<std::string> bytes = readWholeFile(file, kMaxFileBytes);
    std::string damage;
    // Sorts the outcome into four cases: a good file is loaded, a damaged or oversized one sets
    // damage, a missing one leaves the schedule empty, and any other read error stops the opening
    // with the file left alone.
    if (bytes) {
        engine::Result<std::vector<PendingNotification>> pending = parse(*bytes);
        if (pending) {
            // Does not go through changed(), so loading a file does not by itself cause it to be
            // written again.
            service->schedule_.assign(std::move(*pending));
        } else {
            damage = pending.error().message;
        }
    } else if (bytes.error().code == EFBIG) {
        damage = "larger than " + std::to_string(kMaxFileBytes >> 20) + " MiB";  // a regular file: safe to move aside
    } else if (bytes.error().code != ENOENT) {
        return engine::Error{"cannot read the pending notifications: " + bytes.error().message + ". Move it away; it was left untouched.",
                             bytes.error().code};
    }
    if (!damage.empty()) {
        // The damaged file has to be out of the way before a writer is attached, or the next save
        // would replace it. If it cannot be moved, opening fails instead.
        engine::Result<std::filesystem::path> aside = setAside(file, "damaged");
        if (!aside) {
            return engine::Error{"the notifications file " + file.string() + " is damaged (" + damage +
                                     ") and could not be moved aside: " + aside.error().message,
                                 aside.error().code};
        }
        engine::logError("The notifications file " + file.string() + " is damaged (" + damage + "); it was moved to " +
                         aside->string() + " and no notification is pending.");
    }
    // Reached only on success. On the earlier error returns writer_ is still null, so the
    // destructor has nothing to hand over and writes no file.
    service->file_ = file;
    // WallTime::max() stands for "nothing pending"; takeDue tests for it.
    service->nextDue_ = service->schedule_.empty() ? WallTime::max() : service->schedule_.entries().front().due;
    service->writer_ = std::make_unique<SnapshotWriter>(file, "the notifications");
    return service;
}

DesktopLocalNotifications::DesktopLocalNotifications(WallClock clock) : clock_(std::move(clock)) {}

DesktopLocalNotifications::~DesktopLocalNotifications() {
    // Passes on changes made since the last hand-over. It must run before the writer is reset,
    // because handOver does nothing without one.
    handOver();
    writer_.reset();  // writes what was handed over, then stops
}

// Has to follow each change to the schedule, so that the change is saved and the cached time stays
// right. Taking the front entry's time relies on the schedule keeping its earliest entry first.
void DesktopLocalNotifications::changed() {
    dirty_ = true;
    nextDue_ = schedule_.empty() ? WallTime::max() : schedule_.entries().front().due;
}

void DesktopLocalNotifications::schedule(const LocalNotification& notification, int delayInMinutes) {
    const WallTime due = NotificationSchedule::dueAfter(wallNow(clock_), delayInMinutes);
    // A refused notification returns before changed(), so it causes no write.
    if (!schedule_.add(notification, due)) {
        engine::logError("Notification " + std::to_string(notification.id) + " was not scheduled: " +
                         std::to_string(NotificationSchedule::kMaxPending) + " notifications are pending already.");
        return;
    }
    changed();
    engine::logInfo("Notification " + std::to_string(notification.id) + " is due at " + formatLocalDateTime(due) + ".");
}

void DesktopLocalNotifications::clearAll() {
    // Clearing an empty schedule would otherwise mark it dirty and rewrite the file for nothing.
    if (schedule_.empty()) return;
    schedule_.clear();
    changed();
}

std::vector<PendingNotification> DesktopLocalNotifications::takeDue() {
    if (nextDue_ == WallTime::max()) return {};  // nothing pending: no clock read either
    std::vector<PendingNotification> due = schedule_.takeDue(wallNow(clock_));
    // Entries taken out must also leave the file, or they would be loaded as pending again at the
    // next start.
    if (!due.empty()) changed();
    return due;
}

// Several changes between two hand-overs are covered by one submission, since the whole schedule
// is serialised each time. The writer receives finished text and does not need to read schedule_.
void DesktopLocalNotifications::handOver() {
    if (!dirty_ || !writer_) return;
    dirty_ = false;
    writer_->submit(serialise(schedule_.entries()));
}

engine::Result<void> DesktopLocalNotifications::flush() {
    // Submits unsaved changes first, so that the writer's flush covers them too and its result
    // speaks for the latest state.
    handOver();
    if (!writer_) return {};
    return writer_->flush();
}

// The counterpart of parse: the keys, value types and version written here must match what parse
// and parseEntry look for, or the next start treats the file as damaged.
std::string DesktopLocalNotifications::serialise(const std::vector<PendingNotification>& pending) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const PendingNotification& p : pending) {
        const LocalNotification& n = p.notification;
        // Keys in the order of the format's description, so the file reads as documented.
        nlohmann::ordered_json entry;
        entry["id"] = n.id;
        entry["title"] = n.title;
        entry["message"] = n.message;
        // Written as a plain number, which parseEntry reads back as seconds since the epoch.
        entry["due"] = p.due.time_since_epoch().count();
        entry["sound"] = n.soundName;
        entry["vibrate"] = n.vibrate;
        entry["smallIcon"] = n.smallIconName;
        entry["largeIcon"] = n.largeIconName;
        list.push_back(std::move(entry));
    }
    nlohmann::ordered_json doc;
    doc["format"] = kFormatName;
    doc["version"] = kFormatVersion;
    doc["pending"] = list;
    // Texts are valid UTF-8 (the schedule repairs them); replace keeps a dump from ever throwing.
    return doc.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

engine::Result<std::vector<PendingNotification>> DesktopLocalNotifications::parse(std::string_view bytes) {
    // Size and nesting are checked on the raw text, before the parser spends memory on a tree.
    if (bytes.size() > kMaxFileBytes) return engine::makeError("larger than a notifications file");
    if (engine::jsonNestingDepth(bytes, kMaxDepth) > kMaxDepth) return engine::makeError("nested deeper than a notifications file");
    // With exceptions off, bad JSON gives a discarded value, tested next, instead of a throw.
    const nlohmann::json doc = nlohmann::json::parse(bytes, nullptr, /*allow_exceptions=*/false);
    if (doc.is_discarded()) return engine::makeError(bytes.empty() ? "the file is empty" : "not JSON, or cut off");
    if (!doc.is_object()) return engine::makeError("not a JSON object");
    const auto format = doc.find("format");
    if (format == doc.end() || !format->is_string() || format->get_ref<const std::string&>() != kFormatName) {
        return engine::makeError("\"format\" is not \"drivesim-notifications\"");
    }
    const auto version = doc.find("version");
    if (version == doc.end() || !version->is_number_integer()) return engine::makeError("no format version");
    // Only an exact match is accepted; older and newer versions are both refused, and the message
    // quotes the number found.
    if (version->is_number_unsigned() ? version->get<std::uint64_t>() != static_cast<std::uint64_t>(kFormatVersion)
                                      : version->get<std::int64_t>() != kFormatVersion) {
        return engine::makeError("format version " + version->dump() + ", this build reads version " +
                                 std::to_string(kFormatVersion));
    }
    const auto list = doc.find("pending");
    if (list == doc.end() || !list->is_array()) return engine::makeError("no \"pending\" list");
    // Checked before any entry is parsed, so that a file cannot bring in more than the schedule
    // may hold.
    if (list->size() > NotificationSchedule::kMaxPending) {
        return engine::makeError("more than " + std::to_string(NotificationSchedule::kMaxPending) + " notifications");
    }
    std::vector<PendingNotification> pending;
    std::set<int> ids;
    for (std::size_t i = 0; i < list->size(); ++i) {
        engine::Result<PendingNotification> entry = parseEntry((*list)[i]);
        // Messages count from 1, so the entry at index 0 is reported as "notification 1".
        if (!entry) return engine::makeError("notification " + std::to_string(i + 1) + ": " + entry.error().message);
        // insert() reports false for an id already seen, so a repeated id refuses the file instead
        // of one entry quietly winning over the other.
        if (!ids.insert(entry->notification.id).second) {
            return engine::makeError("notification " + std::to_string(i + 1) + ": id " + std::to_string(entry->notification.id) +
                                     " twice");
        }
        pending.push_back(std::move(*entry));
    }
    return pending;
}

}  // namespace services
