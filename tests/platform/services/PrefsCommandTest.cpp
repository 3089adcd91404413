// The prefs command: its main paths through the real stores, and its errors.

#include <random>
#include <sstream>

#include "ServicesTestSupport.h"
#include "platform/services/Services.h"

namespace services::test {
namespace {

// Runs runPrefsCommand in-process on stores in the fixture's data directory and checks its exit
// status and the exact text on both output streams. The helpers put the directory in front of the
// arguments, call the command with string streams and hand all three results back as one value.
// The store key travels through an environment variable, so a test can open the same stores with
// the same key and look at what was written. Such an open must end before the next command,
// because a directory in use is refused. Status 0 means done, 1 a command that failed, and 2 a
// command line that was refused.
struct Outcome {
    int status;
    std::string out;
    std::string err;
};

class PrefsCommandTest : public StoresTest {
protected:
    // The key member is initialized when the fixture is constructed, so it is ready here. The last
    // argument of setenv makes it overwrite, which matters because tests in one process share the
    // environment and one of them leaves a different key there.
    void SetUp() override {
        StoresTest::SetUp();
        ::setenv(StoreKey::kEnvironmentVariable, key.toHex().c_str(), 1);
    }

    // Takes the arguments by value because it inserts into them. The option goes in front, so
    // {"get", "x"} becomes --data-dir, the path, get, x, and a "--" in a test's own words cannot
    // turn it into an operand.
    Outcome run(std::vector<std::string> args) {
        args.insert(args.begin(), {"--data-dir", dir.path().string()});
        return runRaw(args);
    }
    // Adds no data directory and registers no game keys, so the store follows from the flags or
    // from where the key already lies. Call it directly when the test is about --data-dir itself
    // or needs no directory.
    static Outcome runRaw(const std::vector<std::string>& args) {
        std::ostringstream out, err;
        const int status = runPrefsCommand(args, out, err);
        return {status, out.str(), err.str()};
    }

    // Google Test builds a new fixture for each test, so each test gets its own key. It has to
    // match the environment variable for open(key) to read the protected entries the command
    // wrote.
    StoreKey key = newKey();
};

TEST_F(PrefsCommandTest, SetGetListDeleteClear) {
    // With neither flag, a key that no store holds yet goes to the plain store. These four calls
    // also place options before and after the command and write the type both as two words and
    // with an equals sign.
    EXPECT_EQ(run({"set", "Agree to the privacy policy", "true", "--type", "bool"}).status, 0);
    EXPECT_EQ(run({"set", "--protected", "Units", "MPH"}).status, 0);
    EXPECT_EQ(run({"--protected", "set", "language", "2", "--type=int"}).status, 0);
    EXPECT_EQ(run({"set", "offset", "-5", "--type", "int"}).status, 0);

    EXPECT_EQ(run({"get", "Agree to the privacy policy"}).out, "true\n");
    EXPECT_EQ(run({"--protected", "get", "Units"}).out, "MPH\n");
    EXPECT_EQ(run({"get", "offset"}).out, "-5\n");
    // An existing key keeps its type.
    EXPECT_EQ(run({"--protected", "set", "language", "1"}).status, 0);
    {
        // The inner block closes the stores before the next run, which would otherwise end with
        // status 1 because the directory is in use.
        auto stores = open(key);
        EXPECT_EQ(stores->protectedPrefs().getInt("language"), 1);
        EXPECT_EQ(stores->protectedPrefs().getText("Units"), "MPH");
        EXPECT_TRUE(stores->prefs().getBool("Agree to the privacy policy"));
    }

    const Outcome list = run({"list"});
    EXPECT_EQ(list.status, 0);
    // Plain entries come before protected ones, and keys are in byte order within a store, so
    // "Units" precedes "language" because capitals sort before small letters. The store name is
    // padded to 10 characters and the type to 6.
    EXPECT_EQ(list.out,
              "plain     bool  Agree to the privacy policy = true\n"
              "plain     int   offset = -5\n"
              "protected text  Units = MPH\n"
              "protected int   language = 1\n");
    EXPECT_EQ(run({"--protected", "list"}).out, "protected text  Units = MPH\nprotected int   language = 1\n");

    EXPECT_EQ(run({"--protected", "delete", "Units"}).status, 0);
    EXPECT_EQ(run({"--protected", "get", "Units"}).status, 1);
    EXPECT_EQ(run({"--protected", "clear"}).status, 0);
    // Clearing with --protected must leave both plain entries in place.
    EXPECT_EQ(run({"list"}).out, "plain     bool  Agree to the privacy policy = true\nplain     int   offset = -5\n");
    EXPECT_EQ(run({"set", "--protected", "Volume", "0.5", "--type", "float"}).status, 0);
    // Without a flag, clear empties both stores. The protected Volume set just before is there to
    // show that, as the protected store was already empty.
    EXPECT_EQ(run({"clear"}).status, 0);
    EXPECT_EQ(run({"list"}).out, "");
}

TEST_F(PrefsCommandTest, MissingKeysFailWithAMessage) {
    // The wording follows the search: without a flag both stores were looked at, with a flag only
    // the named one. The status is 1 rather than 2 because the command line itself is well formed.
    const Outcome get = run({"get", "nothing"});
    EXPECT_EQ(get.status, 1);
    EXPECT_EQ(get.out, "");
    EXPECT_NE(get.err.find("no key \"nothing\" in either store"), std::string::npos) << get.err;
    const Outcome plain = run({"--plain", "get", "nothing"});
    EXPECT_EQ(plain.status, 1);
    EXPECT_NE(plain.err.find("no key \"nothing\" in the plain store"), std::string::npos) << plain.err;
    const Outcome del = run({"--protected", "delete", "nothing"});
    EXPECT_EQ(del.status, 1);
    EXPECT_NE(del.err.find("protected store"), std::string::npos) << del.err;
}

// The name becomes the suffix of the test name, so it must be unique and made of letters, digits
// or underscores. The expected text needs to be just a part of the error message.
struct BadArguments {
    const char* name;
    std::vector<std::string> args;
    const char* expected;
};

// Google Test finds this by argument-dependent lookup, so it must stay in the namespace of the
// type. A failure then shows the case name instead of a byte dump.
void PrintTo(const BadArguments& c, std::ostream* os) { *os << c.name; }

class PrefsCommandArguments : public PrefsCommandTest, public ::testing::WithParamInterface<BadArguments> {};

// A refusal has to come before anything is saved: the directory starts without a preferences file,
// and it must still have none afterwards.
TEST_P(PrefsCommandArguments, AreRefusedWithUsageAndTouchNothing) {
    const Outcome outcome = run(GetParam().args);
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.out, "");
    EXPECT_NE(outcome.err.find(GetParam().expected), std::string::npos) << outcome.err;
    // Searching backwards from position 0 can match only at the start, so this is a starts-with
    // test.
    EXPECT_EQ(outcome.err.rfind("prefs: ", 0), 0u) << outcome.err;
    // The first line break must also be the last character. For "prefs: x\n", which is 9
    // characters long, find returns 8, and an earlier break would give a smaller number.
    EXPECT_EQ(outcome.err.find('\n'), outcome.err.size() - 1) << "not one line: " << outcome.err;
    EXPECT_FALSE(std::filesystem::exists(prefsFile()));
}

// Several values sit right at an edge: 2147483648 is one more than the largest 32-bit int, and
// "1.5x" begins with a valid float, so the whole word has to be parsed. EmptyDataDir gives
// --data-dir twice, since run already puts a good one in front, and the empty one must still be
// refused.
INSTANTIATE_TEST_SUITE_P(
    PrefsCommand, PrefsCommandArguments,
    ::testing::Values(BadArguments{"NoCommand", {}, "no command"},
                      BadArguments{"UnknownCommand", {"show"}, "unknown command \"show\""},
                      BadArguments{"MissingOperand", {"get"}, "get takes 1 argument, got 0"},
                      BadArguments{"ExtraOperand", {"set", "a", "b", "c"}, "set takes 2 arguments, got 3"},
                      BadArguments{"UnknownOption", {"list", "--verbose"}, "not expected: --verbose"},
                      BadArguments{"UnknownType", {"set", "a", "1", "--type", "double"}, "unknown type \"double\""},
                      BadArguments{"TypeWithoutValue", {"set", "a", "1", "--type"}, "--type: 1 required T missing"},
                      BadArguments{"TypeOnGet", {"get", "a", "--type", "int"}, "--type applies to set only"},
                      BadArguments{"NotABool", {"set", "a", "yes", "--type", "bool"}, "not a bool value"},
                      BadArguments{"IntOutOfRange", {"set", "a", "2147483648", "--type", "int"}, "not a int value"},
                      BadArguments{"NotAFloat", {"set", "a", "1.5x", "--type", "float"}, "not a float value"},
                      BadArguments{"BothStores", {"--plain", "--protected", "list"}, "--plain excludes --protected"},
                      BadArguments{"GameOption", {"--headless", "list"}, "not expected: --headless"},
                      BadArguments{"EmptyDataDir", {"--data-dir", "", "list"}, "--data-dir: needs a directory"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

/// Keys a game registers, as the app does with the game's own.
const std::vector<GameKey> kGameKeys{{"Units", true, ValueType::Text},
                                     {"ABS", true, ValueType::Bool},
                                     {"Volume", true, ValueType::Float},
                                     {"Agree to the privacy policy", false, ValueType::Bool}};

TEST_F(PrefsCommandTest, TheGamesKeysGoToTheStoreTheGameKeepsThemInWithTheirType) {
    // Does what run does but passes the registered keys as the fourth argument. These decide the
    // store and the type when the command line names neither.
    const auto game = [this](std::vector<std::string> args) {
        args.insert(args.begin(), {"--data-dir", dir.path().string()});
        std::ostringstream out, err;
        const int status = runPrefsCommand(args, out, err, kGameKeys);
        return Outcome{status, out.str(), err.str()};
    };
    EXPECT_EQ(game({"set", "Units", "MPH"}).status, 0);
    EXPECT_EQ(game({"set", "ABS", "false"}).status, 0);    // a bool, as the game reads it
    EXPECT_EQ(game({"set", "Volume", "0.25"}).status, 0);  // a float, not a text
    EXPECT_EQ(game({"set", "Agree to the privacy policy", "true"}).status, 0);
    {
        auto stores = open(key);
        EXPECT_EQ(stores->protectedPrefs().getText("Units"), "MPH");
        EXPECT_EQ(stores->protectedPrefs().typeOfKey("ABS"), ValueType::Bool);
        // The default is true, so false can come only from the stored value and not from a missing
        // key or one of another type.
        EXPECT_FALSE(stores->protectedPrefs().getBool("ABS", true));
        EXPECT_FLOAT_EQ(stores->protectedPrefs().getFloat("Volume"), 0.25f);
        EXPECT_TRUE(stores->prefs().getBool("Agree to the privacy policy"));
        // Nothing of the game's settings lies in the plain store's readable entries.
        EXPECT_FALSE(stores->prefs().hasKey("Units"));
        // Protected entries do lie in the plain store's file, but under keys of their own, so the
        // readable name must not be found there.
        EXPECT_FALSE(stores->prefs().hasKey("ABS"));
    }
    EXPECT_EQ(game({"get", "Units"}).out, "MPH\n");
    EXPECT_EQ(game({"get", "ABS"}).out, "false\n");

    // No --type is given, yet "off" is refused because the registered type is bool. The message
    // therefore speaks of the game and not of an option.
    const Outcome wrong = game({"set", "ABS", "off"});
    EXPECT_EQ(wrong.status, 2);
    EXPECT_NE(wrong.err.find("the game reads \"ABS\" as a bool"), std::string::npos) << wrong.err;

    // --plain and --protected still choose.
    EXPECT_EQ(game({"--plain", "set", "Units", "KMH"}).status, 0);
    // Units is now in both stores, but a registered key has a home store, so this is not
    // ambiguous. A key that is not registered would be refused here and need a flag.
    EXPECT_EQ(game({"get", "Units"}).out, "MPH\n");
    EXPECT_EQ(game({"--plain", "get", "Units"}).out, "KMH\n");
    EXPECT_EQ(game({"list"}).out,
              "plain     bool  Agree to the privacy policy = true\n"
              "plain     text  Units = KMH\n"
              "protected bool  ABS = false\n"
              "protected text  Units = MPH\n"
              "protected float Volume = 0.25\n");
    EXPECT_EQ(game({"--plain", "list"}).out,
              "plain     bool  Agree to the privacy policy = true\n"
              "plain     text  Units = KMH\n");
    // Prefs::deleteAll also clears the protected store, as PrefsTest.cpp shows, so clear with
    // --plain has to remove less than that. The list below checks that the protected entries are
    // still there.
    EXPECT_EQ(game({"--plain", "clear"}).status, 0);
    EXPECT_EQ(game({"list"}).out,
              "protected bool  ABS = false\n"
              "protected text  Units = MPH\n"
              "protected float Volume = 0.25\n");
    EXPECT_EQ(game({"delete", "Units"}).status, 0);
    // The lookup stays with the home store after the entry is gone, so the message names the
    // protected store and not "either store".
    const Outcome gone = game({"get", "Units"});
    EXPECT_EQ(gone.status, 1);
    EXPECT_NE(gone.err.find("no key \"Units\" in the protected store"), std::string::npos) << gone.err;
}

TEST_F(PrefsCommandTest, OtherKeysUseTheStoreThatHoldsThem) {
    // From here x exists only in the protected store, which is what lets the next two commands
    // find it without a flag.
    EXPECT_EQ(run({"--protected", "set", "x", "1", "--type", "int"}).status, 0);
    EXPECT_EQ(run({"get", "x"}).out, "1\n");
    EXPECT_EQ(run({"set", "x", "2"}).status, 0);  // the protected one, as an int
    EXPECT_EQ(run({"--protected", "get", "x"}).out, "2\n");
    EXPECT_EQ(run({"set", "y", "new"}).status, 0);  // a new key: the plain store
    EXPECT_EQ(run({"--plain", "get", "y"}).out, "new\n");
    EXPECT_EQ(run({"--plain", "set", "x", "3"}).status, 0);
    // With x in both stores and no registered home, choosing one could show or delete the wrong
    // value, so the command asks for a flag and ends with status 2.
    for (const char* verb : {"get", "delete"}) {
        const Outcome both = run({verb, "x"});
        EXPECT_EQ(both.status, 2) << verb;
        EXPECT_NE(both.err.find("\"x\" is in both stores: give --plain or --protected"), std::string::npos) << both.err;
    }
    EXPECT_EQ(run({"--plain", "delete", "x"}).status, 0);
    // Once the plain copy is gone, x lies in one store again and needs no flag.
    EXPECT_EQ(run({"delete", "x"}).status, 0);
    EXPECT_EQ(run({"list"}).out, "plain     text  y = new\n");
}

TEST_F(PrefsCommandTest, AValueOfTheWrongTypeForAnExistingKeyIsRefused) {
    ASSERT_EQ(run({"set", "n", "3", "--type", "int"}).status, 0);
    // Without --type the value must parse as the type already stored, and "three" is no int.
    // Giving --type, as below, replaces both the type and the value.
    const Outcome outcome = run({"set", "n", "three"});
    EXPECT_EQ(outcome.status, 2);
    EXPECT_NE(outcome.err.find("\"n\" holds a int"), std::string::npos) << outcome.err;
    EXPECT_EQ(run({"set", "n", "three", "--type", "text"}).status, 0);
    EXPECT_EQ(run({"get", "n"}).out, "three\n");
}

// Only --word and -h are options: words with one dash are keys and values, as given.
TEST_F(PrefsCommandTest, WordsThatStartWithADashAreKeysAndValues) {
    // The float parser accepts -inf, and get prints it back in the same form.
    EXPECT_EQ(run({"set", "Volume", "-inf", "--type", "float"}).status, 0);
    EXPECT_EQ(run({"get", "Volume"}).out, "-inf\n");
    EXPECT_EQ(run({"set", "-x", "-nan", "--type", "text"}).status, 0);
    EXPECT_EQ(run({"--plain", "get", "-x"}).out, "-nan\n");
    // The value begins like the help option, but only the exact word -h asks for help.
    EXPECT_EQ(run({"set", "-5", "-h2"}).status, 0);
    EXPECT_EQ(run({"get", "-5"}).out, "-h2\n");
    // The escape \x1f ends by itself here, because neither '-' nor 'm' is a hex digit.
    EXPECT_EQ(run({"set", "\x1f-mark", "\x1fmark"}).status, 0);  // the parser's own mark passes through
    EXPECT_EQ(run({"get", "\x1f-mark"}).out, "\x1fmark\n");
    // After --, even a long option is a word; --data-dir takes a value that starts with a dash.
    EXPECT_EQ(run({"set", "--", "--flag", "--on"}).status, 0);
    EXPECT_EQ(run({"get", "--", "--flag"}).out, "--on\n");
    EXPECT_EQ(run({"get", "--", "-h"}).status, 1);  // a key, not a call for help
    // "-other" must be consumed as the directory, leaving --help to be seen as the option. Help is
    // printed without opening a store.
    EXPECT_EQ(runRaw({"--data-dir", "-other", "--help"}).out, prefsCommandUsage());
    // Help takes precedence over the operand count: set without operands would otherwise be
    // refused with status 2.
    const Outcome help = run({"set", "-h"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out, prefsCommandUsage());
}

// Mixed-up command lines: every one ends in one of the three statuses, a refusal in one line.
TEST_F(PrefsCommandTest, HostileCommandLinesEndInAStatus) {
    // Mixes commands, options with and without values, bare dashes, control bytes, bytes that are
    // not UTF-8, an empty word and a very long one, so that chance combinations reach odd paths in
    // the parser.
    const std::vector<std::string> words{"list", "get", "set", "delete", "clear", "--plain", "--protected", "--type", "int",
                                         "bool", "float", "--type=", "--", "-", "-h2", "-inf", "\x1f", "\x1f\x1f-x", "=", "",
                                         "--plain=true", "--plain=maybe", "--typo", "a", "\xff\xfe", std::string(5000, 'x')};
    // The standard fixes the output of mt19937 for a given seed, so a failure repeats on any
    // platform. The plain modulo keeps it that way, as the results of the standard distributions
    // differ between libraries.
    std::mt19937 random(20240611);
    for (int round = 0; round < 300; ++round) {
        std::vector<std::string> args;
        // Gives 0 to 6 words. The rounds share one directory, so later ones also meet entries that
        // earlier ones stored.
        const std::size_t count = random() % 7;
        for (std::size_t i = 0; i < count; ++i) args.push_back(words[random() % words.size()]);
        const Outcome outcome = run(args);
        std::string line;
        // The brackets keep empty words and spaces visible in a failure message.
        for (const auto& a : args) line += "[" + a + "] ";
        ASSERT_TRUE(outcome.status >= 0 && outcome.status <= 2) << line << outcome.err;
        if (outcome.status == 2) {
            EXPECT_EQ(outcome.err.find('\n'), outcome.err.size() - 1) << line << outcome.err;
        }
    }
}

TEST_F(PrefsCommandTest, HelpAndUsage) {
    const Outcome help = runRaw({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out, prefsCommandUsage());
    EXPECT_NE(help.out.find("usage: drivesim prefs"), std::string::npos);
    int lines = 0;
    // The comparison yields 0 or 1, so the sum is the number of line breaks.
    for (char c : help.out) lines += c == '\n';
    EXPECT_LE(lines, 24);  // one screen
    EXPECT_EQ(runRaw({"--data-dir"}).status, 2);
}

TEST_F(PrefsCommandTest, ADataDirectoryInUseIsReported) {
    // Stays open until the test ends; that is what makes the directory busy for the command.
    auto stores = open(key);
    const Outcome outcome = run({"list"});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_NE(outcome.err.find("in use"), std::string::npos) << outcome.err;
    EXPECT_NE(outcome.err.find(dir.path().string()), std::string::npos) << outcome.err;
}

TEST_F(PrefsCommandTest, ADamagedStoreIsReportedAndSetAsideAsTheGameDoes) {
    // The text stops in the middle of a member name, as a half-written file would.
    writeFile(prefsFile(), "{\"format\":\"drivesim-prefs\",\"vers");
    const Outcome outcome = run({"list"});
    // Damage does not fail the command: the file is moved aside, the list is that of an empty
    // store, and the report goes to the error stream.
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out, "");
    const std::filesystem::path aside = firstFileStartingWith(dir.path(), "prefs.json.damaged-");
    ASSERT_FALSE(aside.empty());
    EXPECT_NE(outcome.err.find("error: The preferences file " + prefsFile().string() + " is damaged"),
              std::string::npos)
        << outcome.err;
    EXPECT_NE(outcome.err.find(aside.string()), std::string::npos) << outcome.err;
    EXPECT_EQ(log->count("is damaged", engine::LogLevel::Error), 1u);  // the same log entry as in the game
}

TEST_F(PrefsCommandTest, AWrongKeyIsReportedAndTheEntriesSetAside) {
    // Written with the fixture's key. The variable is then replaced, so the following list runs
    // with a key that does not match the stored entry.
    ASSERT_EQ(run({"--protected", "set", "Units", "MPH"}).status, 0);
    ::setenv(StoreKey::kEnvironmentVariable, newKey().toHex().c_str(), 1);
    const Outcome outcome = run({"list"});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out, "");
    EXPECT_NE(outcome.err.find("can be read with this key"), std::string::npos) << outcome.err;
    EXPECT_TRUE(anyFileStartsWith(dir.path(), "prefs.json.wrong-key-"));
}

TEST_F(PrefsCommandTest, AnUnreadableProtectedEntryIsListedAndCanBeDeleted) {
    ASSERT_EQ(run({"--protected", "set", "Units", "MPH"}).status, 0);
    ASSERT_EQ(run({"--protected", "set", "language", "1", "--type", "int"}).status, 0);
    std::string plainKey;
    {
        auto stores = open(key);
        for (const std::string& k : stores->prefs().keys()) {
            // Takes the first protected entry it meets. Which of the two that is does not matter,
            // since both become unreadable in the same way.
            if (ProtectedPrefs::isProtectedKey(k) && plainKey.empty()) plainKey = k;
        }
        // Overwriting the stored text through the plain store leaves an entry that the protected
        // store can no longer read. Closing the stores at the end of the block saves it.
        stores->prefs().setText(plainKey, "AAAA");
    }
    const Outcome list = run({"list"});
    // Neither the name nor the type can be recovered, so the list shows a question mark and the
    // key as the plain store holds it. That key is also what delete accepts below.
    EXPECT_NE(list.out.find("protected ?     " + plainKey + " (unreadable"), std::string::npos) << list.out;
    EXPECT_NE(list.err.find(plainKey), std::string::npos) << list.err;
    EXPECT_EQ(run({"delete", plainKey}).status, 0);
    EXPECT_EQ(run({"list"}).out.find("unreadable"), std::string::npos);
}

}  // namespace
}  // namespace services::test
