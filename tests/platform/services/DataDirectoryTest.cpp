// The default data directory and its creation.

#include <sys/stat.h>

#include "ServicesTestSupport.h"
#include "platform/services/DataDirectory.h"

namespace services::test {
namespace {

/// Sets environment variables for one test and restores them after it.
class EnvironmentTest : public ::testing::Test {
protected:
    // Sets the variable, or removes it when `value` is null. Only the first call for a name saves
    // the old value; a later call would otherwise save the test's own value and restore that.
    void set(const char* name, const char* value) {
        if (!saved_.contains(name)) {
            const char* old = std::getenv(name);
            // The value is copied at once, because the pointer from getenv() may not survive the
            // change that follows.
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    void TearDown() override {
        // No saved text means that the variable did not exist. It is then removed, since an empty
        // variable is not the same as none.
        for (const auto& [name, value] : saved_) {
            if (value) {
                ::setenv(name.c_str(), value->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
    }
    TempDir dir;

private:
    std::map<std::string, std::optional<std::string>> saved_;
};

using DataDirectoryTest = EnvironmentTest;

TEST_F(DataDirectoryTest, DefaultFollowsXdgDataHomeThenHome) {
    set("XDG_DATA_HOME", "/xdg/data");
    set("HOME", "/home/player");
    EXPECT_EQ(defaultDataDirectory().value(), std::filesystem::path("/xdg/data/drivesim"));
    set("XDG_DATA_HOME", "relative/ignored");
    // A relative XDG_DATA_HOME counts as unset, as the XDG specification demands, so the path
    // comes from HOME.
    EXPECT_EQ(defaultDataDirectory().value(), std::filesystem::path("/home/player/.local/share/drivesim"));
    set("XDG_DATA_HOME", nullptr);
    EXPECT_EQ(defaultDataDirectory().value(), std::filesystem::path("/home/player/.local/share/drivesim"));
}

TEST_F(DataDirectoryTest, StoresUseTheDefaultWhenNoneIsGiven) {
    set("XDG_DATA_HOME", dir.path().c_str());
    set(StoreKey::kEnvironmentVariable, nullptr);
    {
        // No directory and no key are given, and the key's variable is unset, yet the stores must
        // open. Nothing calls flush(): closing the stores at the end of the block has to write the
        // preferences file that is checked below.
        auto stores = Stores::open({});
        ASSERT_TRUE(stores) << stores.error().message;
        EXPECT_EQ((*stores)->dataDirectory(), dir.path() / "drivesim");
        (*stores)->prefs().setInt("n", 1);
    }
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "drivesim" / Stores::kPrefsFileName));
}

TEST_F(DataDirectoryTest, MissingLevelsAreCreatedOwnerOnly) {
    const std::filesystem::path target = dir.path() / "a" / "b" / "drivesim";
    // With a mask of 0, the 0700 checked below must come from the creation itself. A strict mask
    // such as 077 would give the same result even if 0777 were asked for.
    const mode_t oldMask = ::umask(0);
    // The result is kept and checked only after the mask is restored, so a failed assertion cannot
    // leave the whole test process with a mask of 0.
    const engine::Result<void> made = ensureDataDirectory(target);
    ::umask(oldMask);
    ASSERT_TRUE(made) << made.error().message;
    // The levels in between count too, not only the last one.
    for (const auto& level : {dir.path() / "a", dir.path() / "a" / "b", target}) {
        struct stat info {};
        ASSERT_EQ(::stat(level.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u) << level;
    }
    EXPECT_TRUE(ensureDataDirectory(target));  // existing: fine
}

TEST_F(DataDirectoryTest, AFileInTheWayIsAnError) {
    writeFile(dir.path() / "file", "x");
    // Nothing can be created below a regular file, not even by root. The message must name the
    // level that is in the way.
    const engine::Result<void> made = ensureDataDirectory(dir.path() / "file" / "drivesim");
    ASSERT_FALSE(made);
    EXPECT_NE(made.error().message.find((dir.path() / "file").string()), std::string::npos) << made.error().message;
    // The same file given as the data directory itself is refused as well.
    EXPECT_FALSE(Stores::open(StoresSettings{dir.path() / "file", std::nullopt}));
}

}  // namespace
}  // namespace services::test
