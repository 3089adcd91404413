// One process per data directory.

#include <signal.h>
#include <sys/wait.h>

#include "ServicesTestSupport.h"

namespace services::test {
namespace {

using DirectoryLockTest = StoresTest;

// A refused lock must say that the directory is in use and which one it is.
void expectInUse(const engine::Error& error, const std::filesystem::path& dir) {
    EXPECT_NE(error.message.find("in use"), std::string::npos) << error.message;
    EXPECT_NE(error.message.find(dir.string()), std::string::npos) << error.message;
}

TEST_F(DirectoryLockTest, ASecondLockFailsUntilTheFirstIsReleased) {
    {
        engine::Result<DirectoryLock> first = DirectoryLock::acquire(dir.path());
        ASSERT_TRUE(first);
        // The second attempt comes from the same process and is refused too. Plain fcntl() record
        // locks would not do that, since they do not conflict within one process.
        engine::Result<DirectoryLock> second = DirectoryLock::acquire(dir.path());
        ASSERT_FALSE(second);
        expectInUse(second.error(), dir.path());

        // `first` still exists after the move and is destroyed at the end of the block, so the
        // lock now rests with `moved` alone.
        DirectoryLock moved = std::move(first).value();  // moving keeps the lock
        EXPECT_FALSE(DirectoryLock::acquire(dir.path()));
    }
    EXPECT_TRUE(DirectoryLock::acquire(dir.path()));
}

TEST_F(DirectoryLockTest, StoresOpenedByAnotherProcessKeepThisOneOut) {
    // Two pipes keep the processes in step without sleeping: `ready` tells the parent how the
    // child's open went, and `release` tells the child to end. No byte is sent on `release`;
    // closing it is the signal.
    int ready[2];
    int release[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child closes its own copy of the write end of `release`. With that copy open, its read()
    // would not see the end of the pipe when the parent closes the other one.
    if (child == 0) {
        ::close(ready[0]);
        ::close(release[1]);
        auto stores = Stores::open(StoresSettings{dir.path(), newKey()});
        const char ok = stores ? 'y' : 'n';
        (void)!::write(ready[1], &ok, 1);
        // The child waits here with the stores open. It then leaves through _exit(), which runs no
        // destructors, so the lock is freed by the end of the process.
        char c;
        (void)!::read(release[0], &c, 1);  // returns when the parent closes its end
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    char ok = 0;
    // Blocks until the child has reported, so the attempt below cannot come before the child's
    // lock.
    ASSERT_EQ(::read(ready[0], &ok, 1), 1);
    ASSERT_EQ(ok, 'y');

    engine::Result<std::unique_ptr<Stores>> second = Stores::open(StoresSettings{dir.path(), newKey()});
    ASSERT_FALSE(second);
    expectInUse(second.error(), dir.path());

    ::close(release[1]);
    int status = 0;
    // The child must be gone before the next open, or its lock could still be held.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::close(ready[0]);
    EXPECT_TRUE(Stores::open(StoresSettings{dir.path(), newKey()}));
}

TEST_F(DirectoryLockTest, ALockHeldByAKilledProcessIsFree) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ready[0]);
        engine::Result<DirectoryLock> lock = DirectoryLock::acquire(dir.path());
        const char ok = lock ? 'y' : 'n';
        (void)!::write(ready[1], &ok, 1);
        // Keeps the lock until the kill. SIGKILL cannot be caught, so no code of the child gets to
        // release it.
        for (;;) ::pause();
    }
    ::close(ready[1]);
    char ok = 0;
    ASSERT_EQ(::read(ready[0], &ok, 1), 1);
    ::close(ready[0]);
    EXPECT_EQ(ok, 'y');
    EXPECT_FALSE(DirectoryLock::acquire(dir.path()));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    EXPECT_TRUE(DirectoryLock::acquire(dir.path()));
}

}  // namespace
// Without write access (mode 0500; root has it anyway, so scripts/kill-test covers root with a
// read-only mount): the stores open on what is there, a second lock is still refused, and a save
// fails once, leaving the file as it was.
TEST_F(DirectoryLockTest, ADirectoryThatCannotBeWrittenIsStillLockedAndReadWithOrWithoutItsLockFile) {
    if (::geteuid() == 0) GTEST_SKIP() << "root may write a folder of mode 0500";
    // Both opens in a round use the same key, or the protected value could not be read back.
    const StoreKey key = newKey();
    // The second round deletes the lock file before write access goes, so locking has to work
    // where the file can be neither found nor created.
    for (const bool lockFile : {true, false}) {
        {
            auto stores = open(key);
            stores->protectedPrefs().setText("Units", "MPH");
            // The value must be on disk before the directory becomes read-only.
            ASSERT_TRUE(stores->flush());
        }
        if (!lockFile) std::filesystem::remove(dir.path() / DirectoryLock::kFileName);
        const std::string before = readFile(prefsFile());
        ASSERT_EQ(::chmod(dir.path().c_str(), 0500), 0);
        {
            auto stores = open(key);
            ASSERT_NE(stores, nullptr) << "lock file " << lockFile;
            EXPECT_EQ(stores->protectedPrefs().getText("Units"), "MPH");
            engine::Result<DirectoryLock> second = DirectoryLock::acquire(dir.path());
            ASSERT_FALSE(second) << "lock file " << lockFile;
            expectInUse(second.error(), dir.path());
            stores->protectedPrefs().setText("Units", "KMH");
            const engine::Result<void> saved = stores->flush();
            ASSERT_FALSE(saved);
            EXPECT_NE(saved.error().message.find("Permission denied"), std::string::npos) << saved.error().message;
        }
        // Write access comes back here so that the next round can save again.
        ASSERT_EQ(::chmod(dir.path().c_str(), 0700), 0);
        EXPECT_EQ(readFile(prefsFile()), before);
        // The log is not cleared between rounds, so it holds one error after the first and two
        // after the second. Closing the stores after the failed flush must not add another.
        EXPECT_EQ(log->count("Could not save the preferences", engine::LogLevel::Error), lockFile ? 1u : 2u);
    }
}

}  // namespace services::test
