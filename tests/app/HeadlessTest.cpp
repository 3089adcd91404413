// The headless runner on the real content, and its script language.

#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>

#include <gtest/gtest.h>

#include "headless/HeadlessRunner.h"
#include "headless/Script.h"
#include "headless/ScriptRun.h"
#include "RunScript.h"

namespace {

// The process id keeps parallel test processes apart and the name keeps tests of one process
// apart. Whatever an earlier run left under the same path is removed before the directory is made,
// so a test starts without old settings, locks or reports. A second call with a name already used
// in the process empties the first caller's directory.
std::filesystem::path tempDir(const std::string& name) {
    auto dir = std::filesystem::temp_directory_path() / ("drivesim-test-" + name + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

// Each call works in an emptied directory, so a test that runs two scripts, as the quit test does,
// does not carry saved state from one to the other.
RunResult runScript(const std::string& name, const std::string& text) { return runScriptIn(tempDir(name), text); }

}  // namespace

TEST(Headless, StartsFromTheStartUpSceneAndReachesTheMenu) {
    // A bare number counts frames and a number with "s" counts seconds. The wait ends as soon as
    // the first loaded scene is the menu, and the ten further frames would show a scene that loads
    // or unloads late.
    auto r = runScript("menu", "wait-until scenes.0.name == Menu timeout 5s\nwait 10\n");
    ASSERT_EQ(r.status, 0) << r.failure;
    // The whole array is compared, so this also proves that the start-up scene is gone and that
    // nothing else is loaded beside the menu.
    EXPECT_EQ(r.report["scenes"], nlohmann::json::parse(R"([{"index": 1, "name": "Menu"}])"));
    // The start-up scene loads plainly in frame 1, then the menu asynchronously, replacing it.
    const auto& events = r.report["sceneEvents"];
    // This has to stop the test: the report is read through a const reference, and indexing a
    // const JSON array past its end is undefined behaviour.
    ASSERT_GE(events.size(), 5u);
    // Frame 0 means that the load was requested before the first frame ran; the matching "loaded"
    // event follows in frame 1.
    EXPECT_EQ(events[0], nlohmann::json::parse(R"({"frame": 0, "event": "load-started", "index": 0, "name": "StartScene", "mode": "single", "async": false})"));
    EXPECT_EQ(events[1]["event"], "loaded");
    EXPECT_EQ(events[1]["frame"], 1);
    EXPECT_EQ(events[2], nlohmann::json::parse(R"({"frame": 1, "event": "load-started", "index": 1, "name": "Menu", "mode": "single", "async": true})"));
    EXPECT_EQ(events[3]["event"], "unloaded");
    EXPECT_EQ(events[3]["name"], "StartScene");
    EXPECT_EQ(events[4]["event"], "loaded");
    EXPECT_EQ(events[4]["name"], "Menu");
    // The menu was requested in frame 1 and loads asynchronously, so frame 2 is the earliest it
    // can arrive. The exact frame is left open.
    EXPECT_GE(events[4]["frame"].get<int>(), 2);
    // These are checked for presence, as a value such as the wall time differs from run to run.
    for (const char* key : {"frames", "simulatedSeconds", "wallSeconds", "timeScale", "logCounts"}) EXPECT_TRUE(r.report.contains(key)) << key;
    EXPECT_EQ(r.report["logCounts"]["error"], 0);
}

TEST(Headless, AFailingCheckNamesItsLineAndFailsTheRun) {
    auto r = runScript("fail", "wait 1\n# a comment\nexpect frames > 100\n");
    EXPECT_EQ(r.status, HeadlessRunner::CheckFailed);
    // The script's 100 is printed as 100.0 because script numbers are read as floating point,
    // while the report's own frame counter stays a whole number.
    EXPECT_NE(r.failure.find("script.txt:3: expect frames > 100: expected frames > 100.0, but the value is 1"), std::string::npos) << r.failure;
    EXPECT_EQ(r.report["frames"], 1);  // the report is still written
}

TEST(Headless, AWaitThatTimesOutFailsTheRun) {
    // The start-up path leads to the menu, so the awaited name does not come up and the half
    // second runs out.
    auto r = runScript("timeout", "wait-until scenes.0.name == Garage timeout 0.5s\n");
    EXPECT_EQ(r.status, HeadlessRunner::CheckFailed);
    EXPECT_NE(r.failure.find("script.txt:1"), std::string::npos);
    EXPECT_NE(r.failure.find("timed out after 0.5"), std::string::npos) << r.failure;
}

// A session that ends as a player ends it, through the menu's exit question, ends with the
// script; a game that does not quit fails the wait.
TEST(Headless, ExpectQuitWaitsForTheGameToQuit) {
    // The dialog's buttons are swapped: the object named "No" reads "Yes" and quits.
    auto quits = runScript("quits", "wait-until menu.panel == main timeout 5s\ntap Agree\nwait 1\nback\nwait 1\n"
                                    "expect popup.buttons.0 == Yes\ntap No\nexpect-quit timeout 2s\n");
    // The script has no quit command of its own: the run succeeds because the game's quitting
    // satisfies the last step.
    EXPECT_EQ(quits.status, HeadlessRunner::Success) << quits.failure;
    auto stays = runScript("stays", "wait 1\nexpect-quit timeout 0.5s\n");
    EXPECT_EQ(stays.status, HeadlessRunner::CheckFailed);
    EXPECT_NE(stays.failure.find("script.txt:2"), std::string::npos) << stays.failure;
    EXPECT_NE(stays.failure.find("timed out after 0.5"), std::string::npos) << stays.failure;
    EXPECT_NE(stays.failure.find("waiting for the game to quit"), std::string::npos) << stays.failure;
}

TEST(Headless, KeysAndLogChecks) {
    // The key is held across exactly one frame, since a press and release without a wait between
    // them would leave no frame in which it is down.
    auto r = runScript("keys", "key down Escape\nwait 1\nkey up Escape\nwait 0.5s\nexpect-log \"Scene load requested\"\n");
    // Debug lines are below the default level, so the log check fails and says what it looked for.
    EXPECT_EQ(r.status, HeadlessRunner::CheckFailed);
    EXPECT_NE(r.failure.find("expected a log message containing \"Scene load requested\""), std::string::npos) << r.failure;
    // One frame of 1/60 s plus 0.5 s gives about 0.5167 s; the failing check adds no time. The
    // tolerance absorbs the rounding of summed frame steps.
    EXPECT_NEAR(r.report["simulatedSeconds"].get<double>(), 1.0 / 60.0 + 0.5, 1e-6);
}

struct BadLine {
    // The script text under test, which is placed as the second line of a two-line script.
    const char* line;
    // A part of the expected error, not the whole message, so wording around it can change.
    const char* message;
};

class BadScriptLine : public ::testing::TestWithParam<BadLine> {};

TEST_P(BadScriptLine, IsRefusedBeforeTheRunNamingTheLine) {
    // The run is built for its command table and is not started. Parsing alone has to find the
    // mistake, which is what lets a bad script stop before its first step.
    ScriptRun run({});  // every command of the runner
    auto script = Script::parse(std::string("wait 1\n") + GetParam().line + "\n", "s.txt", run.commands());
    ASSERT_FALSE(script);
    EXPECT_NE(script.error().message.find("s.txt:2: "), std::string::npos) << script.error();
    EXPECT_NE(script.error().message.find(GetParam().message), std::string::npos) << script.error();
}

// Some cases sit on a limit. "expect frames == " is 17 characters, so the first bad byte is number
// 18. 1000000001 is one frame past the maximum. 1e999 overflows a double, whereas 1e39 and 1e50
// fit a double but not a float, which is what positions and tilts must fit. Test names come from
// the position in the list, so a case added in the middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Cases, BadScriptLine,
                         ::testing::Values(BadLine{"fly 10", "unknown command \"fly\""},
                                           BadLine{"wait soon", "expected wait N"},
                                           BadLine{"wait -3", "expected wait N"},
                                           BadLine{"key press A", "expected key down KEY"},
                                           BadLine{"key down Hyper", "unknown key \"Hyper\""},
                                           BadLine{"expect frames ~ 3", "unknown comparison \"~\""},
                                           BadLine{"expect scenes.0.name < Menu", "only numbers compare with <"},
                                           BadLine{"expect-log", "expected expect-log TEXT"},
                                           BadLine{"expect x == \"open", "a quoted text is not closed"},
                                           BadLine{"quit now", "quit takes no arguments"},
                                           BadLine{"expect-quit soon", "expected expect-quit [timeout Ss]"},
                                           BadLine{"expect-quit timeout 1e999s", "expected expect-quit"},
                                           // Text that is not UTF-8 never reaches a message or the report.
                                           BadLine{"expect frames == \xff\xfe", "the line is not UTF-8 text (byte 18)"},
                                           BadLine{"expect-log \xc0\xaf", "not UTF-8"},           // overlong '/'
                                           BadLine{"expect-log \xed\xa0\x80", "not UTF-8"},      // a surrogate
                                           BadLine{"expect-log \xf4\x90\x80\x80", "not UTF-8"}, // past U+10FFFF
                                           BadLine{"expect-log \xe2\x82", "not UTF-8"},           // cut short
                                           // Numbers out of range are refused, not clamped.
                                           BadLine{"wait 9223372036854775807", "out of range: at most 1000000000 frames"},
                                           BadLine{"wait 99999999999999999999999", "out of range"},
                                           BadLine{"wait 1000000001", "out of range"},
                                           BadLine{"expect frames == 1e999", "the number 1e999 is out of range"},
                                           BadLine{"expect frames > -1e400", "out of range"},
                                           BadLine{"wait 1e999s", "expected wait N"},
                                           BadLine{"wait-until frames > 1 timeout 1e999s", "expected wait-until"},
                                           BadLine{"tilt 1e50 0 0", "three numbers"},
                                           BadLine{"tilt nan 0 0", "three numbers"},
                                           BadLine{"drag GAS inf 0", "numbers for DX and DY"},
                                           BadLine{"drive-to 1e39 0", "expected drive-to X Z"},
                                           BadLine{"drive-to-checkpoint 5", "expected drive-to-checkpoint [timeout Ss]"},
                                           BadLine{"drive-to-checkpoint timeout 1e999s", "expected drive-to-checkpoint"},
                                           BadLine{"drive-to-checkpoint timeout 0s", "expected drive-to-checkpoint"},
                                           BadLine{"screenshot shot.png", "screenshot needs the window"}),
                         [](const auto& param) { return "Line" + std::to_string(param.index); });

TEST(ReportChecks, CompareNumbersTextsAndMissingPaths) {
    const auto report = nlohmann::json::parse(R"({"a": {"b": [1, 2.5, "x", true, null]}})");
    struct Case {
        const char* text;
        bool holds;
    };
    // A path that leads nowhere reads as null: index 9 is past the end, so it equals null, yet it
    // fails an ordering such as > 0. Text fails an ordering against a number too. Quotes make a
    // value text, so "1" in quotes differs from the number 1, while x and "x" are the same text.
    const Case cases[] = {
        {"a.b.0 == 1", true},   {"a.b.1 > 2", true},     {"a.b.1 <= 2.5", true}, {"a.b.2 == x", true},
        {"a.b.2 == \"x\"", true}, {"a.b.2 != y", true},  {"a.b.3 == true", true}, {"a.b.4 == null", true},
        {"a.b.9 == null", true}, {"a.b.9 > 0", false},   {"a.b.2 > 0", false},    {"a.c == 1", false},
        {"a.b.0 == \"1\"", false},
    };
    for (const auto& c : cases) {
        // The check goes through the same word splitting as a script line, so the quoted cases
        // test the splitter and the comparison together.
        auto line = splitScriptLine(c.text);
        ASSERT_TRUE(line);
        auto check = ReportCheck::parse(line->words, 0);
        ASSERT_TRUE(check) << c.text;
        // Declared inside the loop so that a reason left by one case is not printed for the next.
        std::string why;
        EXPECT_EQ(check->holds(report, why), c.holds) << c.text << " (" << why << ")";
    }
}

TEST(Headless, ASecondGameOnTheSameDataDirectoryStops) {
    const auto dir = tempDir("locked");
    HeadlessOptions first;
    first.frames = 1;
    first.game.contentRoot = DRIVESIM_CONTENT_DIR;
    first.game.dataDir = dir / "data";
    // Building the runner is enough to claim the data directory: it has not run yet when the
    // second one is refused.
    HeadlessRunner running(first);
    HeadlessOptions second = first;
    HeadlessRunner blocked(second);
    // The refusal comes back as a status from run(), with the reason in failure(), and not as an
    // exception from the constructor.
    EXPECT_EQ(blocked.run(), HeadlessRunner::CannotStart);
    EXPECT_NE(blocked.failure().find("in use"), std::string::npos) << blocked.failure();
    // The refused runner must leave the first one's claim and files intact, so the first is run
    // last.
    EXPECT_EQ(running.run(), HeadlessRunner::Success);
}

TEST(Scripts, LargerThanTheLimitAreRefusedUnread) {
    ScriptRun run({});
    std::string text;
    while (text.size() <= Script::kMaxBytes) text += "wait 1\n";
    // Every line of the text is a valid command and the loop stops at most seven bytes past the
    // limit, so size is the one reason left to refuse it.
    auto script = Script::parse(text, "big.txt", run.commands());
    ASSERT_FALSE(script);
    EXPECT_NE(script.error().message.find("big.txt: the script is larger than 1024 KiB"), std::string::npos) << script.error();
    // A file that never ends is read only to the limit.
    auto endless = Script::load("/dev/zero", run.commands());
    ASSERT_FALSE(endless);
    EXPECT_NE(endless.error().message.find("larger than"), std::string::npos) << endless.error();
}

TEST(Scripts, NumbersWordsAndTextsReadAsTheyLook) {
    EXPECT_EQ(*parseScriptValue("2.5"), 2.5);
    // Negative zero compares equal to zero, so a check against 0 holds for either sign.
    EXPECT_EQ(*parseScriptValue("-0"), 0.0);
    EXPECT_EQ(*parseScriptValue("nan"), "nan");  // words, as before
    EXPECT_EQ(*parseScriptValue("inf"), "inf");
    EXPECT_EQ(*parseScriptValue("Menu"), "Menu");
    // Quotes keep digits as text; without them the same 5 would be a number.
    EXPECT_EQ(*parseScriptValue("\"5\""), "5");
    // A number too large for a double is an error and does not fall back to being a word, unlike
    // "nan" and "inf" above.
    EXPECT_FALSE(parseScriptValue("1e400"));
    // Where a number is required there is no word to fall back on, so "nan" is refused here though
    // parseScriptValue accepts it.
    EXPECT_FALSE(parseScriptNumber("nan"));
    // The whole text has to be the number; leading digits are not enough.
    EXPECT_FALSE(parseScriptNumber("12abc"));
    EXPECT_EQ(*parseScriptNumber("1e3"), 1000.0);
}

namespace {
/// A runner whose script can use the extra sections and commands of a test.
RunResult runWith(const std::string& name, const std::string& text, const std::function<void(HeadlessRunner&)>& setUp) {
    const auto dir = tempDir(name);
    // The temporary stream closes at the end of this statement, so the script is on disk before
    // the runner opens it.
    std::ofstream(dir / "script.txt") << text;
    HeadlessOptions options;
    options.script = dir / "script.txt";
    options.report = dir / "report.json";
    options.game.contentRoot = DRIVESIM_CONTENT_DIR;
    options.game.dataDir = dir / "data";
    RunResult result{};
    {
        HeadlessRunner runner(options);
        setUp(runner);
        result.status = runner.run();
        // Copied out here because the runner is destroyed at the end of this block, before the
        // report is read.
        result.failure = runner.failure();
    }
    // With exceptions off, malformed JSON yields a discarded value, and a missing file leaves the
    // report null. Either way the test fails on its own checks instead of throwing here.
    if (std::ifstream in(dir / "report.json"); in) result.report = nlohmann::json::parse(in, nullptr, false);
    return result;
}

class Throws final : public ScriptStep {
public:
    // No outcome is returned, so the runner has to deal with the exception itself.
    Outcome run(ScriptContext&) override { throw std::runtime_error("a step went wrong"); }
};
}  // namespace

TEST(Headless, OddTextInTheReportIsWrittenNotThrown) {
    // An entity name read from a file may be any bytes; the report and the check's message carry
    // it with U+FFFD in place of the bad ones.
    auto r = runWith("oddtext", "wait 2\nexpect odd == fine\n", [](HeadlessRunner& runner) {
        // Each of the two bad bytes is replaced on its own, so the checks below expect the
        // three-byte UTF-8 form of U+FFFD twice after "car".
        runner.report().addSection("odd", [] { return nlohmann::json("car\xff\xfe"); });
    });
    EXPECT_EQ(r.status, HeadlessRunner::CheckFailed);
    EXPECT_NE(r.failure.find("but the value is \"car\xef\xbf\xbd\xef\xbf\xbd\""), std::string::npos) << r.failure;
    // Stops the test if the report could not be parsed, since looking up a key in a discarded
    // value throws.
    ASSERT_TRUE(r.report.is_object());
    EXPECT_EQ(r.report["odd"], "car\xef\xbf\xbd\xef\xbf\xbd");
    EXPECT_EQ(r.report["frames"], 2);
}

TEST(Headless, AnExceptionEndsTheRunAsACrashWithTheReportWritten) {
    auto r = runWith("crash", "wait 3\nboom\nwait 5\n", [](HeadlessRunner& runner) {
        // The factory succeeds, so the script parses and the exception arises in the middle of the
        // run, when the step is executed.
        runner.commands().add("boom", [](const ScriptLine&) -> engine::Result<std::unique_ptr<ScriptStep>> {
            return std::unique_ptr<ScriptStep>(new Throws());
        });
    });
    EXPECT_EQ(r.status, HeadlessRunner::Crashed);
    EXPECT_EQ(r.failure, "crashed: a step went wrong");
    // Three frames and not eight: the wait after the throwing step was not carried out.
    EXPECT_EQ(r.report["frames"], 3);
}
