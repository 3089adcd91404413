// The weekly reminder: each start clears what is pending and schedules one reminder, id 1, a week
// ahead (a minute in a development build), titled in the player's language; an invalid type is
// logged and leaves the pending notifications alone. On a real engine, with the recording service
// and with the desktop one on a data directory across restarts.

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "notify/LocalNotifications.h"
#include "platform/services/DesktopLocalNotifications.h"
#include "platform/services/DirectoryLock.h"
#include "platform/ui/Localization.h"
#include "support/EngineFixture.h"

namespace {

using namespace std::chrono_literals;
using services::LocalNotificationService;
using services::RecordingLocalNotifications;
using Call = RecordingLocalNotifications::Call;

// Schedules reminders through the LocalNotifications component and inspects what reaches the
// service behind it. The engine hands that service out, so a test decides the outcome by what it
// provides beforehand: a recording that keeps calls and pending entries in memory, a desktop
// service that writes to a directory, or none. Restarting the engine drops the provided service,
// so it has to be provided again before the component is asked to schedule. This helper builds the
// entries that tests place in the service themselves, with just an id and a title.
services::LocalNotification titled(int id, std::string title) {
    services::LocalNotification n;
    n.id = id;
    n.title = std::move(title);
    return n;
}

class LocalNotificationsTest : public EngineFixture {
protected:
    // The base set-up comes first, because the recording is handed to the engine it prepares.
    void SetUp() override {
        EngineFixture::SetUp();
        provideRecording();
    }
    void provideRecording() {
        // Ownership is shared with the engine, so the test can read the calls through its own
        // pointer.
        recording = std::make_shared<RecordingLocalNotifications>();
        engine().provide<LocalNotificationService>(recording);
    }
    /// The manager object's component, as the start-up scene holds it.
    LocalNotifications& component() {
        // Every call makes another object, so a test that schedules more than once keeps the
        // returned reference. The configuration reference is set by hand here, before the
        // component is used.
        engine::Entity* managers = engine().createEntity("Managers");
        auto* config = managers->addComponent<Config_LocalNotifications>();
        auto* notifications = managers->addComponent<LocalNotifications>();
        notifications->configuration = config;
        return *notifications;
    }
    std::vector<std::string> errors() const {
        std::vector<std::string> out;
        // Collects error texts in log order since the capture was last cleared, so a test can
        // compare the exact list.
        for (const auto& e : capture_->entries()) {
            if (e.level == engine::LogLevel::Error) out.push_back(e.text);
        }
        return out;
    }

    std::shared_ptr<RecordingLocalNotifications> recording;
};

TEST_F(LocalNotificationsTest, RewardReadyClearsThenSchedulesTheWeeklyReminder) {
    auto localization = std::make_shared<ui::Localization>();
    ASSERT_TRUE(localization->loadTable("English", R"({"rewardIsReady": "Your reward is ready"})", "test"));
    ASSERT_TRUE(localization->loadTable("Spanish", R"({"rewardIsReady": "Tu recompensa"})", "test"));
    ASSERT_TRUE(localization->setLanguage("Spanish"));
    engine().provide(localization);
    // The left-over entry has id 9, not the reminder's 1, so scheduling cannot simply replace it;
    // it disappears only if everything is cleared. The recorded calls are then emptied, so this
    // seeding is not counted among the two expected below.
    recording->schedule(titled(9, "left over"), 5);
    recording->calls.clear();

    component().ScheduleLocalNotification(LocalNotificationType::RewardReady);

    ASSERT_EQ(recording->calls.size(), 2u);
    // The order matters: clearing after scheduling would remove the new reminder as well.
    EXPECT_EQ(recording->calls[0].kind, Call::Kind::ClearAll);
    const Call& scheduled = recording->calls[1];
    EXPECT_EQ(scheduled.kind, Call::Kind::Schedule);
    // A week in minutes: 7 * 24 * 60 = 10080.
    EXPECT_EQ(scheduled.delayInMinutes, 10080);
    EXPECT_EQ(scheduled.notification.id, 1);
    EXPECT_EQ(scheduled.notification.title, "Tu recompensa") << "in the player's language";
    EXPECT_EQ(scheduled.notification.message, "");
    EXPECT_EQ(scheduled.notification.soundName, "");
    EXPECT_FALSE(scheduled.notification.vibrate);
    EXPECT_EQ(scheduled.notification.smallIconName, "ic_notification");
    EXPECT_EQ(scheduled.notification.largeIconName, "ic_notification_large");
    ASSERT_EQ(recording->pending().size(), 1u) << "the left-over one was cleared";
    EXPECT_EQ(recording->pending()[0].due, recording->now + 7 * 24h);
    EXPECT_TRUE(errors().empty());
}

TEST_F(LocalNotificationsTest, ADevelopmentBuildSchedulesEveryNotificationAMinuteAhead) {
    engine().application().setDevelopmentBuild(true);
    LocalNotifications& notifications = component();
    notifications.ScheduleLocalNotification(LocalNotificationType::RewardReady);
    ASSERT_EQ(recording->pending().size(), 1u);
    // The same request that gives 10080 minutes in a normal build is due after one minute here.
    EXPECT_EQ(recording->pending()[0].due, recording->now + 1min);
    EXPECT_EQ(recording->pending()[0].notification.title, "rewardIsReady") << "no localisation: the key";

    // The debug entry: a minute too, and it does not clear first (it replaces id 1, though).
    recording->calls.clear();
    // Asks for 30 minutes and gets 1, as the development build overrides the delay passed in.
    notifications.ScheduleTestNotification("test", "message", 30, true);
    ASSERT_EQ(recording->calls.size(), 1u);
    EXPECT_EQ(recording->calls[0].kind, Call::Kind::Schedule);
    EXPECT_EQ(recording->calls[0].delayInMinutes, 1);
    EXPECT_EQ(recording->calls[0].notification.id, 1);
    EXPECT_EQ(recording->calls[0].notification.message, "message");
    EXPECT_FALSE(recording->calls[0].notification.vibrate);

    // The same component now uses the full 30 minutes, so the build flag is read at each
    // scheduling and not remembered from the start.
    engine().application().setDevelopmentBuild(false);
    notifications.ScheduleTestNotification("test", "", 30, false);
    EXPECT_EQ(recording->calls.back().delayInMinutes, 30);
}

TEST_F(LocalNotificationsTest, InvalidTypesAreLoggedAndLeavePendingNotificationsAlone) {
    struct Case {
        LocalNotificationType type;
        const char* error;
    };
    // None has an error text of its own, while 2 and -1, forced in by casts, share the one for
    // unknown types. This covers numbers both above and below the known range.
    const Case cases[] = {
        {LocalNotificationType::None, "Se ha intentado programar una notificacion local de tipo None."},
        {static_cast<LocalNotificationType>(2), "Se ha intentado programar una notificacion local de tipo desconocido."},
        {static_cast<LocalNotificationType>(-1), "Se ha intentado programar una notificacion local de tipo desconocido."},
    };
    LocalNotifications& notifications = component();
    // Uses the reminder's own id, so both a clear and a mistaken schedule would change this entry
    // and be noticed.
    recording->schedule(titled(1, "pending"), 60);
    for (const Case& c : cases) {
        // Calls and log are emptied for every case; otherwise the seeding above or an earlier
        // case's error would break the exact comparisons.
        recording->calls.clear();
        capture_->clear();
        notifications.ScheduleLocalNotification(c.type);
        EXPECT_TRUE(recording->calls.empty()) << c.error;
        ASSERT_EQ(recording->pending().size(), 1u);
        EXPECT_EQ(recording->pending()[0].notification.title, "pending");
        EXPECT_EQ(errors(), std::vector<std::string>{c.error});
    }
}

TEST_F(LocalNotificationsTest, WithoutAServiceNothingIsScheduledAndTheGapIsLogged) {
    // The set-up has already provided a recording, and the restart is what takes it away again.
    restartEngine();  // a fresh engine: no service provided
    component().ScheduleLocalNotification(LocalNotificationType::RewardReady);
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_NE(errors()[0].find("notificaciones locales"), std::string::npos) << errors()[0];
}

/// The desktop service on a data directory, with a clock the test moves.
class ReminderAcrossRestarts : public LocalNotificationsTest {
protected:
    void SetUp() override {
        LocalNotificationsTest::SetUp();
        // mkdtemp replaces the six X characters in place, so it needs a writable buffer that ends
        // in them. Every test gets a directory of its own.
        std::string pattern = (std::filesystem::temp_directory_path() / "drivesim-reminder-XXXXXX").string();
        dir = ::mkdtemp(pattern.data());
    }
    void TearDown() override {
        std::filesystem::remove_all(dir);
        LocalNotificationsTest::TearDown();
    }
    /// One start of the game: a new engine, the data directory's service, the manager's call.
    void startGame() {
        restartEngine();
        // Declared before the service, so it is destroyed after it and the directory stays locked
        // for as long as the service exists. A failed ASSERT in this method leaves the method but
        // not the test that called it.
        auto lock = services::DirectoryLock::acquire(dir);
        ASSERT_TRUE(lock) << lock.error();
        // The clock reads the member at each call, so moving it in a test takes effect without
        // opening the service again.
        auto opened = services::DesktopLocalNotifications::open(dir, [this] { return now; });
        ASSERT_TRUE(opened) << opened.error();
        std::shared_ptr<services::DesktopLocalNotifications> service = std::move(*opened);
        engine().provide<LocalNotificationService>(service);
        component().ScheduleLocalNotification(LocalNotificationType::RewardReady);
        frames(1);
        // Flushed before the engine goes, because the later checks read the directory and not this
        // service.
        ASSERT_TRUE(service->flush());
        restartEngine();  // the game quits; the service goes with its engine, the lock after it
    }
    std::vector<services::PendingNotification> pendingOnDisk() {
        // Opens a second service on the directory, so the result is what was stored and not what
        // some object remembers. It takes the lock too, so an earlier holder must have let go
        // first.
        auto lock = services::DirectoryLock::acquire(dir);
        return services::DesktopLocalNotifications::open(dir).value()->pending();
    }

    std::filesystem::path dir;
    // A fixed start instead of the real clock keeps due times reproducible; time passes only when
    // a test adds to it.
    std::chrono::system_clock::time_point now = std::chrono::sys_days{std::chrono::year{2027} / 3 / 1} + 9h + 30min;
};

TEST_F(ReminderAcrossRestarts, TwoStartsADayApartLeaveOneReminderAWeekAfterTheSecond) {
    startGame();
    ASSERT_EQ(pendingOnDisk().size(), 1u);
    // The extra 17 minutes keep the second start off a whole number of days, so a due time left
    // from the first start would differ by 24 h 17 min.
    now += 24h + 17min;
    startGame();
    const auto pending = pendingOnDisk();
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].notification.id, 1);
    EXPECT_EQ(pending[0].notification.title, "rewardIsReady");
    // Cut to whole seconds to match the stored due time; this changes nothing here, as the clock
    // stands on a full minute.
    EXPECT_EQ(pending[0].due, std::chrono::floor<std::chrono::seconds>(now) + 7 * 24h);
    EXPECT_TRUE(errors().empty());
}

TEST_F(ReminderAcrossRestarts, NoneAtAStartLeavesTheLastReminderPending) {
    startGame();
    const auto before = pendingOnDisk();
    ASSERT_EQ(before.size(), 1u);
    now += 48h;
    restartEngine();
    {
        // Written out because startGame() would schedule the real reminder. The enclosing block
        // ends the lock's life before the directory is opened again for the final check.
        auto lock = services::DirectoryLock::acquire(dir);
        std::shared_ptr<services::DesktopLocalNotifications> service =
            services::DesktopLocalNotifications::open(dir, [this] { return now; }).value();
        engine().provide<LocalNotificationService>(service);
        component().ScheduleLocalNotification(LocalNotificationType::None);
        ASSERT_TRUE(service->flush());
        restartEngine();
    }
    const auto after = pendingOnDisk();
    ASSERT_EQ(after.size(), 1u);
    // A reminder scheduled again at this start would be due 48 hours later than the first, so
    // equal due times show that it was left untouched.
    EXPECT_EQ(after[0].due, before[0].due);
}

// Needs no engine: the shipped tables are loaded straight from the content directory.
TEST(ShippedLocalisation, TheReminderTitleIsTranslatedInEveryLanguage) {
    ui::Localization localization;
    constexpr std::string_view languages[] = {"English", "Spanish", "Portuguese"};
    ASSERT_TRUE(localization.load(std::filesystem::path(DRIVESIM_CONTENT_DIR) / "localisation", languages).empty());
    std::vector<std::string> titles;
    for (std::string_view language : languages) {
        ASSERT_TRUE(localization.setLanguage(language));
        const std::string title(localization.get(Config_LocalNotifications::REWARD_READY_TITLE_KEY));
        EXPECT_NE(title, "rewardIsReady") << language;
        // Each title is compared with those gathered before it, which covers every pair once: 0 +
        // 1 + 2 = 3 comparisons for three languages. A table copied from another language without
        // translation fails here, although its title differs from the key.
        for (const std::string& other : titles) EXPECT_NE(title, other) << language << " is not translated";
        titles.push_back(title);
    }
}

}  // namespace
