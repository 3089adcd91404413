// The executable as a person starts it with bad input: every bad option or script ends at once
// with status 2 and one short line on stderr, and bad options leave the data directory untouched.

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "RunProgram.h"

namespace {

// Starts the built program through app_test::runProgram and judges it by its exit status, stdout
// and stderr. Two tables of cases feed two parameterised suites: one for game options and scripts,
// one for the subcommands. For each row the fixture makes a folder of its own, the test body swaps
// placeholder words for paths in that folder, runs the program once and compares the result with
// the row. The folder name joins the process id and the case name, so case names must be unique
// within a suite and usable as file names.
struct BadCommandLine {
    const char* name;
    std::vector<std::string> args;  ///< after `drivesim --headless`; DATA and SCRIPT are replaced
    const char* message;            ///< part of the line on stderr
    // Null also means that the test appends --data-dir itself and afterwards checks that the
    // directory was not made.
    const char* script = nullptr;   ///< written to SCRIPT
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter; without it a
// failure would show the struct's raw bytes.
void PrintTo(const BadCommandLine& c, std::ostream* os) { *os << c.name; }

class BadCommandLines : public ::testing::TestWithParam<BadCommandLine> {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("drivesim-cli-" + std::to_string(::getpid()) + "-" + GetParam().name);
        // A killed run may have left a folder under the same process id and name; stale files
        // there could make the data directory check fail.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::filesystem::path dir_;
};

TEST_P(BadCommandLines, ExitWithStatusTwoAndOneShortLine) {
    const BadCommandLine& c = GetParam();
    const auto data = dir_ / "data";
    const auto script = dir_ / "script.txt";
    // Binary mode keeps bytes such as \xff\xfe as written. The temporary stream closes at the end
    // of the statement, so the script is complete on disk before the program starts.
    if (c.script) std::ofstream(script, std::ios::binary) << c.script;
    std::vector<std::string> args{DRIVESIM_EXE, "--headless"};
    for (const std::string& a : c.args) {
        // Only a whole argument is replaced: DATA as a word of its own becomes the path, while
        // --data-dir=DATA would go through unchanged.
        if (a == "DATA") {
            args.push_back(data.string());
        } else if (a == "SCRIPT") {
            args.push_back(script.string());
        } else {
            args.push_back(a);
        }
    }
    // Cases with a script name the directory themselves through DATA. For the others it goes last,
    // so the case that ends in a bare --mode is followed by another option's name, not by
    // something that could pass for its value.
    if (!c.script) {
        args.push_back("--data-dir");
        args.push_back(data.string());
    }
    const app_test::ProgramRun run = app_test::runProgram(args, dir_);
    EXPECT_EQ(run.status, 2) << run.err;
    // Must stop the test here: for an empty string find gives npos and size() - 1 wraps round to
    // the same value, so the one-line check below would pass.
    ASSERT_FALSE(run.err.empty());
    // The first newline has to be the last character, which rules out both a second line and a
    // missing line end.
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "more than one line: " << run.err;
    EXPECT_LE(run.err.size(), 160u) << run.err;
    // Searching backwards from position 0 can match only at the very start, so this is a "starts
    // with" test.
    EXPECT_EQ(run.err.rfind("drivesim: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    // A bad option is refused before the game touches its data directory.
    if (!c.script) {
        // SetUp makes only dir_, so if data exists the program created it.
        EXPECT_FALSE(std::filesystem::exists(data)) << run.err;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadCommandLines,
    ::testing::Values(
        BadCommandLine{"DtNaN", {"--dt", "nan"}, "--dt: nan is not a finite number"},
        BadCommandLine{"DtInfinite", {"--dt", "inf"}, "--dt: inf is not a finite number"},
        BadCommandLine{"DtOutOfRange", {"--dt", "5"}, "--dt: 5 is not from 0.0001 to 1"},
        BadCommandLine{"DtNotANumber", {"--dt", "fast"}, "--dt: \"fast\" is not a number"},
        BadCommandLine{"SecondsNaN", {"--seconds", "nan"}, "--seconds: nan is not a finite number"},
        BadCommandLine{"SecondsHuge", {"--seconds", "1e999"}, "--seconds: 1e999 is not a finite number"},
        BadCommandLine{"SecondsNegative", {"--seconds", "-2"}, "--seconds: -2 is less than 0"},
        BadCommandLine{"FramesNotANumber", {"--frames", "lots"}, "--frames: \"lots\" is not a whole number"},
        BadCommandLine{"FramesOverflow", {"--frames", "99999999999999999999"}, "out of range"},
        BadCommandLine{"FramesNegative", {"--frames", "-1"}, "--frames: -1 is less than 0"},
        BadCommandLine{"DataDirEmpty", {"--data-dir", ""}, "--data-dir: needs a directory"},
        BadCommandLine{"ReportEmpty", {"--report", ""}, "--report: needs a file"},
        BadCommandLine{"UnknownOption", {"--turbo"}, "--turbo"},
        BadCommandLine{"MissingValue", {"--mode"}, "--mode"},
        BadCommandLine{"UnknownMode", {"--mode", "race"}, "--mode: race not in"},
        BadCommandLine{"MissingScript", {"--script", "/nonexistent/script.txt"}, "--script"},
        BadCommandLine{"AtWithoutScreenshot", {"--at", "2"}, "--at requires --screenshot"},
        BadCommandLine{"AtNaN", {"--screenshot", "x.png", "--at", "nan"}, "--at: nan is not a finite number"},
        BadCommandLine{"BadSize", {"--size", "0x0"}, "--size"},
        BadCommandLine{"ScriptNotUtf8", {"--data-dir", "DATA", "--script", "SCRIPT"}, "script.txt:2: the line is not UTF-8",
                       "wait 1\nexpect frames == \xff\xfe\n"},
        BadCommandLine{"ScriptWaitOverflow", {"--data-dir", "DATA", "--script", "SCRIPT"}, "script.txt:1: wait 9223372036854775807 is out of range",
                       "wait 9223372036854775807\n"},
        BadCommandLine{"ScriptNumberOutOfRange", {"--data-dir", "DATA", "--script", "SCRIPT"}, "script.txt:1: the number 1e999 is out of range",
                       "expect frames < 1e999\n"},
        BadCommandLine{"ScriptScreenshotHeadless", {"--data-dir", "DATA", "--script", "SCRIPT"}, "script.txt:1: screenshot needs the window",
                       "screenshot shot.png\n"}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace

namespace {

// The commands, as a person runs them: `--help` prints the command's usage; bad arguments and a
// car that cannot be read end with status 2 and one line naming the command; game options do
// not mix with a command.
struct CommandCase {
    const char* name;
    std::vector<std::string> args;  ///< after `drivesim`; CONTENT is replaced by a small content folder
    int status;
    const char* out;  ///< part of stdout
    // Null ends the test after the stdout check, so the checks on the error line and the data
    // directory run only for refused commands.
    const char* err;        ///< the start of the one line on stderr; nullptr: stderr is empty
    // Kept apart from err because the full path of the temporary folder stands between the two
    // parts, as in "proving-ground: ", then the path, then "content/None.json: cannot read the car
    // template".
    const char* says = "";  ///< part of that line
};

void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.name; }

// Builds a content folder with one good car and three faulty ones, so each refusal can be traced
// to a single fault.
class Commands : public ::testing::TestWithParam<CommandCase> {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() / ("drivesim-commands-" + std::to_string(::getpid()) + "-" + GetParam().name);
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_ / "content" / "cars");
        // Writes a car template whose one component names its settings file, e.g. "settingsFile":
        // "cars/car.json". The text is inserted without escaping, so it must not contain quotes or
        // backslashes.
        const auto car = [this](const std::string& name, const std::string& settings) {
            std::ofstream(dir_ / "content" / name) << R"({"components": [{"type": "VehicleController", "fields": {"settingsFile": ")"
                                                   << settings << R"("}}]})";
        };
        car("Car.json", "cars/car.json");
        car("BadCar.json", "cars/bad.json");
        car("DeepCar.json", "cars/deep.json");
        std::ofstream(dir_ / "content" / "cars" / "car.json") << R"({"mass": 1400})";
        // Ends straight after the colon, so the parser runs out of input where a value should be.
        std::ofstream(dir_ / "content" / "cars" / "bad.json") << R"({"mass": )";
        // The brackets balance, so this is well-formed JSON; only its depth of 1000, against the
        // limit of 128 in the expected message, gets it refused.
        std::ofstream(dir_ / "content" / "cars" / "deep.json") << std::string(1000, '[') << std::string(1000, ']');
        // Parses without error but lists no components, which separates "no controller" from
        // "cannot be read".
        std::ofstream(dir_ / "content" / "NoController.json") << R"({"components": []})";
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::filesystem::path dir_;
};

TEST_P(Commands, PrintTheirUsageAndRefuseBadArgumentsInOneLine) {
    const CommandCase& c = GetParam();
    std::vector<std::string> args{DRIVESIM_EXE};
    for (const std::string& a : c.args) args.push_back(a == "CONTENT" ? (dir_ / "content").string() : a);
    const app_test::ProgramRun run = app_test::runProgram(args, dir_);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_NE(run.out.find(c.out), std::string::npos) << run.out;
    if (!c.err) {
        EXPECT_EQ(run.err, "");
        return;
    }
    // The prefix is not empty in any refused case, so this also fails when stderr is empty, which
    // the newline check below would let through.
    EXPECT_EQ(run.err.rfind(c.err, 0), 0u) << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "not one line: " << run.err;
    EXPECT_FALSE(std::filesystem::exists(dir_ / "data")) << run.err;
}

// Help and the one full proving-ground run expect status 0 and a silent stderr; the rest expect 2,
// whether the fault lies in the arguments or in the car's files. A new CONTENT case can use only
// the templates that SetUp writes.
INSTANTIATE_TEST_SUITE_P(
    Cases, Commands,
    ::testing::Values(
        CommandCase{"Help", {"--help"}, 0, "proving-ground", nullptr},
        CommandCase{"PrefsHelp", {"prefs", "--data-dir", "data", "--help"}, 0, "usage: drivesim prefs [--data-dir DIR]", nullptr},
        CommandCase{"ProvingGroundHelp", {"proving-ground", "-h"}, 0, "usage: drivesim proving-ground [--json]", nullptr},
        CommandCase{"ProvingGroundRuns", {"proving-ground", "--json", "--content", "CONTENT", "--car", "Car.json"}, 0,
                    "\"brake_100_abs_m\":", nullptr},
        CommandCase{"PrefsUnknownCommand", {"prefs", "--data-dir", "data", "show"}, 2, "",
                    "prefs: unknown command \"show\" (see drivesim prefs --help)"},
        CommandCase{"PrefsUnknownOption", {"prefs", "--data-dir", "data", "list", "--verbose"}, 2, "",
                    "prefs: The following argument was not expected: --verbose (see drivesim prefs --help)"},
        CommandCase{"PrefsAfterAGameOption", {"--headless", "prefs", "--data-dir", "data", "list"}, 2, "", "prefs: prefs excludes --headless"},
        CommandCase{"ProvingGroundMissingValue", {"proving-ground", "--car"}, 2, "",
                    "proving-ground: --car: 1 required TEXT missing (see drivesim proving-ground --help)"},
        CommandCase{"ProvingGroundEmptyCar", {"proving-ground", "--car", ""}, 2, "", "proving-ground: --car: needs a car template"},
        CommandCase{"ProvingGroundUnknownOption", {"proving-ground", "--frames", "3"}, 2, "",
                    "proving-ground: The following arguments were not expected: 3 --frames"},
        CommandCase{"ProvingGroundNoSuchCar", {"proving-ground", "--content", "CONTENT", "--car", "None.json"}, 2, "",
                    "proving-ground: ", "content/None.json: cannot read the car template"},
        CommandCase{"ProvingGroundNoController", {"proving-ground", "--content", "CONTENT", "--car", "NoController.json"}, 2, "",
                    "proving-ground: NoController.json: the template has no VehicleController on its root"},
        CommandCase{"ProvingGroundBadSettings", {"proving-ground", "--content", "CONTENT", "--car", "BadCar.json"}, 2, "",
                    "proving-ground: ", "content/cars/bad.json: not valid JSON"},
        CommandCase{"ProvingGroundDeepSettings", {"proving-ground", "--content", "CONTENT", "--car", "DeepCar.json"}, 2, "",
                    "proving-ground: ", "content/cars/deep.json: nests deeper than 128 levels"}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
