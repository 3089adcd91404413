// A content file changed on disk while the game runs: the forest's scene or one of its meshes,
// read only when the car crosses into the forest's load volume, is spoilt after the game has
// started (cut off, not JSON, replaced by a FIFO or a folder, taken away). The load fails with one
// error naming the file, and the game goes on: the car drives on to the garage and the run ends
// as it should. Put back, the file loads at the next crossing (a mesh that failed is not kept).

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include "headless/HeadlessRunner.h"
#include "headless/Script.h"

namespace {

namespace fs = std::filesystem;

/// The shipped content, linked entry by entry, with real copies of the files a test spoils: the
/// forest's scene and a mesh only the forest uses.
struct ContentCopy {
    static constexpr const char* kSpoilable[] = {"scenes/Forest.json", "meshes/Forest_Trees_7_9.mesh.json"};

    explicit ContentCopy(const std::string& name) {
        root = fs::temp_directory_path() / ("drivesim-content-changed-" + name + "-" + std::to_string(::getpid()));
        fs::remove_all(root);
        const fs::path shipped = DRIVESIM_CONTENT_DIR;
        for (const auto& entry : fs::directory_iterator(shipped)) {
            const fs::path folder = entry.path().filename();
            if (folder != "scenes" && folder != "meshes") {
                fs::create_directories(content());
                fs::create_directory_symlink(entry.path(), content() / folder);
                continue;
            }
            fs::create_directories(content() / folder);
            for (const auto& file : fs::directory_iterator(entry.path())) {
                const fs::path relative = folder / file.path().filename();
                const bool spoilable = std::find(std::begin(kSpoilable), std::end(kSpoilable), relative.string()) != std::end(kSpoilable);
                if (spoilable) {
                    fs::copy_file(file.path(), content() / relative);
                } else {
                    fs::create_symlink(file.path(), content() / relative);
                }
            }
        }
    }
    ~ContentCopy() { fs::remove_all(root); }
    fs::path content() const { return root / "content"; }

    fs::path root;
};

std::string readAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}
void writeAll(const fs::path& file, const std::string& bytes) { std::ofstream(file, std::ios::binary) << bytes; }

/// A script step that runs a test's function once, then lets the script go on.
class Do final : public ScriptStep {
public:
    explicit Do(std::function<void()> action) : action_(std::move(action)) {}
    Outcome run(ScriptContext&) override {
        action_();
        return {};
    }

private:
    std::function<void()> action_;
};

/// "a FIFO in its place" → "a_FIFO_in_its_place": a test name and a folder name.
std::string nameOf(const char* what) {
    std::string name;
    for (const char* c = what; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
}

struct Spoil {
    const char* what;
    const char* file;  ///< under the content folder
    std::function<void(const fs::path&, const std::string& good)> apply;
    const char* reason;  ///< in the load's error
};

void PrintTo(const Spoil& spoil, std::ostream* out) { *out << spoil.what; }

class ContentChanged : public ::testing::TestWithParam<Spoil> {};

// Started in City_A with the forest not loaded; the file is spoilt once the game runs; the drive
// to the garage crosses the forest's load volume. Then the file is put back and the car, placed
// back in City_A, crosses it again.
TEST_P(ContentChanged, ASceneSpoiltWhileTheGameRunsFailsToLoadOnceAndTheGameGoesOn) {
    const Spoil& spoil = GetParam();
    ContentCopy copy(nameOf(spoil.what));
    const fs::path spoilt = copy.content() / spoil.file;
    const std::string good = readAll(spoilt);
    ASSERT_FALSE(good.empty()) << spoil.file;
    const fs::path dir = copy.root / "run";
    fs::create_directories(dir);
    writeAll(dir / "script.txt",
             "wait-until game.gameSceneLoadedFrame != null timeout 20s\n"
             "expect game.lastZoneLoaded == City_A\n"
             "spoil\n"
             "drive-to 70 -3 timeout 90s\n"
             "expect-log \"Scene 'Forest' failed to load\"\n"
             "wait 1s\n"
             "restore\n"
             "place-car 30 3 61 270\n"
             "wait 1s\n"
             "drive-to 70 -3 timeout 90s\n"
             "wait 1s\n");
    HeadlessOptions options;
    options.script = dir / "script.txt";
    options.report = dir / "report.json";
    options.game.contentRoot = copy.content();
    options.game.dataDir = dir / "data";
    options.mode = Manager_ScenarioLoader::GameMode::Free;
    int status = 0;
    std::string failure;
    std::size_t loadErrors = 0, errors = 0;
    std::string firstError;
    {
        HeadlessRunner runner(options);
        runner.commands().add("spoil", [&](const ScriptLine&) -> engine::Result<std::unique_ptr<ScriptStep>> {
            return std::unique_ptr<ScriptStep>(new Do([&] { spoil.apply(spoilt, good); }));
        });
        runner.commands().add("restore", [&](const ScriptLine&) -> engine::Result<std::unique_ptr<ScriptStep>> {
            return std::unique_ptr<ScriptStep>(new Do([&] {
                fs::remove_all(spoilt);
                writeAll(spoilt, good);
            }));
        });
        status = runner.run();
        failure = runner.failure();
        for (const auto& entry : runner.log().entries()) {
            if (entry.level != engine::LogLevel::Error) continue;
            ++errors;
            if (firstError.empty()) firstError = entry.text;
            if (entry.text.find("Scene 'Forest' failed to load") != std::string::npos) ++loadErrors;
        }
    }
    EXPECT_EQ(status, HeadlessRunner::Success) << spoil.what << ": " << failure;
    EXPECT_EQ(loadErrors, 1u) << spoil.what;
    EXPECT_EQ(errors, 1u) << spoil.what << ": nothing else goes wrong; first error: " << firstError;
    EXPECT_NE(firstError.find("scenes/Forest.json"), std::string::npos) << firstError;
    EXPECT_NE(firstError.find(fs::path(spoil.file).filename().string()), std::string::npos) << firstError;
    EXPECT_NE(firstError.find(spoil.reason), std::string::npos) << spoil.what << ": " << firstError;

    nlohmann::json report = nlohmann::json::parse(readAll(dir / "report.json"), nullptr, false);
    ASSERT_TRUE(report.is_object());
    std::vector<std::string> forestEvents;
    for (const auto& e : report["sceneEvents"]) {
        if (e["name"] == "Forest") forestEvents.push_back(e["event"].get<std::string>());
    }
    // Failed while spoilt, then loaded once the file is back (and unloaded as the car drives on).
    ASSERT_GE(forestEvents.size(), 4u) << spoil.what;
    forestEvents.resize(4);
    EXPECT_EQ(forestEvents, (std::vector<std::string>{"load-started", "load-failed", "load-started", "loaded"})) << spoil.what;
}

INSTANTIATE_TEST_SUITE_P(
    Spoilt, ContentChanged,
    ::testing::Values(
        Spoil{"cut off mid-write", "scenes/Forest.json", [](const fs::path& f, const std::string& good) { writeAll(f, good.substr(0, good.size() / 2)); },
              "not valid JSON"},
        Spoil{"not JSON", "scenes/Forest.json", [](const fs::path& f, const std::string&) { writeAll(f, "<html>moved</html>"); }, "not valid JSON"},
        Spoil{"emptied", "scenes/Forest.json", [](const fs::path& f, const std::string&) { writeAll(f, ""); }, "not valid JSON"},
        Spoil{"a FIFO in its place", "scenes/Forest.json",
              [](const fs::path& f, const std::string&) {
                  fs::remove(f);
                  ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0);
              },
              "not a regular file"},
        Spoil{"a folder in its place", "scenes/Forest.json",
              [](const fs::path& f, const std::string&) {
                  fs::remove(f);
                  fs::create_directory(f);
              },
              "folder"},
        Spoil{"taken away", "scenes/Forest.json", [](const fs::path& f, const std::string&) { fs::remove(f); }, "No such file"},
        Spoil{"a mesh of the forest cut off", "meshes/Forest_Trees_7_9.mesh.json",
              [](const fs::path& f, const std::string& good) { writeAll(f, good.substr(0, good.size() / 3)); }, "not valid JSON"},
        Spoil{"a mesh of the forest taken away", "meshes/Forest_Trees_7_9.mesh.json",
              [](const fs::path& f, const std::string&) { fs::remove(f); }, "No such file"}),
    [](const ::testing::TestParamInfo<Spoil>& param) { return nameOf(param.param.what); });

}  // namespace
