// The local-notification service: the desktop one keeps its pending notifications in the data
// directory across restarts, with absolute due times, sets a damaged file aside, and refuses what
// it cannot read; the `notifications` command lists and clears them.

#include <sys/stat.h>

#include <chrono>
#include <sstream>

#include "../../support/HostileJson.h"
#include "ServicesTestSupport.h"
#include "platform/services/DesktopLocalNotifications.h"
#include "platform/services/DirectoryLock.h"
#include "platform/services/NotificationsCommand.h"

namespace services::test {
namespace {

using namespace std::chrono_literals;

/// 2027-01-14T12:00:00Z
constexpr WallTime kStart{std::chrono::seconds(1'799'928'000)};

// Only the id and title vary between tests; fields not set here keep the defaults of
// LocalNotification.
LocalNotification reminder(int id = 1, std::string title = "Your reward is ready") {
    LocalNotification n;
    n.id = id;
    n.title = std::move(title);
    n.smallIconName = "ic_notification";
    n.largeIconName = "ic_notification_large";
    return n;
}

/// Local times read as UTC, so due times print the same on every machine.
class UtcZone {
public:
    UtcZone() {
        // The old value is copied before setenv runs, because setenv may invalidate the pointer
        // getenv returned. The tzset call afterwards makes the C library pick up the new zone.
        if (const char* tz = std::getenv("TZ")) saved_ = tz;
        ::setenv("TZ", "UTC", 1);
        ::tzset();
    }
    ~UtcZone() {
        // A variable that was absent before has to be removed again, not set to an empty text,
        // which is a different state.
        if (saved_) {
            ::setenv("TZ", saved_->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }

private:
    // Empty means TZ was not set at all when the object was made.
    std::optional<std::string> saved_;
};

// Adds a clock that tests move by hand and the directory lock, held from construction as a running
// game would hold it. Tests that run the command successfully must let the lock go first.
class NotificationsTest : public StoresTest {
protected:
    /// The desktop service on the test's directory, reading the test's clock.
    std::unique_ptr<DesktopLocalNotifications> open() {
        // The lambda captures the fixture and reads now on each call, so advancing now moves time
        // for a service that is already open. The service must not outlive the fixture.
        auto opened = DesktopLocalNotifications::open(dir.path(), [this] { return std::chrono::system_clock::time_point(now); });
        if (!opened) {
            // ASSERT macros cannot be used in a function that returns a value, so the failure is
            // recorded here and null returned; a test that must stop asserts on the pointer.
            ADD_FAILURE() << opened.error().message;
            return nullptr;
        }
        // The result is moved from because a unique_ptr cannot be copied out of it.
        return std::move(opened).value();
    }
    std::filesystem::path file() const { return dir.path() / DesktopLocalNotifications::kFileName; }

    // What one run of the command left behind: its exit status and the text of both streams,
    // captured separately so tests can tell a listing from an error.
    struct Outcome {
        int status;
        std::string out, err;
    };
    /// The command, as `drivesim notifications ARGS --data-dir DIR` (the game's lock let go).
    Outcome command(std::vector<std::string> args) {
        // The directory goes after the given arguments, so an empty list still reaches the command
        // as just the option and its value.
        args.insert(args.end(), {"--data-dir", dir.path().string()});
        std::ostringstream out, err;
        const int status = runNotificationsCommand(args, out, err);
        return {status, out.str(), err.str()};
    }

    // Changed directly by tests; an open service sees the new time at its next clock reading.
    WallTime now = kStart;
    // Optional so that a test can release it with reset() and take it again later.
    std::optional<DirectoryLock> lock_ = DirectoryLock::acquire(dir.path()).value();
};

TEST_F(NotificationsTest, PendingNotificationsSurviveARestartWithTheirAbsoluteDueTimes) {
    {
        // The inner scope destroys this service before the next one opens, so the second can know
        // the notifications only from the file.
        auto service = open();
        ASSERT_NE(service, nullptr);
        EXPECT_TRUE(service->pending().empty());
        // Delays are in minutes: 10080 is 7 * 24 * 60, hence the due time of kStart plus seven
        // days checked below.
        service->schedule(reminder(1), 10080);
        LocalNotification other = reminder(2, "Tomorrow");
        other.message = "a message";
        other.soundName = "horn";
        other.vibrate = true;
        service->schedule(other, 24 * 60);
        // Checked before the scope ends, since the reopened service depends on this write having
        // succeeded.
        ASSERT_TRUE(service->flush());
    }
    now += 24h;  // a day later the times stay where they were set
    auto service = open();
    const std::vector<PendingNotification> pending = service->pending();
    ASSERT_EQ(pending.size(), 2u);
    // Id 2 was scheduled last but is due first, so the order follows due times and neither ids nor
    // the order of scheduling.
    EXPECT_EQ(pending[0].notification.id, 2) << "soonest first";
    // This equals the advanced clock exactly, yet the notification is still listed: pending() does
    // not drop what has come due, takeDue() does that.
    EXPECT_EQ(pending[0].due, kStart + 24h);
    EXPECT_EQ(pending[0].notification.message, "a message");
    EXPECT_EQ(pending[0].notification.soundName, "horn");
    EXPECT_TRUE(pending[0].notification.vibrate);
    EXPECT_EQ(pending[1].notification.id, 1);
    EXPECT_EQ(pending[1].notification.title, "Your reward is ready");
    EXPECT_EQ(pending[1].notification.largeIconName, "ic_notification_large");
    EXPECT_EQ(pending[1].due, kStart + 7 * 24h);
    // Stored as seconds since the epoch.
    EXPECT_NE(readFile(file()).find("\"due\":" + std::to_string((kStart + 7 * 24h).time_since_epoch().count())),
              std::string::npos)
        << readFile(file());
    EXPECT_EQ(errorsLogged(), 0u);
}

TEST_F(NotificationsTest, TheSameIdReplacesClearAllEmptiesAndDueOnesAreTakenOnce) {
    auto service = open();
    service->schedule(reminder(1, "first"), 60);
    // Replaces the delay as well as the title: id 1 is now due after 5 minutes, not 60, and so
    // sorts ahead of id 3.
    service->schedule(reminder(1, "second"), 5);
    service->schedule(reminder(3, "later"), 120);
    service->schedule(reminder(4, "at once"), -30);  // a negative delay counts as none
    // Four calls but three ids, 1, 3 and 4.
    ASSERT_EQ(service->pending().size(), 3u);
    EXPECT_EQ(service->pending()[0].notification.title, "at once");
    EXPECT_EQ(service->pending()[0].due, kStart);
    EXPECT_EQ(service->pending()[1].notification.title, "second");

    // The clock still stands at kStart, the due time of id 4, so a due time equal to the present
    // counts as due.
    std::vector<PendingNotification> due = service->takeDue();
    ASSERT_EQ(due.size(), 1u);
    EXPECT_EQ(due[0].notification.id, 4);
    EXPECT_TRUE(service->takeDue().empty()) << "taken once";
    // Reaches the due time of "second" exactly; "later" has 115 minutes to go.
    now += 5min;
    due = service->takeDue();
    ASSERT_EQ(due.size(), 1u);
    EXPECT_EQ(due[0].notification.title, "second");
    ASSERT_TRUE(service->flush());
    {
        // What was taken stays taken after a restart.
        service.reset();
        // The old service is gone by now, so this one starts from the flushed file. Only id 3 was
        // never taken.
        service = open();
        ASSERT_EQ(service->pending().size(), 1u);
        EXPECT_EQ(service->pending()[0].notification.id, 3);
    }
    service->clearAll();
    ASSERT_TRUE(service->flush());
    service.reset();
    // Reopening shows that clearing reached the file and not just the memory of the service.
    EXPECT_TRUE(open()->pending().empty());
}

TEST_F(NotificationsTest, TextsAreKeptValidAndWithinTheirLimitsAndTheCapIsKept) {
    auto service = open();
    // Two repairs are needed at once: 0xff is never valid in UTF-8, and the text is far over the
    // length limit.
    service->schedule(reminder(1, std::string("bad \xff byte ") + std::string(5000, 'x')), 1);
    // Ids 2 to kMaxPending, together with id 1 above, fill the schedule exactly to its cap without
    // an error.
    for (int id = 2; id <= static_cast<int>(NotificationSchedule::kMaxPending); ++id) service->schedule(reminder(id), 1);
    ASSERT_EQ(service->pending().size(), NotificationSchedule::kMaxPending);
    EXPECT_EQ(errorsLogged(), 0u);
    service->schedule(reminder(999), 1);  // one too many: refused, logged
    EXPECT_EQ(service->pending().size(), NotificationSchedule::kMaxPending);
    EXPECT_EQ(errorsLogged(), 1u);
    // Replacing does not raise the count, so it has to work even when the schedule is full; the
    // error count stays at one.
    service->schedule(reminder(2, "replaced"), 1);  // a pending id still replaces
    EXPECT_EQ(errorsLogged(), 1u);
    ASSERT_TRUE(service->flush());
    service.reset();

    service = open();
    ASSERT_EQ(service->pending().size(), NotificationSchedule::kMaxPending);
    // All entries share one due time, so this relies on id 1 coming first among equals.
    const std::string title = service->pending()[0].notification.title;
    // The cut falls among the single-byte x characters, so the limit is met exactly without
    // splitting a character.
    EXPECT_EQ(title.size(), NotificationSchedule::kMaxTextBytes);
    // The three bytes EF BF BD are the UTF-8 form of U+FFFD, the replacement character, standing
    // where the single bad byte was.
    EXPECT_TRUE(title.starts_with("bad \xEF\xBF\xBD byte x"));
    EXPECT_EQ(errorsLogged(), 1u) << "the file it wrote reads back";
}

// One unacceptable file: bytes is its whole content and reason a fragment that the logged message
// must contain.
struct DamagedCase {
    // Becomes the suffix of the test name, so it must be unique and made of characters GoogleTest
    // accepts there.
    const char* name;
    std::string bytes;
    const char* reason;
};
// Prints the name alone; some cases hold very large contents that would otherwise flood the test
// output.
void PrintTo(const DamagedCase& c, std::ostream* os) { *os << c.name; }

class DamagedNotifications : public NotificationsTest, public ::testing::WithParamInterface<DamagedCase> {};

TEST_P(DamagedNotifications, AreSetAsideLoggedAndNothingIsPending) {
    const DamagedCase& c = GetParam();
    // Written before the service opens, because the file is examined on opening.
    writeFile(file(), c.bytes);
    {
        auto service = open();
        ASSERT_NE(service, nullptr);
        EXPECT_TRUE(service->pending().empty());
        // The damaged file is moved rather than copied, which frees its name for the next write.
        EXPECT_FALSE(std::filesystem::exists(file()));
        const std::filesystem::path aside = firstFileStartingWith(dir.path(), "notifications.json.damaged-");
        ASSERT_FALSE(aside.empty());
        // The content must survive byte for byte, so nothing the user had is lost.
        EXPECT_EQ(readFile(aside), c.bytes);
        ASSERT_EQ(errorsLogged(), 1u);
        const std::string& message = log->entries().back().text;
        EXPECT_NE(message.find(file().string()), std::string::npos) << message;
        EXPECT_NE(message.find(aside.string()), std::string::npos) << message;
        EXPECT_NE(message.find(c.reason), std::string::npos) << message;

        // Setting a file aside must leave the service usable: this schedules and writes a fresh
        // file under the normal name.
        service->schedule(reminder(), 10080);
        ASSERT_TRUE(service->flush());
        EXPECT_EQ(readFile(aside), c.bytes) << "the file set aside is never written";
    }
    // The fresh file reads back with its one entry, and the error count stays at one because the
    // file set aside is not reported again.
    EXPECT_EQ(open()->pending().size(), 1u);
    EXPECT_EQ(errorsLogged(), 1u);
}

// A valid entry, due at kStart. The cases below edit it by exact text, so its spacing and key
// spelling matter to them.
const std::string kEntry =
    R"({"id":1,"title":"t","message":"","due":1799928000,"sound":"","vibrate":false,"smallIcon":"s","largeIcon":"l"})";
// Uses kEntry, so it must stay below it: objects in one source file are initialised in the order
// they are defined.
const std::string kGood = R"({"format":"drivesim-notifications","version":1,"pending":[)" + kEntry + "]}";

// Puts the text into an otherwise valid file; it may be several entries joined by commas.
std::string withEntry(const std::string& entry) {
    return R"({"format":"drivesim-notifications","version":1,"pending":[)" + entry + "]}";
}
// Changes the first occurrence only. If from is absent, find gives npos and replace throws
// std::out_of_range, so a mistyped fragment cannot silently leave a case undamaged.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    text.replace(text.find(from), from.size(), to);
    return text;
}

// Most cases change one detail of a good file, so that the expected reason is the one reported.
// For example, 4294967296 is 2 to the power 32, one more than 32 bits can hold, and 99999999999999
// seconds lies far beyond the year 9999. The oversized file is well-formed JSON whose filler alone
// is as long as the limit.
INSTANTIATE_TEST_SUITE_P(
    Notifications, DamagedNotifications,
    ::testing::Values(
        DamagedCase{"NotJson", "not JSON at all", "not JSON"}, DamagedCase{"Empty", "", "empty"},
        DamagedCase{"Truncated", kGood.substr(0, kGood.size() / 2), "cut off"},
        DamagedCase{"NotAnObject", "[]", "not a JSON object"},
        DamagedCase{"OtherFormat", replaced(kGood, "drivesim-notifications", "drivesim-prefs"), "format"},
        DamagedCase{"NewerVersion", replaced(kGood, "\"version\":1", "\"version\":2"), "version 2"},
        DamagedCase{"NoList", R"({"format":"drivesim-notifications","version":1})", "\"pending\""},
        DamagedCase{"IdNotANumber", withEntry(replaced(kEntry, "\"id\":1", "\"id\":\"1\"")), "notification 1"},
        DamagedCase{"IdTooLarge", withEntry(replaced(kEntry, "\"id\":1", "\"id\":4294967296")), "out of range"},
        DamagedCase{"DueNegative", withEntry(replaced(kEntry, "1799928000", "-5")), "1970 to 9999"},
        DamagedCase{"DueTooFar", withEntry(replaced(kEntry, "1799928000", "99999999999999")), "1970 to 9999"},
        DamagedCase{"DueFraction", withEntry(replaced(kEntry, "1799928000", "1799928000.5")), "\"due\""},
        DamagedCase{"NoTitle", withEntry(replaced(kEntry, "\"title\":\"t\",", "")), "a text"},
        DamagedCase{"TitleTooLong", withEntry(replaced(kEntry, "\"t\"", "\"" + std::string(2000, 't') + "\"")), "too long"},
        DamagedCase{"VibrateNotBool", withEntry(replaced(kEntry, "false", "0")), "vibrate"},
        DamagedCase{"SameIdTwice", withEntry(kEntry + "," + kEntry), "id 1 twice"},
        DamagedCase{"TooMany",
                    [] {
                        std::string entries;
                        // Counts from 0 to 64 inclusive, which makes 65 entries, one over the cap.
                        // Each gets its own id so that the duplicate check has nothing to object
                        // to.
                        for (int i = 0; i <= 64; ++i) entries += (i ? "," : "") + replaced(kEntry, "\"id\":1", "\"id\":" + std::to_string(i));
                        return withEntry(entries);
                    }(),
                    "more than 64"},
        DamagedCase{"DeeplyNested", std::string(100000, '[') + std::string(100000, ']'), "nested deeper"},
        DamagedCase{"Oversized", R"({"format":"drivesim-notifications","version":1,"pending":[],"x":")" +
                                     std::string(DesktopLocalNotifications::kMaxFileBytes, 'x') + "\"}",
                    "larger than 2 MiB"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(NotificationsTest, AFileThatCannotBeReadIsAnErrorAndLeftUntouched) {
    ASSERT_EQ(::mkfifo(file().c_str(), 0600), 0);  // a plain open would block on it
    // Opened without a clock, since the call is expected to fail before any time matters.
    auto opened = DesktopLocalNotifications::open(dir.path());
    ASSERT_FALSE(opened);
    // Content that cannot be read is not known to be damaged, so opening fails instead of starting
    // empty.
    EXPECT_NE(opened.error().message.find("cannot read the pending notifications: cannot read " + file().string()),
              std::string::npos)
        << opened.error().message;
    // Still the same pipe: it was neither renamed nor replaced by a new file.
    EXPECT_EQ(std::filesystem::status(file()).type(), std::filesystem::file_type::fifo);
    EXPECT_FALSE(anyFileStartsWith(dir.path(), "notifications.json.damaged-"));
}

TEST_F(NotificationsTest, AnUnfinishedWriteIsRemovedAndTheLastCompleteOneKept) {
    writeFile(file(), kGood);
    // Imitates a write that stopped after 20 bytes, under the temporary name.
    writeFile(dir.path() / "notifications.json.tmp-abc123", kGood.substr(0, 20));
    auto service = open();
    // The one entry comes from the complete file; the leftover is removed by opening alone, with
    // no flush.
    EXPECT_EQ(service->pending().size(), 1u);
    EXPECT_FALSE(anyFileStartsWith(dir.path(), "notifications.json.tmp-"));
}

TEST(NotificationsParse, WrongTypedAndMutatedFilesAreRefusedOrReadNeverThrown) {
    // The second entry needs an id of its own, as a repeated id is refused; its title brings in
    // characters of several bytes.
    const std::string good = withEntry(kEntry + "," + replaced(replaced(kEntry, "\"id\":1", "\"id\":7"), "\"t\"", "\"Ça va 🚗\""));
    ASSERT_TRUE(DesktopLocalNotifications::parse(good));
    // What is read back serialises to a file that reads back the same.
    const auto parsed = DesktopLocalNotifications::parse(good).value();
    const auto again = DesktopLocalNotifications::parse(DesktopLocalNotifications::serialise(parsed));
    ASSERT_TRUE(again);
    ASSERT_EQ(again->size(), 2u);
    EXPECT_EQ((*again)[1].notification.title, "Ça va 🚗");

    // Only the absence of an exception is checked, as some variants may still be acceptable. A
    // failed ASSERT leaves just the lambda, so the remaining variants still run.
    std::size_t variants = hostile::forEachWrongType(nlohmann::json::parse(good), 1000, [](const nlohmann::json& doc, const std::string& what) {
        ASSERT_NO_THROW((void)DesktopLocalNotifications::parse(doc.dump())) << what;
    });
    variants += hostile::forEachMutatedText(good, hostile::rounds(2000), 11, [](const std::string& text, const std::string& what) {
        engine::Result<std::vector<PendingNotification>> read = DesktopLocalNotifications::parse(text);
        if (read) {
            // Whatever is accepted is a valid schedule: it writes and reads back.
            ASSERT_NO_THROW((void)DesktopLocalNotifications::serialise(*read)) << what;
            ASSERT_TRUE(DesktopLocalNotifications::parse(DesktopLocalNotifications::serialise(*read))) << what;
        }
    });
    // Guards against the helpers yielding so few variants that the loops prove little.
    EXPECT_GT(variants, 4000u);
    RecordProperty("variants", static_cast<int>(variants));
}

TEST_F(NotificationsTest, TheCommandListsOneLinePerNotificationAndClears) {
    // The listing prints due times in local time, so the zone must be fixed before the command
    // runs.
    const UtcZone utc;
    {
        auto service = open();
        // The quotes and the line break must come out escaped, or this title would spread over two
        // lines of the listing.
        service->schedule(reminder(1, "Your reward is ready! \"Come back\"\nand drive."), 10080);
        service->schedule(reminder(5, "¡Tu recompensa está lista!"), 90);
        ASSERT_TRUE(service->flush());
    }
    lock_.reset();  // the game has quit

    // Soonest first: 90 minutes after 12:00 is 13:30 the same day, and 10080 minutes is the same
    // hour seven days later.
    Outcome listed = command({"list"});
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(listed.out,
              "5 \"¡Tu recompensa está lista!\" 2027-01-14T13:30:00\n"
              "1 \"Your reward is ready! \\\"Come back\\\"\\nand drive.\" 2027-01-21T12:00:00\n");
    EXPECT_EQ(listed.err, "");

    Outcome cleared = command({"clear"});
    EXPECT_EQ(cleared.status, 0) << cleared.err;
    EXPECT_EQ(cleared.out, "");
    EXPECT_EQ(command({"list"}).out, "");
    // Taking the lock again also depends on the command having released it.
    lock_ = DirectoryLock::acquire(dir.path()).value();
    EXPECT_TRUE(open()->pending().empty());
}

TEST_F(NotificationsTest, TheCommandsErrorsAndUsage) {
    // While the game holds the directory.
    Outcome busy = command({"list"});
    // Status 1 is for a directory in use, 2 for wrong usage; a damaged file still ends with 0, as
    // shown below.
    EXPECT_EQ(busy.status, 1);
    EXPECT_NE(busy.err.find("in use"), std::string::npos) << busy.err;
    lock_.reset();

    // A damaged file: reported with the game's own message, set aside, nothing listed.
    writeFile(file(), "{oops");
    Outcome damaged = command({"list"});
    EXPECT_EQ(damaged.status, 0);
    EXPECT_EQ(damaged.out, "");
    EXPECT_NE(damaged.err.find("error: The notifications file " + file().string() + " is damaged"), std::string::npos)
        << damaged.err;
    EXPECT_TRUE(anyFileStartsWith(dir.path(), "notifications.json.damaged-"));

    // A directory that does not exist has nothing pending and is not made.
    std::ostringstream out, err;
    // Only the path is formed here; the directory is checked afterwards to see that listing did
    // not create it.
    const std::filesystem::path missing = dir.path() / "nowhere";
    EXPECT_EQ(runNotificationsCommand({"list", "--data-dir", missing.string()}, out, err), 0);
    EXPECT_EQ(out.str(), "");
    EXPECT_FALSE(std::filesystem::exists(missing));

    // Arguments paired with the exact error text. The first pair is empty, so the command sees
    // only the data directory option.
    const std::pair<std::vector<std::string>, std::string> bad[] = {
        {{}, "notifications: no command given (see drivesim notifications --help)\n"},
        {{"show"}, "notifications: unknown command \"show\" (see drivesim notifications --help)\n"},
        {{"list", "1"}, "notifications: list takes no arguments, got 1 (see drivesim notifications --help)\n"},
    };
    for (const auto& [args, message] : bad) {
        const Outcome refused = command(args);
        EXPECT_EQ(refused.status, 2);
        EXPECT_EQ(refused.err, message);
    }
    std::ostringstream helpOut, helpErr;
    EXPECT_EQ(runNotificationsCommand({"--help"}, helpOut, helpErr), 0);
    EXPECT_EQ(helpOut.str(), notificationsCommandUsage());
    std::ostringstream unknownOut, unknownErr;
    // For an unknown option only the closing hint is checked, which leaves the rest of the wording
    // free.
    EXPECT_EQ(runNotificationsCommand({"--all"}, unknownOut, unknownErr), 2);
    EXPECT_NE(unknownErr.str().find("(see drivesim notifications --help)"), std::string::npos) << unknownErr.str();
}

}  // namespace
}  // namespace services::test
