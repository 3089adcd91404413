// The writer thread, the end-of-frame hand-over and what a crash in the middle leaves on disk.

#include <signal.h>
#include <sys/wait.h>

#include <random>
#include <thread>

#include "ServicesTestSupport.h"
#include "platform/services/AtomicFile.h"
#include "platform/services/SnapshotWriter.h"

namespace services::test {
namespace {

using WriterTest = StoresTest;

// Counts and file contents are checked after flush() because the thread may write at any moment
// between the hand-over and the flush.
TEST_F(WriterTest, HandOverLeavesTheWriteToTheThreadAndFlushWaitsForIt) {
    auto stores = open();
    stores->handOver();  // nothing changed: nothing written
    EXPECT_EQ(stores->writtenCount(), 0u);
    stores->prefs().setInt("RateUsCounter", 1);
    EXPECT_TRUE(stores->prefs().isDirty());
    stores->handOver();
    // The dirty mark goes at the hand-over, whether or not the file has been written yet.
    EXPECT_FALSE(stores->prefs().isDirty());
    ASSERT_TRUE(stores->flush());
    EXPECT_EQ(stores->writtenCount(), 1u);
    EXPECT_EQ(readFile(prefsFile()), stores->prefs().snapshot());
    ASSERT_TRUE(stores->flush());  // nothing new: no second write
    EXPECT_EQ(stores->writtenCount(), 1u);
}

// The number at the end of the text tells which snapshot reached the disk, and the 4096 filler
// characters give each write some size.
TEST_F(WriterTest, TheNewestSnapshotIsWrittenAndOlderOnesMayBeSkipped) {
    const std::filesystem::path file = dir.path() / "out.json";
    SnapshotWriter writer(file);
    constexpr int kSnapshots = 200;
    for (int i = 1; i <= kSnapshots; ++i) writer.submit(std::string(4096, 'a') + std::to_string(i));
    ASSERT_TRUE(writer.flush());
    EXPECT_EQ(readFile(file), std::string(4096, 'a') + std::to_string(kSnapshots));
    // How many of the 200 are written depends on timing, so the count is bounded, not fixed. At
    // least one write is needed for the file to hold the last snapshot.
    EXPECT_GE(writer.writtenCount(), 1u);
    EXPECT_LE(writer.writtenCount(), static_cast<std::uint64_t>(kSnapshots));
    EXPECT_EQ(fileNames(dir.path()), std::vector<std::string>{"out.json"});  // no temporaries left
}

// The parent directory does not exist, so the writer cannot create its temporary file until the
// test makes the directory.
TEST_F(WriterTest, AFailedWriteIsReportedOnceAndRetriedByFlush) {
    const std::filesystem::path missing = dir.path() / "gone";
    SnapshotWriter writer(missing / "prefs.json");
    writer.submit("one");
    engine::Result<void> first = writer.flush();
    ASSERT_FALSE(first);
    EXPECT_NE(first.error().message.find(missing.string()), std::string::npos) << first.error().message;
    EXPECT_NE(first.error().message.find("No such file or directory"), std::string::npos) << first.error().message;
    writer.submit("two");
    EXPECT_FALSE(writer.flush());
    // Two flushes have failed by now, yet one error is logged: a repeated failure stays quiet.
    EXPECT_EQ(log->count("Could not save the preferences", engine::LogLevel::Error), 1u);

    // Nothing is submitted after this, so the flush succeeds only if the writer kept "two" from
    // the failed attempt.
    std::filesystem::create_directory(missing);
    ASSERT_TRUE(writer.flush());  // the newest snapshot, tried again
    EXPECT_EQ(readFile(missing / "prefs.json"), "two");
    EXPECT_EQ(log->count("Saved the preferences again to " + (missing / "prefs.json").string(), engine::LogLevel::Info), 1u);

    // Each writer names what it could not save: the notification file's is not "the preferences".
    SnapshotWriter notifications(dir.path() / "gone-too" / "notifications.json", "the notifications");
    notifications.submit("[]");
    EXPECT_FALSE(notifications.flush());
    EXPECT_EQ(log->count("Could not save the notifications: cannot create a temporary file beside", engine::LogLevel::Error), 1u);
    // Still one: the second writer's failure was logged under its own name.
    EXPECT_EQ(log->count("Could not save the preferences", engine::LogLevel::Error), 1u);
}

// The inner scope destroys the stores before they are reopened. Neither handOver() nor flush() is
// called, so the closing itself has to save the text.
TEST_F(WriterTest, ClosingTheStoresSavesWhatWasNotHandedOver) {
    {
        auto stores = open();
        stores->prefs().setText("Units", "MPH");
    }
    auto stores = open();
    EXPECT_EQ(stores->prefs().getText("Units"), "MPH");
}

// A child sets every key to the same counter, frame after frame, with a hand-over per frame; it
// is killed at random moments. Every reopen must find one complete snapshot: all keys equal, the
// counter never going back, nothing damaged.
TEST_F(WriterTest, AKillDuringAWriteLoopLeavesACompleteState) {
    constexpr int kKeys = 40;
    constexpr int kRounds = 8;
    // One key serves all rounds, in parent and child, so that each reopen can read what earlier
    // rounds wrote.
    const StoreKey key = newKey();
    std::vector<std::string> names;
    // Not "k" + std::to_string(k): GCC 12 at -O3 warns falsely (-Wrestrict) on that form.
    for (int k = 0; k < kKeys; ++k) names.push_back(std::string(1, 'k').append(std::to_string(k)));
    std::mt19937 random(std::random_device{}());
    std::int32_t seen = -1;  // -1: no store written yet
    for (int round = 0; round < kRounds; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The fork copied the parent's log sinks; dropping them keeps the child's messages out
            // of the test's output.
            engine::Log::get().clearSinks();
            auto opened = Stores::open(StoresSettings{dir.path(), key});
            // _exit skips the exit handlers copied from the parent. The parent then sees a normal
            // exit instead of a signal and fails the round.
            if (!opened) ::_exit(3);
            Stores& stores = **opened;
            // Counting resumes from the saved value, which lets the parent demand that it never
            // goes back. The loop has no end, so the child cannot run on into the rest of the
            // test.
            for (std::int32_t frame = stores.prefs().getInt("k0") + 1;; ++frame) {
                for (const std::string& name : names) stores.prefs().setInt(name, frame);
                // Set before the same hand-over as the plain keys, so a complete state has the
                // same number in both stores.
                stores.protectedPrefs().setInt("secret", frame);
                stores.handOver();
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        }
        // With at least 200 microseconds a frame, 30 to 150 ms allows at most about 150 to 750
        // frames, fewer with the work and start-up time.
        std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(30, 150)(random)));
        // SIGKILL cannot be caught, so no destructor or last flush runs in the child.
        ASSERT_EQ(::kill(child, SIGKILL), 0);
        int status = 0;
        // Waiting for the child's end also ensures that it no longer writes in the directory the
        // parent is about to open.
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped by itself, status " << status;

        auto stores = open(key);
        ASSERT_NE(stores, nullptr);
        const std::int32_t value = stores->prefs().getInt("k0", -1);
        EXPECT_GE(value, seen) << "round " << round;
        // The default -1 exposes a missing key: if k0 was saved as 57 and k12 was lost, -1 is
        // compared with 57. An empty store gives -1 throughout and passes.
        for (const std::string& name : names) ASSERT_EQ(stores->prefs().getInt(name, -1), value) << name;
        // A round killed before the first write has no secret to compare.
        if (value > 0) {
            EXPECT_EQ(stores->protectedPrefs().getInt("secret", -1), value);
        }
        seen = value;
        EXPECT_EQ(errorsLogged(), 0u);
        EXPECT_FALSE(anyFileStartsWith(dir.path(), "prefs.json.damaged-"));
        EXPECT_FALSE(anyFileStartsWith(dir.path(), "prefs.json.wrong-key-"));
        EXPECT_FALSE(anyFileStartsWith(dir.path(), "prefs.json.tmp-"));  // cleaned at open
    }
    // If every child died before its first write, all the checks above would pass on -1, so at
    // least one round must have saved something.
    EXPECT_GT(seen, 0) << "no round got as far as a write";
}

TEST(AtomicFile, ReplacesTheFileAndReportsErrorsWithThePath) {
    TempDir dir;
    const std::filesystem::path file = dir.path() / "f";
    ASSERT_TRUE(writeFileAtomically(file, "old"));
    ASSERT_TRUE(writeFileAtomically(file, "new"));
    EXPECT_EQ(readFile(file), "new");
    EXPECT_EQ(fileNames(dir.path()), std::vector<std::string>{"f"});

    engine::Result<void> failed = writeFileAtomically(dir.path() / "none" / "f", "x");
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().code, ENOENT);
    EXPECT_NE(failed.error().message.find((dir.path() / "none" / "f").string()), std::string::npos);

    // Leftovers are matched by the target's own name: "f.tmp-abc123" belongs to "f" and goes,
    // while the temporary of "other" stays.
    writeFile(dir.path() / "f.tmp-abc123", "cut off");
    writeFile(dir.path() / "other.tmp-abc123", "not ours");
    EXPECT_EQ(removeStaleTemporaries(file), 1);
    EXPECT_EQ(fileNames(dir.path()), (std::vector<std::string>{"f", "other.tmp-abc123"}));
}

TEST(AtomicFile, SetAsideNeverReusesAName) {
    TempDir dir;
    const std::filesystem::path file = dir.path() / "prefs.json";
    std::set<std::string> asides;
    // The file is written anew in each pass because setting it aside moves it away. Its digit
    // shows that the returned path holds this pass's content, and a repeated name would leave the
    // set with fewer than three entries.
    for (int i = 0; i < 3; ++i) {
        writeFile(file, std::to_string(i));
        engine::Result<std::filesystem::path> aside = setAside(file, "damaged");
        ASSERT_TRUE(aside);
        EXPECT_EQ(readFile(*aside), std::to_string(i));
        asides.insert(aside->filename().string());
    }
    EXPECT_EQ(asides.size(), 3u);
    EXPECT_FALSE(std::filesystem::exists(file));
}

}  // namespace
}  // namespace services::test
