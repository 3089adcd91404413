// The script commands long runs are made of (docs/soak.md): if and try, the samplers, remote-fetch,
// and the report's engine section on the real content.

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "headless/HeadlessRunner.h"
#include "headless/Report.h"
#include "headless/Script.h"
#include "headless/ScriptRun.h"
#include "RunScript.h"
#include "support/EngineFixture.h"

namespace {

// Starts from an empty directory, removing what an earlier call with the same name left in this
// process. The process id separates test programs that run side by side.
std::filesystem::path tempDir(const std::string& name) {
    auto dir = std::filesystem::temp_directory_path() / ("drivesim-soak-test-" + name + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

RunResult runScript(const std::filesystem::path& dir, const std::string& text) { return runScriptIn(dir, text); }

// Reads a sample file with one JSON object on each line, in file order. A missing file gives an
// empty list, while a malformed line throws and so fails the test.
std::vector<nlohmann::json> readSamples(const std::filesystem::path& file) {
    std::vector<nlohmann::json> out;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty()) out.push_back(nlohmann::json::parse(line));
    }
    return out;
}

// Put in front of a script so that its own commands start only once the menu scene is loaded.
const char* const kMenu = "wait-until scenes.0.name == Menu timeout 5s\n";

// One script with its expected end. `name` is shown in the trace when a check fails, and `script`
// runs after kMenu.
struct FlowCase {
    const char* name;
    const char* script;
    int status;
    const char* failure;  ///< a part of the failure message, or empty
};

}  // namespace

TEST(FlowCommands, IfAndTryRunTheirCommandAsTheirCheckOrItsOutcomeSays) {
    // The scripts are built so that a wrong branch shows in the status. In the skipped quit case,
    // for example, the impossible check after it must still fail the run with status 1, which it
    // could not do if quit had ended the run first.
    const FlowCase cases[] = {
        {"if taken: its command fails the run", "if frames >= 0 expect frames < 0\n", 1, "expected frames < 0"},
        {"if not taken: the run goes on", "if frames < 0 expect frames < 0\nexpect frames >= 0\n", 0, ""},
        {"if not taken skips a quit", "if frames < 0 quit\nexpect frames < 0\n", 1, "expected frames < 0"},
        // Decided once: the inner wait runs to its end although the check stops holding meanwhile.
        {"if decides once", "if frames < 5 wait-until frames >= 20 timeout 5s\nexpect frames >= 20\n", 0, ""},
        {"a failing wait without try", "wait-until frames < 0 timeout 0.1s\n", 1, "timed out"},
        {"try: the failure is logged and the run goes on",
         "try wait-until frames < 0 timeout 0.1s\nexpect-log \"Script: try: \"\nexpect frames > 5\n", 0, ""},
        {"try: a command that succeeds is the command", "try wait-until frames >= 20 timeout 5s\nexpect frames >= 20\n", 0, ""},
        // Without a store the manager never asks; remote-fetch says so rather than logging errors.
        {"remote-fetch without a store", "remote-fetch\n", 1, "no remote store is configured"},
    };
    const auto dir = tempDir("flow");
    for (const FlowCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one directory, so the data is removed to keep a choice stored by one
        // from reaching the next. The script and the report are simply written again.
        std::filesystem::remove_all(dir / "data");
        const RunResult r = runScript(dir, std::string(kMenu) + c.script);
        EXPECT_EQ(r.status, c.status) << r.failure;
        // An empty text means that no failure message is expected, so there is nothing to search
        // for.
        if (*c.failure) {
            EXPECT_NE(r.failure.find(c.failure), std::string::npos) << r.failure;
        }
        // Holds for the failing cases too: a failed check, a time-out or a failure caught by try
        // must not be logged as an error.
        EXPECT_EQ(r.report["logCounts"]["error"], 0);
    }
    std::filesystem::remove_all(dir);
}

TEST(FlowCommands, BadLinesAreRefusedBeforeTheRun) {
    // `message` is a part of the refusal. For a fault in the inner command, such as the negative
    // wait, the text has to carry the outer command's name in front.
    const struct {
        const char* line;
        const char* message;
    } cases[] = {
        {"if", "expected if PATH OP VALUE COMMAND"},
        {"if frames == 1", "expected if PATH OP VALUE COMMAND"},
        {"if frames ~ 1 quit", "unknown comparison"},
        {"if frames < yes quit", "only numbers compare"},
        {"if frames == 1 fly", "if: unknown command \"fly\""},
        {"if frames == 1 wait -1", "if: "},
        {"if frames == 1 if frames == 2 quit", "cannot be another if or try"},
        {"if frames == 1 try quit", "cannot be another if or try"},
        {"try", "expected try COMMAND"},
        {"try try quit", "cannot be another if or try"},
        {"try place-car 1 2", "try: expected place-car X Y Z YAW"},
        {"sample-every 10 f.jsonl", "expected sample-every Ss FILE"},
        {"sample-every 0.5s f.jsonl", "at least 1s apart"},
        {"sample-every 10s", "expected sample-every Ss FILE"},
        {"sample-every 10s \"\"", "the file name is empty"},
        {"sample first", "expected sample TAG FILE"},
        {"remote-fetch now", "expected remote-fetch (no arguments)"},
    };
    // Supplies the command table to the parser and is never run, so the lines are judged by
    // parsing alone.
    ScriptRun run({});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        auto script = Script::parse(std::string(c.line) + "\n", "bad.txt", run.commands());
        ASSERT_FALSE(script);
        // Searching backwards from position 0 can only match at the start, so this is a prefix
        // test. The script has one line, hence the fixed number 1.
        EXPECT_EQ(script.error().message.rfind("bad.txt:1: ", 0), 0u) << script.error().message;
        EXPECT_NE(script.error().message.find(c.message), std::string::npos) << script.error().message;
    }
}

TEST(FlowCommands, MutatedLinesAreAcceptedOrRefusedNamingTheirLine) {
    const std::string seeds[] = {
        "if nativeAd.shown == true tap NativeAdCanvas/NativeAd/AdCloseIcon\n",
        "if popup.title == \"Rate us\" tap No\n",
        "try drive-to -22 300 timeout 120s\n",
        "try wait-until game.lastZoneLoaded == Forest timeout 30s\n",
        "if shell.screen.kind == video shell-screen close\nsample-every 600s s.jsonl\nsample menu-first s.jsonl\n",
    };
    // A braced list of characters has no terminator, so std::size counts exactly these entries.
    // The zero byte is a deliberate one and reaches the text because insert takes a count and a
    // character.
    const char interesting[] = {'"', '\\', '#', ' ', 'f', 'i', 't', 'r', 'y', '=', '<', '1', '\0', '\x80', '\xff'};
    ScriptRun run({});
    std::mt19937 random(4242);
    int accepted = 0, refused = 0;
    for (int i = 0; i < 4000; ++i) {
        std::string text = seeds[static_cast<std::size_t>(i) % std::size(seeds)];
        // The limit is drawn again at each check, so the first edit always happens and later ones
        // become less likely. There are at most six, since no draw exceeds that. Drawing it once
        // instead would change the whole random sequence.
        for (int edit = 0; edit < 1 + static_cast<int>(random() % 6); ++edit) {
            // The position may equal the size, which allows edits at the very end and keeps the
            // modulo from being zero when the text is empty.
            const std::size_t at = random() % (text.size() + 1);
            switch (random() % 4) {
                case 0: text.insert(at, 1, interesting[random() % std::size(interesting)]); break;
                case 1: if (at < text.size()) text.erase(at, 1 + random() % 8); break;
                // Puts in the openings of if and try themselves, which leads to nested forms that
                // the parser has to refuse.
                case 2: text.insert(at, random() % 2 ? " if frames == 1 " : " try "); break;
                default: text.insert(at, text.substr(at, random() % 32)); break;
            }
        }
        auto script = Script::parse(text, "fuzz.txt", run.commands());
        if (script) {
            ++accepted;
            continue;
        }
        ++refused;
        // Only the file name is fixed here, as one seed has several lines and the error may be on
        // any of them.
        ASSERT_EQ(script.error().message.rfind("fuzz.txt:", 0), 0u) << script.error().message;
    }
    // Guards the test itself: if nearly all texts went one way, the other outcome would hardly be
    // exercised.
    EXPECT_GT(accepted, 100);
    EXPECT_GT(refused, 100);
}

// A traffic game and back to the menu, with the samplers on: the menu's counts after it are the
// menu's counts before it (nothing the game made outlives it), and the game's show its world.
TEST(EngineReport, TheMenuCountsTheSameBeforeAndAfterAGame) {
    const auto dir = tempDir("engine");
    const std::string samples = (dir / "samples.jsonl").string();
    // Both menu samples follow a wait of 65 seconds on the menu, so they compare it in like
    // conditions. The if lines close screens that may or may not appear, such as the privacy
    // screen and the ads, so that the taps after them reach the intended buttons.
    const std::string script = std::string(kMenu) +
                               "sample-every 5s " + samples + "\n"
                               "if privacy.screenShown == true tap Agree\n"
                               "wait 65s\n"
                               "sample before " + samples + "\n"
                               "expect engine.bodies == 0\n"
                               "tap DRIVE\n"
                               "wait 1s\n"
                               "if nativeAd.shown == true tap NativeAdCanvas/NativeAd/AdCloseIcon\n"
                               "wait 2\n"
                               "tap TRAFFIC_MODE\n"
                               "wait-until game.gameSceneLoadedFrame != null timeout 30s\n"
                               "wait 5s\n"
                               "sample game " + samples + "\n"
                               "tap PAUSE\n"
                               "wait 2\n"
                               "if shell.screen.kind == interstitial shell-screen close\n"
                               "wait 1s\n"
                               "if nativeAd.shown == true back\n"
                               "wait 1\n"
                               "tap Exit\n"
                               "wait-until menu.panel == main timeout 20s\n"
                               "wait 1s\n"
                               "if nativeAd.shown == true tap NativeAdCanvas/NativeAd/AdCloseIcon\n"
                               "wait 65s\n"
                               "sample after " + samples + "\n";
    const RunResult r = runScript(dir, script);
    ASSERT_EQ(r.status, 0) << r.failure;
    EXPECT_GT(r.report["engine"]["rssKb"], 1000);
    nlohmann::json before, game, after;
    std::vector<double> every;
    for (const nlohmann::json& s : readSamples(samples)) {
        // The tag given to sample comes back as the kind, and periodic samples have the kind
        // "every". An object still null after the loop means that its sample was never written.
        if (s["kind"] == "before") before = s;
        if (s["kind"] == "game") game = s;
        if (s["kind"] == "after") after = s;
        if (s["kind"] == "every") every.push_back(s["simulatedSeconds"].get<double>());
    }
    ASSERT_TRUE(before.is_object() && game.is_object() && after.is_object());
    // Compares only counts of engine objects. Memory use is left out, because a process may keep
    // freed memory and so need not return to its earlier size.
    for (const char* count : {"entities", "components", "bodies", "colliders", "frameTasks", "voices", "audioSources"}) {
        SCOPED_TRACE(count);
        EXPECT_EQ(after["engine"][count], before["engine"][count]);
    }
    EXPECT_EQ(after["scenes"], before["scenes"]);
    // The traffic game: its cars are bodies and sound voices, its zones colliders.
    EXPECT_GT(game["engine"]["bodies"].get<int>(), 10);
    EXPECT_GT(game["engine"]["voices"].get<int>(), 10);
    EXPECT_GT(game["engine"]["colliders"].get<int>(), 100);
    // The menu sample is the baseline here, so the check doesn't depend on how many entities the
    // menu happens to have.
    EXPECT_GT(game["engine"]["entities"].get<int>(), before["engine"]["entities"].get<int>());
    // The periodic samples, on every multiple of five simulated seconds after the command.
    ASSERT_GE(every.size(), 25u);
    // Allows one frame at 60 per second plus rounding. Sample 24 is expected at 125 seconds with
    // the same tolerance as sample 0 at 5, so lateness may not add up over the run.
    for (std::size_t i = 0; i < every.size(); ++i) EXPECT_NEAR(every[i], 5.0 * static_cast<double>(i + 1), 1.0 / 60.0 + 1e-6);
    std::filesystem::remove_all(dir);
}

// The report lives as long as the run (the window's: the whole session): its scene events keep
// at least the last ones asked for and count those let go of.
class ReportSceneEvents : public EngineFixture {};

TEST_F(ReportSceneEvents, KeepAtLeastTheLastOnesAndCountTheRest) {
    // Created before the first load so that it can see all the scene events; 4 is the number of
    // latest events it has to keep.
    Report report(engine(), 4);
    for (int i = 0; i < 12; ++i) {
        engine().scenes().loadScene(i % 2 ? "Alpha" : "Beta", engine::LoadMode::Single);
        // Steps a frame after each request so that the load takes effect before the next one is
        // made.
        frames(1);
    }
    const nlohmann::json r = report.build();
    const nlohmann::json& events = r["sceneEvents"];
    // Between 4 and 7 events may remain, and the dropped ones must be a multiple of 4. Together
    // this fixes the split: of 23 events, 16 are dropped and 7 kept, since dropping 20 would leave
    // only 3.
    ASSERT_GE(events.size(), 4u);
    ASSERT_LT(events.size(), 8u);
    EXPECT_GT(r["sceneEventsDropped"].get<int>(), 0);
    EXPECT_EQ(r["sceneEventsDropped"].get<int>() % 4, 0);
    EXPECT_EQ(events.back()["event"], "loaded");
    // The last pass has i at 11, which is odd, so Alpha is the newest scene. This shows that the
    // oldest events are the ones let go.
    EXPECT_EQ(events.back()["name"], "Alpha");
    // Equal frame numbers are allowed, as several events can fall in one frame.
    for (std::size_t i = 1; i < events.size(); ++i) EXPECT_GE(events[i]["frame"], events[i - 1]["frame"]);
}
