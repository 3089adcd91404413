// The protected store: nothing readable on disk, authentication failures, and its decrypted
// view following the plain store it lives in.

#include <nlohmann/json.hpp>

#include "ServicesTestSupport.h"

namespace services::test {
namespace {

using ProtectedPrefsTest = StoresTest;

/// The plain entry (opaque key, sealed text) of every protected entry.
std::map<std::string, std::string> protectedEntries(Prefs& prefs) {
    // The map is ordered by opaque key, so begin() is the entry whose key sorts first, not the one
    // written first. A test that needs the entry of one given name has to fetch it while that is
    // the only protected entry.
    std::map<std::string, std::string> out;
    for (const std::string& key : prefs.keys()) {
        if (ProtectedPrefs::isProtectedKey(key)) out[key] = prefs.getText(key);
    }
    return out;
}

TEST_F(ProtectedPrefsTest, NoNameOrValueCanBeReadInAnyFile) {
    // One value of each type, and every name contains "Secret", so the short needle "Secret" below
    // also catches a name that leaks only in part.
    const std::vector<std::pair<std::string, Value>> secrets = {
        {"ControlTypeSecretName", Value(std::string("SteerSecretValue"))},
        {"RateUsCounterSecret", Value(std::int32_t{918273645})},
        {"VolumeSecret", Value(0.123456f)},
        {"ESPSecret", Value(true)},
    };
    {
        // The inner scope closes this store before the directory is read, and the open at the end
        // of the test then has to get everything back from disk.
        auto stores = open();
        for (const auto& [name, value] : secrets) stores->protectedPrefs().set(name, value);
        stores->prefs().setText("PlainNeighbour", "visible");
        ASSERT_TRUE(stores->flush());
        EXPECT_EQ(stores->protectedPrefs().keys().size(), secrets.size());
    }
    std::string everything;
    // Every file in the directory is searched, not just the preferences file, so a name left in a
    // side file would be found too.
    for (const auto& name : fileNames(dir.path())) everything += readFile(dir.path() / name);
    ASSERT_NE(everything.find("PlainNeighbour"), std::string::npos);  // the search does see the files
    for (const char* needle :
         {"ControlTypeSecretName", "SteerSecretValue", "RateUsCounterSecret", "918273645", "VolumeSecret", "0.123456",
          "ESPSecret", "Secret", "Steer"}) {
        EXPECT_EQ(everything.find(needle), std::string::npos) << needle;
    }
    // Nor as raw bytes of the int.
    const std::int32_t n = 918273645;
    // The length is passed explicitly because a raw int may contain a zero byte, which would
    // otherwise end the needle early.
    EXPECT_EQ(everything.find(std::string(reinterpret_cast<const char*>(&n), sizeof n)), std::string::npos);

    // No key is passed here, so reading the values back relies on the key that the first open left
    // in the directory.
    auto stores = open();
    EXPECT_EQ(stores->protectedPrefs().getText("ControlTypeSecretName"), "SteerSecretValue");
    EXPECT_EQ(stores->protectedPrefs().getInt("RateUsCounterSecret"), 918273645);
}

TEST_F(ProtectedPrefsTest, EveryWriteUsesAFreshNonce) {
    auto stores = open();
    ProtectedPrefs& store = stores->protectedPrefs();
    store.setInt("a", 1);
    // Copied, because the map it comes from is a temporary. With a single entry in the store,
    // begin() must be the one for "a".
    const std::string first = protectedEntries(stores->prefs()).begin()->second;
    store.setInt("a", 2);
    store.setInt("a", 1);
    // Name and value are the same as at the first write, so only the sealing itself can make the
    // text differ. Writing 2 in between makes the last write a real change of value.
    EXPECT_NE(protectedEntries(stores->prefs()).begin()->second, first);
    store.setInt("b", 1);
    const auto entries = protectedEntries(stores->prefs());
    ASSERT_EQ(entries.size(), 2u);  // one opaque key per name, the same value sealed differently
    EXPECT_NE(entries.begin()->second, std::next(entries.begin())->second);
}

TEST_F(ProtectedPrefsTest, WrongKeyIsLoggedSetAsideAndReadsAsDefaults) {
    // Kept in a variable because the end of the test opens the rescued file with it once more.
    const StoreKey right = newKey();
    {
        auto stores = open(right);
        stores->protectedPrefs().setText("Units", "MPH");
        stores->protectedPrefs().setBool("ABS", false);
        stores->prefs().setBool("Agree to the privacy policy", true);
    }
    // Read after the scope has closed the store, so these are the final bytes written under the
    // right key, and the set-aside copy must match them exactly.
    const std::string original = readFile(prefsFile());
    {
        auto stores = open(newKey());
        // The defaults here and on the next line differ from the stored "MPH" and false, so a
        // value that still got through would fail the test.
        EXPECT_EQ(stores->protectedPrefs().getText("Units", "KMH"), "KMH");
        EXPECT_TRUE(stores->protectedPrefs().getBool("ABS", true));
        EXPECT_TRUE(stores->protectedPrefs().keys().empty());
        EXPECT_TRUE(stores->prefs().getBool("Agree to the privacy policy"));  // plain entries stay

        // Only the start of the name is known, so the file is searched for by prefix. The search
        // returns an empty path when nothing matches, which is checked before the file is read.
        const std::filesystem::path aside = firstFileStartingWith(dir.path(), "prefs.json.wrong-key-");
        ASSERT_FALSE(aside.empty());
        EXPECT_EQ(readFile(aside), original);
        // The log covers the whole test, so a count of 1 means that the first open logged no error
        // and that two unreadable entries gave one error together, not one each.
        ASSERT_EQ(errorsLogged(), 1u);
        EXPECT_NE(log->entries().back().text.find(aside.string()), std::string::npos);
        EXPECT_NE(log->entries().back().text.find(prefsFile().string()), std::string::npos);
        stores->protectedPrefs().setText("Units", "KMH");
    }
    // The store now holds only the new key's entry; the set-aside file still opens with the right key.
    std::filesystem::rename(firstFileStartingWith(dir.path(), "prefs.json.wrong-key-"), prefsFile());
    // The rename replaced the file written under the new key, after the store using it had been
    // closed. The defaults below again differ from the stored values, except for "Units", which
    // has none.
    auto stores = open(right);
    EXPECT_EQ(stores->protectedPrefs().getText("Units"), "MPH");
    EXPECT_FALSE(stores->protectedPrefs().getBool("ABS", true));
}

TEST_F(ProtectedPrefsTest, ATamperedEntryReadsAsMissingAndIsReportedOnce) {
    const StoreKey key = newKey();
    std::string tamperedKey;
    {
        auto stores = open(key);
        stores->protectedPrefs().setInt("language", 2);
        stores->protectedPrefs().setFloat("Volume", 0.25f);
        ASSERT_TRUE(stores->flush());
    }
    {
        nlohmann::json doc = nlohmann::json::parse(readFile(prefsFile()));
        auto& entries = doc["entries"];
        for (auto& [plainKey, entry] : entries.items()) {
            // Only the first protected entry is damaged: once tamperedKey is filled, the rest are
            // skipped, and one entry stays readable for comparison.
            if (!ProtectedPrefs::isProtectedKey(plainKey) || !tamperedKey.empty()) continue;
            std::string sealed = entry["text"];
            // Swaps one character in the middle for another letter, 'A' for 'B' and anything else
            // for 'A', so the text is sure to change while its length stays the same. The damage
            // then has to be caught by authentication, not by a malformed text.
            sealed[sealed.size() / 2] = sealed[sealed.size() / 2] == 'A' ? 'B' : 'A';
            entry["text"] = sealed;
            tamperedKey = plainKey;
        }
        writeFile(prefsFile(), doc.dump());
    }
    auto stores = open(key);
    ProtectedPrefs& store = stores->protectedPrefs();
    EXPECT_EQ(store.keys().size(), 1u);
    EXPECT_EQ(store.unreadableKeys(), std::vector<std::string>{tamperedKey});
    ASSERT_EQ(errorsLogged(), 1u);
    EXPECT_NE(log->entries().back().text.find(tamperedKey), std::string::npos);
    // Reading the missing entry again logs nothing more.
    const std::string survivor = store.keys().front();
    // Which name was damaged depends on how the opaque keys sort under a key that is new in each
    // run, so it is worked out from the one that survived.
    const std::string lost = survivor == "language" ? "Volume" : "language";
    EXPECT_FALSE(store.hasKey(lost));
    // If the lost name is "Volume", it held a float, yet the int default must come back just as
    // for a name that was never stored.
    EXPECT_EQ(store.getInt(lost, -1), -1);
    EXPECT_EQ(errorsLogged(), 1u);
    // Writing the name again replaces the damaged entry.
    store.setInt(lost, 5);
    EXPECT_TRUE(store.unreadableKeys().empty());
    // Still two entries, not three: the same name leads to the same opaque key, so the write
    // landed on the damaged entry.
    EXPECT_EQ(protectedEntries(stores->prefs()).size(), 2u);
}

TEST_F(ProtectedPrefsTest, AnEntryMovedToAnotherKeyFailsAuthentication) {
    auto stores = open();
    ProtectedPrefs& store = stores->protectedPrefs();
    store.setBool("ABS", true);
    store.setBool("TC", false);
    // A copy of both entries. The references bound below point into it, so the original sealed
    // texts stay available after the store has been changed.
    auto entries = protectedEntries(stores->prefs());
    const auto& [firstKey, firstSealed] = *entries.begin();
    const auto& [secondKey, secondSealed] = *std::next(entries.begin());
    stores->prefs().setText(secondKey, firstSealed);  // swap one entry's ciphertext into the other's place
    // The copied text is intact and was sealed with the right key; only its place is wrong. The
    // entry it came from was not touched and stays readable, hence one key.
    EXPECT_EQ(store.keys().size(), 1u);
    EXPECT_EQ(store.unreadableKeys(), std::vector<std::string>{secondKey});
    EXPECT_EQ(errorsLogged(), 1u);
    stores->prefs().setText(secondKey, "not even base64 !");
    EXPECT_EQ(errorsLogged(), 1u);  // still the same unreadable entry: reported once
    stores->prefs().setText(secondKey, secondSealed);  // put back: readable again
    EXPECT_EQ(store.keys().size(), 2u);
    EXPECT_TRUE(store.unreadableKeys().empty());
    (void)firstKey;
}

TEST_F(ProtectedPrefsTest, TheViewFollowsChangesMadeThroughThePlainStore) {
    auto stores = open();
    Prefs& prefs = stores->prefs();
    ProtectedPrefs& store = stores->protectedPrefs();
    store.setInt("language", 1);
    store.setText("Units", "MPH");
    prefs.setInt("plain", 1);

    const auto entries = protectedEntries(prefs);
    ASSERT_EQ(entries.size(), 2u);
    for (const auto& [plainKey, sealed] : entries) {
        // Lets only the first entry through, so exactly one of the two is deleted behind the
        // protected view's back.
        if (plainKey != entries.begin()->first) continue;
        ASSERT_TRUE(prefs.deleteKey(plainKey));
    }
    EXPECT_EQ(store.keys().size(), 1u);

    store.deleteAll();  // the protected entries only
    EXPECT_TRUE(store.keys().empty());
    EXPECT_EQ(prefs.keys(), std::vector<std::string>{"plain"});

    store.setInt("language", 2);
    // The result tells whether there was something to delete, so the second call for the same name
    // gives false.
    EXPECT_TRUE(store.deleteKey("language"));
    EXPECT_FALSE(store.deleteKey("language"));
    EXPECT_EQ(prefs.keys(), std::vector<std::string>{"plain"});
    // Entries that vanish through the plain store count as deleted, not as damaged, so nothing is
    // reported.
    EXPECT_EQ(errorsLogged(), 0u);
}

TEST_F(ProtectedPrefsTest, AnUnreadableEntryCanBeDeletedByName) {
    auto stores = open();
    stores->protectedPrefs().setInt("language", 1);
    // Taken while "language" is the only protected entry; once "other" is added, begin() could be
    // either of them.
    const std::string plainKey = protectedEntries(stores->prefs()).begin()->first;
    stores->protectedPrefs().setInt("other", 1);
    stores->prefs().setText(plainKey, "garbage");
    ASSERT_FALSE(stores->protectedPrefs().hasKey("language"));
    // Deleting needs only the name, not a readable value, so it succeeds although hasKey has just
    // said false.
    EXPECT_TRUE(stores->protectedPrefs().deleteKey("language"));
    EXPECT_FALSE(stores->prefs().hasKey(plainKey));
    EXPECT_TRUE(stores->protectedPrefs().unreadableKeys().empty());
}

}  // namespace
}  // namespace services::test
