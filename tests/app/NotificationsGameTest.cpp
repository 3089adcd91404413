// The local notifications of the game on a real data directory: the game's service keeps the
// weekly reminder across restarts, `drivesim notifications` lists and clears what the game left,
// a notification that falls due while the game runs is shown as a toast and is pending no more,
// and the native shell's alerts are the game's OK pop-up.

#include <stdlib.h>
#include <time.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Game.h"
#include "RunProgram.h"
#include "headless/NotificationReport.h"
#include "headless/PopupCommands.h"
#include "headless/Report.h"
#include "notify/LocalNotifications.h"
#include "platform/services/DesktopLocalNotifications.h"
#include "platform/services/DirectoryLock.h"
#include "platform/services/ShellBridge.h"

namespace {

using namespace std::chrono_literals;

class NotificationsAndGame : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() / ("drivesim-notifications-game-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        // Due times print as UTC, here and in the commands started from here.
        if (const char* tz = std::getenv("TZ")) savedZone_ = tz;
        ::setenv("TZ", "UTC", 1);
        ::tzset();
    }
    void TearDown() override {
        std::filesystem::remove_all(dir_);
        if (savedZone_) {
            ::setenv("TZ", savedZone_->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }

    app_test::ProgramRun notifications(const std::string& verb) {
        return app_test::runProgram({DRIVESIM_EXE, "notifications", verb, "--data-dir", data().string()}, dir_);
    }
    /// One start of the game with the clock at `now`: the manager's call at start, then quit.
    void startGame(std::chrono::system_clock::time_point now) {
        GameOptions options;
        options.contentRoot = DRIVESIM_CONTENT_DIR;
        options.dataDir = data();
        options.wallClock = [now] { return now; };
        auto game = Game::create(options);
        ASSERT_TRUE(game) << game.error();
        engine::Entity* managers = (*game)->engine().createEntity("Managers");
        managers->addComponent<LocalNotifications>()->ScheduleLocalNotification(LocalNotificationType::RewardReady);
    }
    std::filesystem::path data() const { return dir_ / "data"; }

    std::filesystem::path dir_;
    std::optional<std::string> savedZone_;
};

TEST_F(NotificationsAndGame, TwoStartsADayApartLeaveOneReminderThatTheCommandListsAndClears) {
    const std::chrono::system_clock::time_point first = std::chrono::sys_days{std::chrono::year{2027} / 6 / 10} + 20h + 15min;
    startGame(first);
    startGame(first + 24h);

    const app_test::ProgramRun listed = notifications("list");
    EXPECT_EQ(listed.status, 0) << listed.err;
    // The English title (no language stored), due a week after the second start.
    EXPECT_EQ(listed.out, "1 \"Your reward is ready! Come back and drive.\" 2027-06-18T20:15:00\n");

    const app_test::ProgramRun cleared = notifications("clear");
    EXPECT_EQ(cleared.status, 0) << cleared.err;
    EXPECT_EQ(notifications("list").out, "");
}

TEST_F(NotificationsAndGame, ANotificationThatFallsDueWhileTheGameRunsIsShownAsAToastAndTakenOffThePending) {
    std::chrono::system_clock::time_point now = std::chrono::sys_days{std::chrono::year{2027} / 6 / 10} + 8h;
    {
        GameOptions options;
        options.contentRoot = DRIVESIM_CONTENT_DIR;
        options.dataDir = data();
        options.wallClock = [&now] { return now; };
        auto created = Game::create(options);
        ASSERT_TRUE(created) << created.error();
        Game& game = **created;
        engine::Engine& engine = game.engine();
        Report report(engine);
        addToastReport(report, engine);
        addNotificationReport(report, engine);
        ASSERT_TRUE(game.start());
        for (int i = 0; i < 10; ++i) engine.frame(1.0 / 60.0);  // the start-up scene has started

        auto* service = engine.service<services::LocalNotificationService>();
        ASSERT_NE(service, nullptr);
        services::LocalNotification soon;
        soon.id = 2;
        soon.title = "Your reward is ready";
        service->schedule(soon, 1);
        soon.id = 3;
        soon.title = "Tomorrow";
        service->schedule(soon, 24 * 60);
        for (int i = 0; i < 10; ++i) engine.frame(1.0 / 60.0);
        EXPECT_EQ(report.build()["toasts"], nlohmann::json::array()) << "not due yet";

        now += 61s;
        engine.frame(1.0 / 60.0);
        const nlohmann::json built = report.build();
        EXPECT_EQ(built["toasts"], nlohmann::json::array({"Your reward is ready"}));
        for (const nlohmann::json& pending : built["notifications"]) EXPECT_NE(pending["id"], 2) << built["notifications"];
        for (int i = 0; i < 600; ++i) engine.frame(1.0 / 60.0);
        EXPECT_EQ(report.build()["toasts"].size(), 1u) << "shown once";
    }
    // Shown means delivered: it is pending no more after the game quits.
    const app_test::ProgramRun listed = notifications("list");
    EXPECT_EQ(listed.out.find("2 \"Your reward is ready\""), std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find("3 \"Tomorrow\" 2027-06-11T08:00:00"), std::string::npos) << listed.out;
}

}  // namespace

namespace {

// The embedded shell's alert reaches the player as the game's OK pop-up, over whatever scene is up.
TEST_F(NotificationsAndGame, AShellAlertIsShownAsTheOkPopUp) {
    GameOptions options;
    options.contentRoot = DRIVESIM_CONTENT_DIR;
    options.dataDir = data();
    options.deterministicLoads = true;
    auto created = Game::create(options);
    ASSERT_TRUE(created) << created.error();
    Game& game = **created;
    engine::Engine& engine = game.engine();
    Report report(engine);
    addPopupReport(report, engine);
    ASSERT_TRUE(game.start());
    for (int i = 0; i < 300 && report.build()["scenes"][0]["name"] != "Menu"; ++i) engine.frame(1.0 / 60.0);

    auto* bridge = services::ShellBridge::of(engine);
    ASSERT_NE(bridge, nullptr);
    bridge->call("ADShowAlert", "广告获取错误！");
    // Requests wait for a UI root: the game scene brings the first one.
    ASSERT_TRUE(engine.scenes().loadScene("Game", engine::LoadMode::Single));
    for (int i = 0; i < 30; ++i) engine.frame(1.0 / 60.0);
    const nlohmann::json popup = report.build()["popup"];
    ASSERT_TRUE(popup.is_object()) << report.build().dump();
    EXPECT_EQ(popup["kind"], "ok");
    EXPECT_EQ(popup["message"], "广告获取错误！");
    EXPECT_EQ(popup["buttons"], nlohmann::json::array({"OK"}));
}

}  // namespace
