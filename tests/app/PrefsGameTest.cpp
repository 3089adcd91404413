// `drivesim prefs` and the game on one data directory, both as a person runs them: what the game
// stores, prefs finds without flags; what prefs sets, the game reads.

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "RunProgram.h"

namespace {

class PrefsAndGame : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() / ("drivesim-prefs-game-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        ::unsetenv("DRIVESIM_STORE_KEY");  // both find the key in the data directory, as at home
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    app_test::ProgramRun prefs(std::vector<std::string> args) {
        args.insert(args.begin(), {DRIVESIM_EXE, "prefs", "--data-dir", data().string()});
        return app_test::runProgram(args, dir_);
    }
    app_test::ProgramRun game(const std::string& script) {
        std::ofstream(dir_ / "script.txt") << script;
        return app_test::runProgram({DRIVESIM_EXE, "--headless", "--mode", "free", "--data-dir", data().string(), "--script",
                                     (dir_ / "script.txt").string(), "--report", (dir_ / "report.json").string()},
                                    dir_, std::chrono::seconds(120));
    }
    std::filesystem::path data() const { return dir_ / "data"; }
    std::filesystem::path dir_;
};

TEST_F(PrefsAndGame, FindEachOthersSettingsWithoutFlags) {
    // The player switches ABS off on the HUD.
    const auto played = game(
        "wait-until game.gameSceneLoadedFrame != null timeout 10s\n"
        "wait 1s\n"
        "expect hud.abs == true\n"
        "tap ABS\n"
        "wait 2\n"
        "expect settings.ABS == false\n"
        "quit\n");
    ASSERT_EQ(played.status, 0) << played.err;
    const auto abs = prefs({"get", "ABS"});
    EXPECT_EQ(abs.status, 0) << abs.err;
    EXPECT_EQ(abs.out, "false\n");
    // The game keeps it in the protected store: its name is nowhere in the file.
    EXPECT_EQ(app_test::readFile(data() / "prefs.json").find("ABS"), std::string::npos);

    // Support sets the units; the game reads them and the HUD shows them.
    const auto set = prefs({"set", "Units", "MPH"});
    ASSERT_EQ(set.status, 0) << set.err;
    EXPECT_EQ(app_test::readFile(data() / "prefs.json").find("MPH"), std::string::npos);
    const auto list = prefs({"list"});
    EXPECT_NE(list.out.find("protected text  Units = MPH\n"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("protected bool  ABS = false\n"), std::string::npos) << list.out;
    const auto replayed = game(
        "wait-until game.gameSceneLoadedFrame != null timeout 10s\n"
        "wait 1s\n"
        "expect settings.Units == MPH\n"
        "expect hud.speedUnit == MPH\n"
        "expect hud.abs == false\n"
        "quit\n");
    EXPECT_EQ(replayed.status, 0) << replayed.err;
}

}  // namespace
