// Recordings of a session and their playback (docs/replay.md): a recorded run plays back to the
// same state from the recording alone, a changed input is found at the first kept hash after it,
// and the reader refuses damaged files with a message instead of crashing on them.

#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "ReplayOptions.h"
#include "headless/HeadlessRunner.h"
#include "headless/Replay.h"

namespace {

// Returns an empty directory under the system's temporary one. The process id in the name keeps
// test processes that run at the same time apart. Within one process a repeated name wipes the
// earlier directory, so the tests pass different names.
std::filesystem::path tempDir(const std::string& name) {
    auto dir = std::filesystem::temp_directory_path() / ("drivesim-replay-test-" + name + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

// Reads in binary mode so the bytes come back unchanged, which the test that edits a recording in
// place relies on. A file that cannot be opened gives an empty string, not an error.
std::string readText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// What a test checks after a run: `status` is the runner's exit status, or 2 when the recording or
// replay could not be prepared, and `report` stays null when no report file could be opened.
struct Outcome {
    int status = 0;
    std::string failure;
    nlohmann::json report;
};

// Runs one session to its end. The report path and the content root are set here and replace what
// the caller had put in `options`.
Outcome runHeadless(HeadlessOptions options, const std::filesystem::path& reportFile) {
    options.report = reportFile;
    options.game.contentRoot = DRIVESIM_CONTENT_DIR;
    Outcome out;
    {
        // The inner block destroys the runner before the report is opened, so whatever its
        // destructor closes or writes is finished by then. Status and failure are copied out while
        // the runner still exists.
        HeadlessRunner runner(std::move(options));
        out.status = runner.run();
        out.failure = runner.failure();
    }
    // With exceptions off, a broken report becomes a discarded JSON value instead of a throw from
    // this helper.
    if (std::ifstream in(reportFile); in) out.report = nlohmann::json::parse(in, nullptr, false);
    return out;
}

/// Runs `script` in a free game in `data`, recording it to `recording` when that is given.
Outcome record(const std::filesystem::path& dir, const std::string& script, const std::filesystem::path& data,
               const std::filesystem::path& recording, const std::string& mode = "free") {
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the runner opens the script.
    std::ofstream(dir / "script.txt") << script;
    HeadlessOptions options;
    options.script = dir / "script.txt";
    options.game.dataDir = data;
    // Any other mode, such as the empty one, leaves `options.mode` at its default. The text itself
    // still goes to prepareRecording below.
    if (mode == "free") options.mode = Manager_ScenarioLoader::GameMode::Free;
    if (auto prepared = prepareRecording(options, recording, mode, ""); !prepared) return {2, prepared.error().message, {}};
    return runHeadless(std::move(options), dir / "recorded.json");
}

// Sets neither a script nor a data directory: apart from the content root and the report path,
// what the replay needs has to come out of the recording through prepareReplay.
Outcome replayFile(const std::filesystem::path& dir, const std::filesystem::path& recording) {
    HeadlessOptions options;
    auto prepared = prepareReplay(options, recording);
    if (!prepared) return {2, prepared.error().message, {}};
    return runHeadless(std::move(options), dir / "replayed.json");
}

// A free game with input of every kind that enters from outside: keys, a HUD button held by a
// pointer, a tilt, focus notices, a shell callback, a pop-up answered with a tap, and the
// commands that act directly (place-car, popup).
constexpr const char* kSession = R"(wait-until game.gameSceneLoadedFrame != null timeout 20s
wait 10
key down Up
wait 1s
key up Up
press GAS
wait 40
release GAS
tilt 0.3 -1 0
focus lost
wait 5
focus gained
shell hideNavite
popup ok "Hello" "Fine"
wait 1
tap "Fine"
wait 1
place-car 20 1 30 90
key down Left
wait 0.5s
key up Left
wait 30
)";

}  // namespace

TEST(Replay, ARecordedSessionPlaysBackToTheSameStateFromTheRecordingAlone) {
    const auto dir = tempDir("roundtrip");
    const auto data = dir / "data";
    // A data directory with a stored choice: the recording keeps it, the replay starts from it.
    std::filesystem::create_directories(dir / "first");
    // Runs with an empty mode and taps Agree in the menu, which leaves stored data behind. The
    // next recording uses the same `data`, so its start state has something to keep.
    ASSERT_EQ(record(dir / "first", "wait-until menu.panel == \"main\" timeout 5s\ntap Agree\nwait 2\n", data, dir / "first.replay", "").status, 0);

    const Outcome recorded = record(dir, kSession, data, dir / "session.replay");
    ASSERT_EQ(recorded.status, 0) << recorded.failure;
    auto recording = replay::readRecording(dir / "session.replay");
    ASSERT_TRUE(recording) << recording.error().message;
    EXPECT_FALSE(recording->start.data.empty());
    // The protected store's key stays out of the recording; its entries are kept as values.
    EXPECT_FALSE(recording->start.data.count("store.key"));
    const std::string key = readText(data / "store.key");
    // The length is checked first because the search below is only meaningful for a full key: an
    // empty one would be found at position 0, and a short one would compare fewer than 64
    // characters.
    ASSERT_GE(key.size(), 64u);
    EXPECT_EQ(readText(dir / "session.replay").find(key.substr(0, 64)), std::string::npos);
    EXPECT_FALSE(recording->start.protectedValues.empty());
    EXPECT_EQ(recording->endFrames, recorded.report["frames"].get<std::int64_t>());
    // The report holds the hash as text and the recording as a number, so hashText brings the
    // number into the report's form.
    EXPECT_EQ(replay::hashText(recording->endHash), recorded.report["replay"]["stateHash"]);

    // Every kind of input reached the recording where it entered the engine.
    std::set<replay::Event::Kind> kinds;
    // Collects the command lines in the order they were recorded, since the comparison further
    // down is between vectors and checks order as well as content.
    std::vector<std::string> lines;
    for (const auto& frame : recording->frames) {
        for (const auto& e : frame.events) {
            kinds.insert(e.kind);
            if (e.kind == replay::Event::Kind::Run) lines.push_back(e.line);
        }
    }
    using K = replay::Event::Kind;
    // Screen has no command in kSession, so its event must be recorded without the script asking
    // for it; the frame step kind is not expected here.
    for (K kind : {K::Screen, K::Key, K::PointerDown, K::PointerUp, K::Tilt, K::Focus, K::Shell, K::Answer, K::Run}) {
        EXPECT_TRUE(kinds.count(kind)) << "no event of kind " << static_cast<int>(kind);
    }
    // Only the commands that act directly are kept as lines; the rest as their input.
    EXPECT_EQ(lines, (std::vector<std::string>{"popup ok \"Hello\" \"Fine\"", "place-car 20 1 30 90"}));

    // Plays the file back without the script or `data`. The final hash, the frame count and the
    // report's game and settings sections must match, and a null firstDifferentFrame means that no
    // kept hash differed on the way.
    const Outcome replayed = replayFile(dir, dir / "session.replay");
    ASSERT_EQ(replayed.status, 0) << replayed.failure;
    EXPECT_EQ(replayed.report["replay"]["stateHash"], recorded.report["replay"]["stateHash"]);
    EXPECT_EQ(replayed.report["replay"]["firstDifferentFrame"], nullptr);
    EXPECT_EQ(replayed.report["frames"], recorded.report["frames"]);
    EXPECT_EQ(replayed.report["game"], recorded.report["game"]);
    EXPECT_EQ(replayed.report["settings"], recorded.report["settings"]);

    // The same session again, in the same starting state, ends in the same state.
    const auto again = dir / "again";
    // The directory must exist before record() writes script.txt into it, as an output stream
    // creates no directories. The data is restored from the recording because the first run may
    // have changed `data` since its start.
    std::filesystem::create_directories(again);
    ASSERT_TRUE(replay::restoreDataDirectory(again / "data", recording->start.data, recording->start.protectedValues));
    // This is a live run of the script, not a playback, so it shows that the session itself is
    // repeatable from equal data.
    const Outcome second = record(again, kSession, again / "data", again / "session.replay");
    ASSERT_EQ(second.status, 0) << second.failure;
    EXPECT_EQ(second.report["replay"]["stateHash"], recorded.report["replay"]["stateHash"]);
}

TEST(Replay, AnInputMovedByOneFrameIsFoundAtTheFirstKeptHashAfterIt) {
    const auto dir = tempDir("moved");
    ASSERT_EQ(record(dir, kSession, dir / "data", dir / "session.replay").status, 0);
    // The first key press, one frame later.
    std::string text = readText(dir / "session.replay");
    const std::string press = "[\"key\",\"Up\",1]";
    const std::size_t at = text.find(press);
    ASSERT_NE(at, std::string::npos);
    // Cuts out the whole line around the match: from just after the previous newline up to, but
    // not including, its own newline. The replacement below therefore keeps the line structure of
    // the file.
    const std::size_t lineStart = text.rfind('\n', at) + 1;
    const std::size_t lineEnd = text.find('\n', at);
    const auto line = nlohmann::json::parse(text.substr(lineStart, lineEnd - lineStart));
    // The press must be the only event of its frame; otherwise moving the line would shift other
    // inputs with it and the difference could come from them.
    ASSERT_EQ(line["e"].size(), 1u) << "the press shares its frame: " << line.dump();
    const std::int64_t frame = line["f"];
    const auto next = nlohmann::json::parse(text.substr(lineEnd + 1, text.find('\n', lineEnd + 1) - lineEnd - 1));
    // The following frame line must leave room for the move. With the press on frame 100, a next
    // line at 101 would give two lines with the same frame, which the reader refuses as out of
    // order; 102 is the earliest that works.
    ASSERT_GT(next["f"].get<std::int64_t>(), frame + 1);
    nlohmann::json moved = line;
    moved["f"] = frame + 1;
    text.replace(lineStart, lineEnd - lineStart, moved.dump());
    std::ofstream(dir / "moved.replay", std::ios::binary) << text;

    auto recording = replay::readRecording(dir / "moved.replay");
    ASSERT_TRUE(recording) << recording.error().message;
    std::int64_t firstHashAfter = -1;
    // Looks for the first hash the unchanged recording kept after the original press. That is the
    // earliest point where playback can notice that the key arrived late.
    for (const auto& f : recording->frames) {
        if (f.hash && f.frame > frame) {
            firstHashAfter = f.frame;
            break;
        }
    }
    ASSERT_GE(firstHashAfter, 0);

    const Outcome replayed = replayFile(dir, dir / "moved.replay");
    EXPECT_EQ(replayed.status, exitstatus::kCheckFailed);
    // Recorded frames count from 0 and the message counts finished frames, so a hash stored at
    // frame 59 is reported as after frame 60. The trailing space keeps 60 from matching 600.
    EXPECT_NE(replayed.failure.find("the replay's state differs from the recording's after frame " + std::to_string(firstHashAfter + 1) + " "),
              std::string::npos)
        << replayed.failure;
    EXPECT_EQ(replayed.report["replay"]["firstDifferentFrame"], firstHashAfter + 1);
}

namespace {
// A valid first line. The refusal cases below replace parts of it by exact text, so a change in
// its spelling or spacing has to be carried over to them.
const std::string kHeader =
    R"({"format":"drivesim-replay","version":1,"hashEvery":60,"start":{"mode":"free","dt":0.016666666666666666,"seed":null,"drawSeed":0,"shell":"embedded","ads":null,"trafficCars":null,"timeZone":{"utcOffsetHours":1.0,"daylightSaving":false},"development":false,"wallClockMs":1798000000000,"data":{"prefs.json":"7b7d"}}})";
// A small complete recording: nine events on frame 0, a hash on frame 59 and the end line. The
// mangling test also starts from it. It must stay below kHeader, as constants in one file are
// initialized from top to bottom.
const std::string kGood = kHeader + "\n" +
                          R"({"f":0,"e":[["screen",1280,720,0,0,0,0],["key","Up",1],["down",3,10.5,20],["tilt",0.3,-1,0],["shell","callMsg","x"],["answer","callAbPath","",["a","b"]],["run","place-car 1 2 3 4"],["focus",0],["dt",0.02]]})" +
                          "\n" + R"({"f":59,"h":"00000000000000ff"})" + "\n" + R"({"end":60,"hash":"0123456789abcdef"})" + "\n";
}  // namespace

TEST(ReplayFile, ReadsWhatTheRecorderWrites) {
    auto r = replay::parseRecording(kGood, "good.replay");
    ASSERT_TRUE(r) << r.error().message;
    EXPECT_EQ(r->start.mode, "free");
    // File contents are stored as hexadecimal bytes: 7b 7d comes back as the two characters of an
    // empty JSON object.
    EXPECT_EQ(r->start.data.at("prefs.json"), "{}");
    EXPECT_DOUBLE_EQ(r->start.timeZone.utcOffsetHours, 1.0);
    // Only frames with something to keep have a line, so there are two entries although the
    // recording is 60 frames long.
    ASSERT_EQ(r->frames.size(), 2u);
    const auto& e = r->frames[0].events;
    ASSERT_EQ(e.size(), 9u);
    EXPECT_EQ(e[1].key, engine::Key::Up);
    EXPECT_FLOAT_EQ(e[2].values.x, 10.5f);
    EXPECT_EQ(e[2].id, 3);
    EXPECT_EQ(e[5].message.list, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(e[6].line, "place-car 1 2 3 4");
    EXPECT_EQ(r->frames[1].hash, 0xffu);
    EXPECT_EQ(r->endFrames, 60);
    EXPECT_EQ(r->endHash, 0x0123456789abcdefull);
}

TEST(ReplayFile, RefusesADamagedFileNamingItAndTheLine) {
    const std::string frame = R"({"f":0,"e":[["key","Up",1]]})";
    const std::string end = R"({"end":60,"hash":"0123456789abcdef"})";
    // Replaces the first occurrence of `from` in the header. `from` must be present: otherwise
    // find gives npos and replace throws.
    auto withStart = [](const std::string& from, const std::string& to) {
        std::string h = kHeader;
        h.replace(h.find(from), from.size(), to);
        return h;
    };
    struct Case {
        std::string text;
        std::string message;
    };
    const Case cases[] = {
        {"", "bad.replay: not a drivesim recording (it is empty)"},
        {"hello\n", "bad.replay: not a drivesim recording (the first line is not JSON)"},
        {R"({"format":"drivesim-prefs","version":1})" "\n", "bad.replay: not a drivesim recording"},
        {withStart("\"version\":1", "\"version\":2") + "\n" + end + "\n", "format version 2 is not the one this drivesim reads (1)"},
        {kHeader + "\n" + frame + "\n", "bad.replay: the recording has no end line (it was cut short)"},
        {kHeader + "\n" + frame + "\n" + frame + "\n" + end + "\n", "bad.replay:3: the frames are not in order"},
        {kHeader + "\n" + R"({"f":70})" "\n" + end + "\n", "bad.replay:3: a frame comes after the end"},
        {kHeader + "\n" + end + "\n" + frame + "\n", "bad.replay:3: there is more after the end line"},
        {kHeader + "\n" + R"({"f":0,"e":[["key","NoSuchKey",1]]})" "\n" + end + "\n", "bad.replay:2: \"NoSuchKey\" is not a key"},
        {kHeader + "\n" + R"({"f":0,"e":[["jump",1]]})" "\n" + end + "\n", "bad.replay:2: \"jump\" is not a kind of event"},
        {kHeader + "\n" + R"({"f":0,"e":[["down",1,1e300,0]]})" "\n" + end + "\n", "bad.replay:2: a pointer's x is out of range"},
        {kHeader + "\n" + R"({"f":0,"e":[["dt",0]]})" "\n" + end + "\n", "bad.replay:2: a frame's step is out of range"},
        {kHeader + "\n" + R"({"f":0,"e":[["run","wait 1\nquit"]]})" "\n" + end + "\n", "bad.replay:2: a command is not one line of text"},
        {kHeader + "\n" + R"({"f":-1})" "\n" + end + "\n", "bad.replay:2: the frame is out of range"},
        {kHeader + "\n" + R"({"end":60,"hash":"xyz"})" "\n", "bad.replay:2: the end's hash is not a hash of 16 hexadecimal digits"},
        {kHeader + "\n" + std::string(20, '[') + std::string(20, ']') + "\n", "bad.replay:2: the line nests deeper than 8 levels"},
        {withStart("\"prefs.json\"", "\"../prefs.json\"") + "\n" + end + "\n", "bad.replay:1: \"../prefs.json\" is not a file name"},
        {withStart("\"7b7d\"", "\"7g\"") + "\n" + end + "\n", "bad.replay:1: the data file prefs.json is not hexadecimal bytes"},
        {withStart("\"mode\":\"free\"", "\"mode\":\"drift\"") + "\n" + end + "\n", "bad.replay:1: \"drift\" is not a game mode"},
        {withStart("\"dt\":0.016666666666666666,", "") + "\n" + end + "\n", "bad.replay:1: \"dt\" is missing"},
    };
    for (const Case& c : cases) {
        auto r = replay::parseRecording(c.text, "bad.replay");
        ASSERT_FALSE(r) << c.text;
        // The expected text may be just a part of the message; the version case, for example,
        // leaves out the file name.
        EXPECT_NE(r.error().message.find(c.message), std::string::npos) << r.error().message;
    }
    // Past the size cap, refused before it is read.
    const auto dir = tempDir("large");
    {
        std::ofstream out(dir / "large.replay", std::ios::binary);
        // Seeking to the cap and writing one byte makes a file exactly one byte too large without
        // writing the bytes before it. The block closes the stream before the file is read.
        out.seekp(static_cast<std::streamoff>(replay::kMaxFileBytes));
        out.put('\n');
    }
    auto large = replay::readRecording(dir / "large.replay");
    ASSERT_FALSE(large);
    EXPECT_NE(large.error().message.find("the recording is larger than 64 MiB"), std::string::npos) << large.error().message;
}

TEST(ReplayFile, SurvivesMangledInput) {
    // Bytes flipped, dropped, repeated and cut: every result is a recording or an error naming
    // the file, never a crash or an exception.
    std::mt19937 random(22);
    const std::string alphabet = "{}[]\",:0123456789.-eE ntrufalsx\n\\";
    int accepted = 0;
    for (int i = 0; i < 4000; ++i) {
        std::string text = kGood;
        const int edits = 1 + static_cast<int>(random() % 4);
        // Stops when an edit has emptied the text, since the position is drawn modulo its size and
        // a modulo by zero is undefined.
        for (int k = 0; k < edits && !text.empty(); ++k) {
            const std::size_t at = random() % text.size();
            switch (random() % 5) {
                case 0: text[at] = alphabet[random() % alphabet.size()]; break;
                case 1: text.erase(at, 1 + random() % 8); break;
                // Repeats up to 39 bytes at their own position. substr makes a copy first, so
                // inserting into the same string is well defined.
                case 2: text.insert(at, text.substr(at, std::min<std::size_t>(text.size() - at, random() % 40))); break;
                case 3: text.resize(at); break;
                default: text[at] = static_cast<char>(random() % 256); break;
            }
        }
        // Starts as an error so that the result can be declared outside the macro, whose statement
        // has a scope of its own, and still be read afterwards.
        engine::Result<replay::Recording> r = engine::makeError("not run");
        ASSERT_NO_THROW(r = replay::parseRecording(text, "mangled.replay")) << text;
        if (r) {
            ++accepted;
        } else {
            EXPECT_EQ(r.error().message.rfind("mangled.replay", 0), 0u) << r.error().message;
        }
    }
    // At least one text must have been refused; otherwise the error branch was never checked.
    EXPECT_LT(accepted, 4000);
}

TEST(Replay, TheSameTrafficGameWithTheSameSeedEndsInTheSameStateAndAnotherSeedInAnother) {
    const auto dir = tempDir("seeds");
    std::ofstream(dir / "script.txt") << "wait-until game.gameSceneLoadedFrame != null timeout 20s\nwait 3s\n";
    // Gives both seeds the same value and the run its own data directory, so no run starts from
    // what another one stored.
    auto run = [&](std::uint32_t seed, const std::string& name) {
        HeadlessOptions options;
        options.script = dir / "script.txt";
        options.mode = Manager_ScenarioLoader::GameMode::Traffic;
        options.game.seed = seed;
        options.game.drawSeed = seed;
        options.game.dataDir = dir / name;
        return runHeadless(std::move(options), dir / (name + ".json"));
    };
    const Outcome first = run(7, "first");
    const Outcome second = run(7, "second");
    const Outcome other = run(8, "other");
    ASSERT_EQ(first.status, 0) << first.failure;
    // Makes sure there is traffic to compare; with hardly any cars, equal colors and hashes would
    // say little about the seed.
    ASSERT_GT(first.report["game"]["trafficCars"].get<int>(), 5);
    EXPECT_EQ(second.report["replay"]["stateHash"], first.report["replay"]["stateHash"]);
    EXPECT_EQ(second.report["game"]["trafficColors"], first.report["game"]["trafficColors"]);
    EXPECT_NE(other.report["replay"]["stateHash"], first.report["replay"]["stateHash"]);
}
