// The desktop's advertising identifier: one random identifier per installation, kept in the data
// directory across starts, replaced only by a reset, answered on the main thread.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "ServicesTestSupport.h"
#include "platform/services/AdvertisingId.h"
#include "platform/services/MainThreadQueue.h"
#include "platform/services/PrefsCommand.h"

namespace services::test {
namespace {

// Apart from the empty text, each refused row breaks the accepted form in one respect. The sixth
// row has the right length of 36 characters and the right four dashes, but one dash sits at the
// end, so the positions must be checked and not only the counts.
TEST(AdvertisingIdForm, OnlyRandomUuidsInLowerCaseAreIdentifiers) {
    const std::pair<const char*, bool> cases[] = {
        {"6594c996-e786-4678-ba0a-72b2fde9fd16", true},
        {"6594c996-e786-4678-8a0a-72b2fde9fd16", true},
        {"6594C996-E786-4678-BA0A-72B2FDE9FD16", false},  // upper case
        {"6594c996-e786-1678-ba0a-72b2fde9fd16", false},  // version 1
        {"6594c996-e786-4678-ca0a-72b2fde9fd16", false},  // another variant
        {"6594c996e786-4678-ba0a-72b2fde9fd16-", false},
        {"6594c996-e786-4678-ba0a-72b2fde9fd1", false},
        {"6594c996-e786-4678-ba0a-72b2fde9fd16\n", false},
        {"", false},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(InstallAdvertisingId::isWellFormed(text), expected) << text;
    // One pass could be luck: a generator that left the variant digit random would still give 8,
    // 9, a or b in 4 of 16 cases. A hundred rounds make such a slip all but certain to show.
    for (int i = 0; i < 100; ++i) {
        auto made = InstallAdvertisingId::generate();
        ASSERT_TRUE(made);
        EXPECT_TRUE(InstallAdvertisingId::isWellFormed(*made)) << *made;
    }
}

class AdvertisingIdTest : public StoresTest {
protected:
    // The tests reach past the class to this file, both to check its bytes and to damage it.
    std::filesystem::path idFile() const { return dir.path() / InstallAdvertisingId::kFileName; }
};

TEST_F(AdvertisingIdTest, TheIdentifierIsMadeOnceAndKeptAcrossStartsUntilAReset) {
    auto first = InstallAdvertisingId::readOrCreate(dir.path());
    ASSERT_TRUE(first) << first.error().message;
    // The stored form is the identifier and one newline, 37 bytes, while the returned value
    // carries no newline. isWellFormed() refuses a trailing newline, so the two forms must not be
    // mixed up.
    EXPECT_EQ(readFile(idFile()), *first + "\n");
    struct stat info {};
    ASSERT_EQ(::stat(idFile().c_str(), &info), 0);
    // The mask drops the file type bits of st_mode. What remains must be read and write for the
    // owner and nothing for group or others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(InstallAdvertisingId::readOrCreate(dir.path()).value(), *first) << "a restart reads the same one";

    auto reset = InstallAdvertisingId::reset(dir.path());
    ASSERT_TRUE(reset);
    EXPECT_NE(*reset, *first);
    EXPECT_EQ(InstallAdvertisingId::readOrCreate(dir.path()).value(), *reset) << "the reset one survives a restart";
    // Neither the first write nor the reset may leave its temporary file behind.
    EXPECT_FALSE(anyFileStartsWith(dir.path(), "advertising.id.tmp-"));
}

TEST_F(AdvertisingIdTest, AFileThatHoldsNoIdentifierIsSetAsideAndReplaced) {
    // The three kinds of damage are text of the wrong form, an empty file, and 4096 bytes where 37
    // are expected.
    for (const std::string& damaged : {std::string("not an id\n"), std::string(), std::string(4096, 'x')}) {
        writeFile(idFile(), damaged);
        std::string note;
        auto id = InstallAdvertisingId::readOrCreate(dir.path(), &note);
        ASSERT_TRUE(id);
        EXPECT_TRUE(InstallAdvertisingId::isWellFormed(*id));
        EXPECT_NE(note.find("set aside"), std::string::npos) << note;
        const std::filesystem::path aside = firstFileStartingWith(dir.path(), "advertising.id.damaged-");
        ASSERT_FALSE(aside.empty());
        EXPECT_EQ(readFile(aside), damaged) << "never overwritten";
        // Without this, the next round's search by prefix could find this round's copy and compare
        // it with the wrong bytes.
        std::filesystem::remove(aside);
    }
}

TEST_F(AdvertisingIdTest, TheAnswerComesOnTheMainThreadWhenTheQueueIsDrained) {
    auto queue = std::make_shared<MainThreadQueue>();
    std::vector<AdvertisingIdAnswer> answers;
    {
        // Leaving the block destroys the service, which waits for its workers. Both answers are
        // therefore in the queue before the checks below, with no sleep or polling. The queue is
        // shared and outlives the service, so the answers can still be drained.
        InstallAdvertisingId service(dir.path(), queue);
        service.request([&](const AdvertisingIdAnswer& a) { answers.push_back(a); });
        service.request([&](const AdvertisingIdAnswer& a) { answers.push_back(a); });
    }  // the workers are done
    EXPECT_TRUE(answers.empty()) << "nothing runs on the worker";
    // drain() returns how many callbacks it ran, one for each request.
    EXPECT_EQ(queue->drain(), 2u);
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0].advertisingId, answers[1].advertisingId) << "two requests, one identifier";
    EXPECT_EQ(answers[0].error, "");
    EXPECT_EQ(readFile(idFile()), answers[0].advertisingId + "\n");
}

TEST_F(AdvertisingIdTest, AnUnusableDirectoryAnswersWithAnErrorAndNoIdentifier) {
    // A regular file stands where the directory should be. That fails for root as well, which
    // permission bits would not.
    const std::filesystem::path file = dir.path() / "a-file";
    writeFile(file, "x");
    auto queue = std::make_shared<MainThreadQueue>();
    AdvertisingIdAnswer answer;
    // A starting value other than empty, so that the check for an empty identifier also proves
    // that the callback ran.
    answer.advertisingId = "unset";
    {
        InstallAdvertisingId service(file, queue);
        service.request([&](const AdvertisingIdAnswer& a) { answer = a; });
    }
    queue->drain();
    EXPECT_EQ(answer.advertisingId, "");
    EXPECT_NE(answer.error, "");
    EXPECT_EQ(log->count("the advertising identifier is unknown", engine::LogLevel::Warning), 1u);
}

TEST_F(AdvertisingIdTest, ThePrefsCommandPrintsAndResetsTheGamesIdentifier) {
    ::setenv(StoreKey::kEnvironmentVariable, newKey().toHex().c_str(), 1);
    // Runs the command inside this process, expects status 0 and returns what it printed without
    // the final newline. The emptiness check is needed because pop_back() on an empty string is
    // undefined.
    const auto prefs = [this](const char* verb) {
        std::ostringstream out, err;
        const int status = runPrefsCommand({"--data-dir", dir.path().string(), verb}, out, err);
        EXPECT_EQ(status, 0) << err.str();
        std::string text = out.str();
        if (!text.empty()) text.pop_back();
        return text;
    };
    const std::string shown = prefs("advertising-id");
    EXPECT_TRUE(InstallAdvertisingId::isWellFormed(shown)) << shown;
    EXPECT_EQ(prefs("advertising-id"), shown);
    const std::string reset = prefs("reset-advertising-id");
    EXPECT_NE(reset, shown);
    EXPECT_EQ(InstallAdvertisingId::readOrCreate(dir.path()).value(), reset) << "what the game reads next";

    // Not while a game holds the directory.
    auto stores = open();
    std::ostringstream out, err;
    // The open stores hold the directory's lock, so the reset ends with status 1 and the
    // identifier stays as it was. Reading it with readOrCreate() below works all the same while
    // the lock is held.
    EXPECT_EQ(runPrefsCommand({"--data-dir", dir.path().string(), "reset-advertising-id"}, out, err), 1);
    EXPECT_NE(err.str().find("in use"), std::string::npos) << err.str();
    EXPECT_EQ(InstallAdvertisingId::readOrCreate(dir.path()).value(), reset);
    std::ostringstream out2, err2;
    // The surplus word gives status 2 although the directory is still in use, so a wrong command
    // line is reported ahead of the lock.
    EXPECT_EQ(runPrefsCommand({"--data-dir", dir.path().string(), "reset-advertising-id", "now"}, out2, err2), 2);
}

}  // namespace
}  // namespace services::test
