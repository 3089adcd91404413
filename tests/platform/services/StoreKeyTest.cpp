// Where the protected store's key comes from, and the key file.

#include <sys/stat.h>
#include <unistd.h>

#include "ServicesTestSupport.h"

namespace services::test {
namespace {

using StoreKeyTest = StoresTest;

std::filesystem::path keyFileOf(const TempDir& dir) { return dir.path() / Stores::kKeyFileName; }

bool logMentions(const engine::CaptureSink& log, const std::string& text) {
    for (const auto& e : log.entries()) {
        if (e.text.find(text) != std::string::npos) return true;
    }
    return false;
}

TEST_F(StoreKeyTest, FirstStartMakesAnOwnerOnlyKeyFileThatLaterStartsUse) {
    // With a mask of 0 the file gets exactly the mode it was created with, so one that is private
    // only thanks to a mask such as 077 would show here. The mask belongs to the whole process and
    // is therefore put back right after the open.
    const mode_t oldMask = ::umask(0);  // the file must not depend on the umask
    {
        auto stores = open();
        ::umask(oldMask);
        ASSERT_NE(stores, nullptr);
        EXPECT_EQ(stores->keySource(), StoreKeySource::Generated);
        stores->protectedPrefs().setText("Units", "MPH");
    }
    ::umask(oldMask);
    struct stat info {};
    ASSERT_EQ(::stat(keyFileOf(dir).c_str(), &info), 0);
    // 07777 also covers the set-id and sticky bits, so nothing beyond owner read and write may be
    // set.
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    const std::string text = readFile(keyFileOf(dir));
    // 64 hexadecimal digits and a newline. The log search below drops the newline, which a log
    // line would not contain.
    ASSERT_EQ(text.size(), 65u);
    EXPECT_FALSE(logMentions(*log, text.substr(0, 64)));  // the key is never logged
    EXPECT_FALSE(anyFileStartsWith(dir.path(), "store.key."));  // no temporary left

    auto stores = open();
    EXPECT_EQ(stores->keySource(), StoreKeySource::KeyFile);
    EXPECT_EQ(stores->protectedPrefs().getText("Units"), "MPH");
    EXPECT_EQ(readFile(keyFileOf(dir)), text);
}

TEST_F(StoreKeyTest, KeyFilesLeftUnlinkedByAKillAreRemovedAtTheNextStart) {
    // A start killed between writing its new key and linking it leaves store.key.new-<pid>; the
    // next start, holding the directory lock, removes every such file, the key file stays.
    { auto first = open(); }
    const std::string key = readFile(keyFileOf(dir));
    // One leftover carries a foreign process number and partial content, the other this process's
    // own number and no content, so removal can depend on neither.
    writeFile(dir.path() / "store.key.new-4242", "0123\n");
    writeFile(dir.path() / ("store.key.new-" + std::to_string(::getpid())), "");
    auto stores = open();
    ASSERT_NE(stores, nullptr);
    EXPECT_EQ(stores->keySource(), StoreKeySource::KeyFile);
    EXPECT_FALSE(anyFileStartsWith(dir.path(), "store.key.new-"));
    EXPECT_EQ(readFile(keyFileOf(dir)), key);
    EXPECT_TRUE(logMentions(*log, "Removed 2 unfinished key file(s)"));
}

TEST_F(StoreKeyTest, AKeyFileThatIsAFifoOrHugeIsRefusedWithoutReadingIt) {
    // Opening a FIFO for plain reading blocks until a writer appears, so a check made too late
    // would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo(keyFileOf(dir).c_str(), 0600), 0);
    // Calls Stores::open directly, because the fixture's open() would record the expected error as
    // a test failure.
    engine::Result<std::unique_ptr<Stores>> fifo = Stores::open(StoresSettings{dir.path(), std::nullopt});
    ASSERT_FALSE(fifo);
    EXPECT_NE(fifo.error().message.find("is not a regular file"), std::string::npos) << fifo.error().message;
    std::filesystem::remove(keyFileOf(dir));
    // Twice the limit, and made of valid hexadecimal digits, so size is what sets this file apart.
    writeFile(keyFileOf(dir), std::string(8192, 'a'));
    engine::Result<std::unique_ptr<Stores>> huge = Stores::open(StoresSettings{dir.path(), std::nullopt});
    ASSERT_FALSE(huge);
    EXPECT_NE(huge.error().message.find("larger than 4096 bytes"), std::string::npos) << huge.error().message;
}

TEST_F(StoreKeyTest, TheEnvironmentVariableGivesTheKey) {
    const StoreKey key = newKey();
    ::setenv(StoreKey::kEnvironmentVariable, key.toHex().c_str(), 1);
    {
        auto stores = open();
        EXPECT_EQ(stores->keySource(), StoreKeySource::Environment);
        stores->protectedPrefs().setInt("language", 2);
    }
    // A key from the environment is not written to disk.
    EXPECT_FALSE(std::filesystem::exists(keyFileOf(dir)));
    {
        // The variable is still set at this point, so the source must be Caller even though the
        // environment offers the same key.
        auto stores = open(key);  // the same key given by the caller reads the same entries
        EXPECT_EQ(stores->keySource(), StoreKeySource::Caller);
        EXPECT_EQ(stores->protectedPrefs().getInt("language"), 2);
    }
    // Upper-case digits are the same key.
    std::string upper = key.toHex();
    // The cast to unsigned char is needed because toupper is undefined for negative char values.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    ::setenv(StoreKey::kEnvironmentVariable, upper.c_str(), 1);
    {
        auto stores = open();
        EXPECT_EQ(stores->protectedPrefs().getInt("language"), 2);
    }
    // Without it, a new key file is made and the entries no longer read.
    ::unsetenv(StoreKey::kEnvironmentVariable);
    auto stores = open();
    EXPECT_EQ(stores->keySource(), StoreKeySource::Generated);
    // The stored value was 2, so 0 can only be the default.
    EXPECT_EQ(stores->protectedPrefs().getInt("language", 0), 0);
    EXPECT_TRUE(anyFileStartsWith(dir.path(), "prefs.json.wrong-key-"));
}

TEST_F(StoreKeyTest, TheCallersKeyWinsOverTheEnvironment) {
    const StoreKey caller = newKey();
    ::setenv(StoreKey::kEnvironmentVariable, newKey().toHex().c_str(), 1);
    {
        auto stores = open(caller);
        EXPECT_EQ(stores->keySource(), StoreKeySource::Caller);
        stores->protectedPrefs().setBool("ABS", false);
    }
    ::unsetenv(StoreKey::kEnvironmentVariable);
    // The variable is gone by now, so reading back false, against a default of true, proves that
    // the entry was sealed with the caller's key and not with the one from the environment.
    auto stores = open(caller);
    EXPECT_FALSE(stores->protectedPrefs().getBool("ABS", true));
}

// One bad key setting. Each case spoils a single source, either the variable or the key file, and
// leaves the other one unset.
struct BadKeyCase {
    const char* name;
    std::string environment;  ///< empty: not set
    // Puts something in the key file's place before the open; null when the case leaves no key
    // file.
    std::function<void(const std::filesystem::path& keyFile)> prepare;
    const char* expected;  ///< part of the error message
};

// GoogleTest finds this by argument type and uses it to show a failing case by name.
void PrintTo(const BadKeyCase& c, std::ostream* os) { *os << c.name; }

class BadKeySetting : public StoresTest, public ::testing::WithParamInterface<BadKeyCase> {};

TEST_P(BadKeySetting, IsAClearErrorThatShowsNoKeyMaterial) {
    const BadKeyCase& c = GetParam();
    if (!c.environment.empty()) ::setenv(StoreKey::kEnvironmentVariable, c.environment.c_str(), 1);
    if (c.prepare) c.prepare(keyFileOf(dir));
    // Some cases have no key file and one has a directory in its place; for those `before` stays
    // empty and the content checks below are skipped.
    const std::string before = std::filesystem::exists(keyFileOf(dir)) && std::filesystem::is_regular_file(keyFileOf(dir))
                                   ? readFile(keyFileOf(dir))
                                   : std::string();

    engine::Result<std::unique_ptr<Stores>> stores = Stores::open(StoresSettings{dir.path(), std::nullopt});
    ASSERT_FALSE(stores);
    const std::string& message = stores.error().message;
    EXPECT_NE(message.find(c.expected), std::string::npos) << message;
    // The guard is needed because find() with an empty string matches at position 0, which would
    // fail every case that sets no variable.
    if (!c.environment.empty()) {
        EXPECT_EQ(message.find(c.environment), std::string::npos) << message;
    }
    // The last character, the newline, is left out of the search: the 27-byte file is looked for
    // as its 26 digits. Very short contents are skipped, since they could turn up in a message by
    // chance.
    if (before.size() > 4) {
        EXPECT_EQ(message.find(before.substr(0, before.size() - 1)), std::string::npos) << message;
    }
    if (!before.empty()) {
        EXPECT_EQ(readFile(keyFileOf(dir)), before);  // a bad key file is never replaced
    }
}

// The non-hexadecimal cases have the full 64 characters, for example 63 times 'a' and one 'g', so
// they fail for their digits and not for their length. The last argument turns each case's name
// into part of the test name, so names must be unique and contain only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    StoreKey, BadKeySetting,
    ::testing::Values(
        BadKeyCase{"EnvironmentTooShort", "0123456789abcdef", nullptr, "DRIVESIM_STORE_KEY"},
        BadKeyCase{"EnvironmentNotHex", std::string(63, 'a') + "g", nullptr, "hexadecimal"},
        BadKeyCase{"KeyFileWrongSize", "",
                   [](const std::filesystem::path& f) { writeFile(f, "0123456789abcdef0123456789\n"); },
                   "is not a key"},
        BadKeyCase{"KeyFileEmpty", "", [](const std::filesystem::path& f) { writeFile(f, ""); }, "is not a key"},
        BadKeyCase{"KeyFileNotHex", "",
                   [](const std::filesystem::path& f) { writeFile(f, std::string(64, 'z') + "\n"); },
                   "is not a key"},
        BadKeyCase{"KeyFileUnreadable", "",
                   [](const std::filesystem::path& f) { std::filesystem::create_directory(f); },
                   "not a regular file"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(StoreKeyTest, AKeyFileOthersCanReadIsWarnedAbout) {
    // The key itself is valid, so the open must succeed and use it; only the file's mode calls for
    // a warning. The mode is set explicitly because the one given at creation depends on the
    // umask.
    writeFile(keyFileOf(dir), newKey().toHex() + "\n");
    ::chmod(keyFileOf(dir).c_str(), 0644);
    auto stores = open();
    EXPECT_EQ(stores->keySource(), StoreKeySource::KeyFile);
    EXPECT_EQ(log->count("chmod 600", engine::LogLevel::Warning), 1u);
}

// Needs no directory or log, so it is a plain test without the fixture.
TEST(StoreKey, HexRoundTripAndComparison) {
    const StoreKey a = newKey();
    const StoreKey b = newKey();
    EXPECT_FALSE(a == b);
    engine::Result<StoreKey> again = StoreKey::fromHex(a.toHex());
    ASSERT_TRUE(again);
    EXPECT_TRUE(*again == a);
    // One digit too many, 65 instead of 64, is refused and not cut down to a valid key.
    EXPECT_FALSE(StoreKey::fromHex(a.toHex() + "0"));
}

}  // namespace
}  // namespace services::test
