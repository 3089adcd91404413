// The headless `drive-to` command, in runs of the traffic tests' Loop scene: a two-way ring road
// of radius 80 m round the origin on a flat ground, the player car at its south end facing east.
// The car's template has an input component of its own that drive-to must override.

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <unistd.h>

#include "headless/DriveTo.h"
#include "headless/HeadlessRunner.h"
#include "headless/Script.h"
#include "TrafficTestSupport.h"

namespace {

struct RunResult {
    int status;
    std::string failure;
    nlohmann::json report;
};

RunResult run(const std::string& name, const std::string& script) {
    const auto dir = std::filesystem::temp_directory_path() / ("drivesim-drive-to-" + name + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "script.txt") << script;
    HeadlessOptions options;
    options.script = dir / "script.txt";
    options.report = dir / "report.json";
    options.game.contentRoot = TRAFFIC_TEST_CONTENT_DIR;
    options.game.dataDir = dir / "data";
    RunResult result;
    {
        HeadlessRunner runner(options);
        runner.game().engine().registry().add<traffic_test::StubbornInput>("StubbornInput");
        registerDriveToCommand(runner.commands());
        addTrafficReport(runner.report(), runner.game().engine());
        result.status = runner.run();
        result.failure = runner.failure();
    }
    if (std::ifstream in(dir / "report.json"); in) result.report = nlohmann::json::parse(in, nullptr, false);
    std::filesystem::remove_all(dir);
    return result;
}

}  // namespace

TEST(DriveTo, DrivesThePlayerCarAlongTheLoopToThePoint) {
    // Half way round to the north end, then on round to the west side: each leg follows the ring.
    const RunResult r = run("reach", "wait 5\ndrive-to 0 80 timeout 60s\ndrive-to -80 0 timeout 40s\n");
    ASSERT_EQ(r.status, HeadlessRunner::Success) << r.failure;
    // About 250 m and then 125 m of ring at no more than 13.9 m/s.
    EXPECT_GT(r.report["simulatedSeconds"].get<double>(), 27.0);
    EXPECT_LT(r.report["simulatedSeconds"].get<double>(), 60.0);
    EXPECT_EQ(r.report["traffic"]["zones"], 1);
    EXPECT_EQ(r.report["traffic"]["cars"], 0);
}

TEST(DriveTo, ATimeOutFailsTheRunNamingTheLineAndTheDistanceLeft) {
    const RunResult r = run("late", "wait 2\ndrive-to 0 80 timeout 4s\nwait 1\n");
    EXPECT_EQ(r.status, HeadlessRunner::CheckFailed);
    EXPECT_NE(r.failure.find("script.txt:2: drive-to 0 80 timeout 4s: did not reach (0.0, 80.0) within 4.0 s: "), std::string::npos)
        << r.failure;
    EXPECT_NE(r.failure.find(" m left"), std::string::npos) << r.failure;
}

struct BadDriveTo {
    const char* line;
};

class BadDriveToLine : public ::testing::TestWithParam<BadDriveTo> {};

TEST_P(BadDriveToLine, IsRefusedBeforeTheRun) {
    ScriptCommands commands = ScriptCommands::standard();
    registerDriveToCommand(commands);
    auto script = Script::parse(std::string(GetParam().line) + "\n", "s.txt", commands);
    ASSERT_FALSE(script);
    EXPECT_NE(script.error().message.find("s.txt:1: expected drive-to X Z [timeout Ss]"), std::string::npos) << script.error();
}

INSTANTIATE_TEST_SUITE_P(Cases, BadDriveToLine,
                         ::testing::Values(BadDriveTo{"drive-to 10"}, BadDriveTo{"drive-to north 10"},
                                           BadDriveTo{"drive-to 1 2 timeout soon"}, BadDriveTo{"drive-to 1 2 timeout -3s"},
                                           BadDriveTo{"drive-to 1 2 within 3s"}),
                         [](const auto& param) { return "Line" + std::to_string(param.index); });
