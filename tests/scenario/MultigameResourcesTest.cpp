// The variant table's texts: read from the build's file when the table is built, and refused
// whole when the file is not what a build supplies.

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "scenario/MultigameResources.h"

namespace {

// Gives each test an empty folder to write variant files into and a sink for the messages. It
// starts no engine; a test that needs one creates it.
class VariantTextsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run side by side out of each other's folder.
        dir_ = std::filesystem::temp_directory_path() / ("drivesim-variants-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        capture_ = std::make_shared<engine::CaptureSink>();
        engine::Log::get().addSink(capture_);
    }
    void TearDown() override {
        engine::Log::get().removeSink(capture_);
        std::filesystem::remove_all(dir_);
    }
    std::filesystem::path write(const std::string& name, const std::string& text) {
        const auto path = dir_ / name;
        // The unnamed stream is closed at the end of this statement, so the file is complete
        // before its path is returned.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    /// A file of `rows` rows whose game names are PREFIX 1, PREFIX 2, …
    static std::string rows(const std::string& prefix, int count = 13) {
        // Numbers start at 1, so rows("A", 2) holds the game names "A 1" and "A 2" with the bundle
        // ids com.example.1 and com.example.2. The default of 13 reaches the last row the tests
        // look at, index 12.
        std::string out = "{\"rows\": [";
        for (int i = 1; i <= count; ++i) {
            if (i > 1) out += ", ";
            out += "{\"gameName\": \"" + prefix + " " + std::to_string(i) + "\", \"bundleId\": \"com.example." +
                   std::to_string(i) + "\", \"fyberAppId\": \"-\"}";
        }
        return out + "]}";
    }
    static std::string gameName(std::size_t row) {
        // Rebuilds the table on each call, so the name returned reflects the texts held now and
        // not a table built earlier.
        MultigameResources::InitializeArray();
        return (*MultigameResources::gamesArray)[row].gameName;
    }

    std::filesystem::path dir_;
    std::shared_ptr<engine::CaptureSink> capture_;
};

TEST_F(VariantTextsTest, BuildingTheTableReadsTheTextsOfTheRunningEnginesContent) {
    write("variants.json", rows("Variant"));
    engine::EngineOptions options;
    // InitializeArray takes no path: it finds variants.json through the content root of the
    // running engine, so the engine must exist before the call.
    options.contentRoot = dir_;
    engine::Engine e(options);
    capture_->clear();  // a content folder of this file alone: the engine notes what it lacks
    MultigameResources::InitializeArray();
    const auto& games = *MultigameResources::gamesArray;
    EXPECT_EQ(games[0].gameName, "Variant 1");
    EXPECT_EQ(games[12].gameName, "Variant 13");
    // Indexes start at 0 and the numbers in the file at 1, so index 6 holds the texts numbered 7.
    EXPECT_EQ(games[6].bundleId, "com.example.7");
    EXPECT_EQ(games[6].fyberAppId, "-");
    EXPECT_EQ(games[6].admobBanner, "");  // a field the file leaves out stays empty
    EXPECT_EQ(capture_->entries().size(), 0u);

    // A content folder without the file: an error naming it, and the table is still built.
    std::filesystem::remove(dir_ / "variants.json");
    // The same engine is still running, so only the missing file differs from the first build.
    MultigameResources::InitializeArray();
    ASSERT_TRUE(MultigameResources::gamesArray.has_value());
    EXPECT_EQ(capture_->count((dir_ / "variants.json").string() + ": cannot read the variant texts (No such file or directory)", engine::LogLevel::Error), 1u);
}

TEST_F(VariantTextsTest, AFileThatIsNotTheBuildsTextsIsRefusedWholeNamingTheFile) {
    // Puts known texts in place first. Each refusal below is then checked against "Good 1", which
    // would change if part of a refused file got through.
    ASSERT_TRUE(MultigameResources::LoadRowTexts(write("good.json", rows("Good"))));
    // The 5000 opening brackets are matched by 5000 closing ones, so the text is well-formed JSON
    // and only its depth, far over 128, is a reason to refuse it.
    std::string deep = "{\"rows\": [" + std::string(5000, '[') + std::string(5000, ']') + "]}";
    struct Case {
        const char* name;
        std::string text;
        const char* message;
    };
    // Messages count rows from 1, so the 7 after one good object is row 2. That good first row
    // matters: a reader that stored rows as it went would leave "A" in row 0. The huge text has
    // 1100000 letters, just over 1 MiB, which is 1048576 bytes.
    const Case cases[] = {
        {"not-json.json", "{\"rows\": [", "not valid JSON"},
        {"no-rows.json", "{\"lines\": []}", "expected {\"rows\": [{...}, ...]}"},
        {"row-not-object.json", "{\"rows\": [{\"gameName\": \"A\"}, 7]}", "row 2 is not an object"},
        {"field-not-text.json", "{\"rows\": [{\"gameName\": \"A\"}, {\"bundleId\": [\"x\"]}]}", "row 2: bundleId is not a text"},
        {"deep.json", deep, "nests deeper than 128 levels of objects and lists"},
        {"huge.json", "{\"rows\": [{\"gameName\": \"" + std::string(1100000, 'x') + "\"}]}",
         "cannot read the variant texts (it is larger than 1 MiB, the most that is read)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = write(c.name, c.text);
        auto result = MultigameResources::LoadRowTexts(path);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().message, path.string() + ": " + c.message);
        EXPECT_EQ(gameName(0), "Good 1") << "a refused file changes no row";
    }
    // Not a regular file: a folder, and a FIFO that would block a reader.
    EXPECT_FALSE(MultigameResources::LoadRowTexts(dir_));
    const auto fifo = dir_ / "fifo.json";
    // Nothing ever opens the FIFO for writing, so a plain open for reading would hang the test
    // here instead of failing it.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(MultigameResources::LoadRowTexts(fifo));
    EXPECT_EQ(gameName(12), "Good 13");
}

TEST_F(VariantTextsTest, MutatedFilesAreReadOrRefusedButNeverCrashTheReader) {
    const std::string good = rows("Fuzz");
    // The fixed seed repeats the same edits from run to run, so a failure can be reproduced.
    std::mt19937 random(1234);
    const char bytes[] = "[]{}\",:\\ax0\xff";
    int refused = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string text = good;
        // Between 1 and 8 edits. Each removes at most 10 characters, so at most 80 go from a text
        // of several hundred, and text.size() below is never zero as a divisor.
        const int edits = 1 + static_cast<int>(random() % 8);
        for (int k = 0; k < edits; ++k) {
            const std::size_t at = random() % text.size();
            switch (random() % 3) {
                // The -1 leaves out the string's closing NUL.
                case 0: text[at] = bytes[random() % (sizeof(bytes) - 1)]; break;
                case 1: text.insert(at, std::string(1 + random() % 40, bytes[random() % (sizeof(bytes) - 1)])); break;
                default: text.erase(at, 1 + random() % 10); break;
            }
        }
        // Either result is accepted for a single file, since some edits only alter a letter inside
        // a name. The test is that each call returns.
        if (!MultigameResources::LoadRowTexts(write("fuzz.json", text))) ++refused;
    }
    // Shows that the edits do reach the refusing paths; without it, a reader that accepted
    // everything would pass.
    EXPECT_GT(refused, 0);
}

}  // namespace
