// The kill test's script command: its line is read strictly, and a run writes what it says.

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "headless/HeadlessRunner.h"
#include "headless/Script.h"
#include "headless/ScriptRun.h"
#include "platform/services/Stores.h"

namespace {

// Checks the write-stores script command from both ends: which lines the parser refuses, and what
// a headless run leaves on disk. The first test only parses lines against the commands of a
// ScriptRun. The second runs a script in a temporary folder named after the process, then reads
// the notification file and reopens the stores from the same data folder.
TEST(WriteStores, TheLineIsReadStrictly) {
    ScriptRun run({});
    struct Case {
        const char* line;
        const char* refusal;  ///< empty: accepted
    } cases[] = {
        {"write-stores 1 10", ""},
        {"write-stores 0 0", ""},
        {"write-stores 2147483646 1", ""},
        {"write-stores 2147483647 1", "is not a whole number from 0 to 0"},  // the last tick would overflow
        {"write-stores 1", "expected write-stores FROM COUNT"},
        {"write-stores 1 2 3", "expected write-stores FROM COUNT"},
        {"write-stores -1 5", "is not a whole number from 0"},
        {"write-stores 1.5 5", "is not a whole number"},
        {"write-stores 1 1e999", "write-stores: "},
        {"write-stores nan 1", "write-stores: "},
        {"write-stores 1 \"5\"", "write-stores: "},
    };
    for (const Case& c : cases) {
        auto script = Script::parse(std::string(c.line) + "\n", "s.txt", run.commands());
        if (*c.refusal == '\0') {
            EXPECT_TRUE(script) << c.line << ": " << script.error().message;
        } else {
            ASSERT_FALSE(script) << c.line;
            EXPECT_NE(script.error().message.find(c.refusal), std::string::npos) << c.line << ": " << script.error().message;
        }
    }
}

TEST(WriteStores, EachFrameWritesTheNextTickToBothStoresAndTheNotification) {
    const auto dir = std::filesystem::temp_directory_path() / ("drivesim-write-stores-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    // Ticks start at 41 and there are five, so the last one is 41 + 5 - 1 = 45.
    std::ofstream(dir / "script.txt") << "write-stores 41 5\nwait 1\n";
    HeadlessOptions options;
    options.script = dir / "script.txt";
    options.game.contentRoot = DRIVESIM_CONTENT_DIR;
    options.game.dataDir = dir / "data";
    {
        // The runner is destroyed at the end of this block, before its files are read and the
        // stores opened again.
        HeadlessRunner runner(options);
        EXPECT_EQ(runner.run(), HeadlessRunner::Success) << runner.failure();
    }
    std::ifstream in(dir / "data" / "notifications.json");
    const std::string notifications{std::istreambuf_iterator<char>(in), {}};
    EXPECT_NE(notifications.find("\"id\":90,\"title\":\"Store tick 45\""), std::string::npos) << notifications;
    {
        auto stores = services::Stores::open({dir / "data", std::nullopt});
        ASSERT_TRUE(stores) << stores.error().message;
        EXPECT_EQ((*stores)->prefs().getInt("StoreTick"), 45);
        EXPECT_EQ((*stores)->protectedPrefs().getInt("StoreTick"), 45);
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
