// The plain store, and what both stores share: typed round trips across a close and reopen,
// defaults, deletion, damaged files.

#include <cmath>
#include <limits>

#include <sys/stat.h>

#include <functional>

#include "../../support/HostileJson.h"
#include "ServicesTestSupport.h"
#include "platform/services/AtomicFile.h"

namespace services::test {
namespace {

// Checks the two stores by writing values, closing, opening again with the same key and comparing
// what is read. The parameterized tests run one body on each store through the KeyValueStore
// interface. Destroying the Stores object saves pending changes, so a test flushes only where it
// checks the result or needs a state on disk midway. Protected entries are kept inside the plain
// store, which ties the two together on a full clear. The remaining tests put a bad file in place
// before opening and check whether it is set aside or left untouched.
struct Sample {
    const char* key;
    Value value;
};

// Built on first use and shared by the writing and the reading loop, so both see the same values.
// The floats cover the cases that text or a plain comparison tends to lose: negative zero, the
// smallest denormal, the largest value, infinity and NaN. The texts cover quotes, control
// characters, letters outside ASCII and an empty string.
const std::vector<Sample>& samples() {
    static const std::vector<Sample> all = {
        {"ABS", Value(true)},
        {"RateUs", Value(false)},
        {"RateUsCounter", Value(std::int32_t{0})},
        {"intMax", Value(std::numeric_limits<std::int32_t>::max())},
        {"intMin", Value(std::numeric_limits<std::int32_t>::min())},
        {"Volume", Value(0.1f)},
        {"negativeZero", Value(-0.0f)},
        {"floatMax", Value(std::numeric_limits<float>::max())},
        {"denormal", Value(std::numeric_limits<float>::denorm_min())},
        {"doubleRounding", Value(7.038531e-26f)},  // its shortest text reads back one step off through a double
        {"infinity", Value(-std::numeric_limits<float>::infinity())},
        {"notANumber", Value(std::numeric_limits<float>::quiet_NaN())},
        {"Units", Value(std::string("KMH"))},
        {"emptyText", Value(std::string())},
        {"quotes and lines", Value(std::string("a \"b\"\n\\c\t\x01 end"))},
        {"Agree to the privacy policy", Value(std::string("Ça va, 東京, 🚗"))},
        {"long", Value(std::string(5000, 'x'))},
    };
    return all;
}

enum class Which { Plain, Protected };

// Lets Google Test print the store by name in failures instead of as a number.
void PrintTo(Which which, std::ostream* os) { *os << (which == Which::Plain ? "plain" : "protected"); }

// The reference points into the given Stores object and must not be used after that is closed.
KeyValueStore& storeOf(Stores& stores, Which which) {
    if (which == Which::Plain) return stores.prefs();
    return stores.protectedPrefs();
}

class BothStores : public StoresTest, public ::testing::WithParamInterface<Which> {};

TEST_P(BothStores, EveryTypeSurvivesCloseAndReopen) {
    // Made once and used for both opens, because protected entries written with one key cannot be
    // read with another.
    const StoreKey key = newKey();
    {
        auto stores = open(key);
        for (const Sample& s : samples()) storeOf(*stores, GetParam()).set(s.key, s.value);
        ASSERT_TRUE(stores->flush());
    }
    auto stores = open(key);
    KeyValueStore& store = storeOf(*stores, GetParam());
    for (const Sample& s : samples()) {
        const Value* value = store.find(s.key);
        // Stops the test before a null pointer is dereferenced below.
        ASSERT_NE(value, nullptr) << s.key;
        // A float comparison with == would reject the NaN sample, which never equals itself, and
        // would let negative zero come back as zero.
        EXPECT_TRUE(sameValue(*value, s.value)) << s.key << ": " << formatValue(*value);
    }
    // Also catches entries that turn up in addition to the samples.
    EXPECT_EQ(store.keys().size(), samples().size());
    EXPECT_EQ(errorsLogged(), 0u);
}

TEST_P(BothStores, AStoreTooLargeToReadBackIsNotWrittenAndTheLastCopyStays) {
    const StoreKey key = newKey();
    {
        auto stores = open(key);
        storeOf(*stores, GetParam()).setText("Units", "KMH");
        ASSERT_TRUE(stores->flush());
        // The value alone is as long as the largest file allowed, so with the JSON around it the
        // file must exceed the limit.
        storeOf(*stores, GetParam()).setText("huge", std::string(kMaxStoreFileBytes, 'x'));
        const engine::Result<void> saved = stores->flush();
        // The flush has to fail and not write a file that the next open would refuse. The
        // oversized value is still in memory when the block ends, so the reopen also shows that
        // closing does not overwrite the good copy.
        ASSERT_FALSE(saved);
        EXPECT_NE(saved.error().message.find("the last saved copy is kept"), std::string::npos) << saved.error().message;
    }
    auto stores = open(key);
    KeyValueStore& store = storeOf(*stores, GetParam());
    EXPECT_EQ(store.getText("Units"), "KMH");
    EXPECT_FALSE(store.hasKey("huge"));
}

TEST_P(BothStores, MissingKeysAndOtherTypesReadAsTheDefault) {
    auto stores = open(newKey());
    KeyValueStore& store = storeOf(*stores, GetParam());
    store.setText("Units", "MPH");
    store.setInt("language", 2);

    // The defaults in these four lines differ from false, zero and the empty text, so a store that
    // ignored them would be noticed.
    EXPECT_TRUE(store.getBool("ABS", true));
    EXPECT_EQ(store.getInt("RateUsCounter", 7), 7);
    EXPECT_EQ(store.getFloat("Volume", 1.0f), 1.0f);
    EXPECT_EQ(store.getText("ControlType", "ARROWS"), "ARROWS");
    // Reading with a default must not create the key.
    EXPECT_FALSE(store.hasKey("ABS"));
    // A stored value of another type does not convert.
    EXPECT_EQ(store.getInt("Units", -1), -1);
    EXPECT_EQ(store.getText("language", "none"), "none");
    EXPECT_EQ(store.getText("Units"), "MPH");
    EXPECT_EQ(store.typeOfKey("language"), ValueType::Int);
    // Another type replaces the value.
    store.setFloat("language", 0.5f);
    EXPECT_EQ(store.getFloat("language"), 0.5f);
    // The earlier int is gone and not kept beside the float: a key has one value of one type.
    EXPECT_EQ(store.getInt("language", -1), -1);
}

TEST_P(BothStores, DeleteOneAndDeleteAllPersist) {
    const StoreKey key = newKey();
    {
        auto stores = open(key);
        KeyValueStore& store = storeOf(*stores, GetParam());
        store.setInt("a", 1);
        store.setInt("b", 2);
        store.setInt("c", 3);
        ASSERT_TRUE(stores->flush());
        EXPECT_TRUE(store.deleteKey("b"));
        // The result tells whether something was removed, so a second delete of the same key
        // returns false.
        EXPECT_FALSE(store.deleteKey("b"));
        EXPECT_FALSE(store.hasKey("b"));
    }
    {
        auto stores = open(key);
        KeyValueStore& store = storeOf(*stores, GetParam());
        // The delete came after the last flush, so only closing the stores can have saved it. The
        // keys come back in sorted order.
        EXPECT_EQ(store.keys(), (std::vector<std::string>{"a", "c"}));
        store.deleteAll();
        EXPECT_TRUE(store.keys().empty());
    }
    auto stores = open(key);
    EXPECT_TRUE(storeOf(*stores, GetParam()).keys().empty());
}

INSTANTIATE_TEST_SUITE_P(Stores, BothStores, ::testing::Values(Which::Plain, Which::Protected),
                         [](const auto& testCase) { return testCase.param == Which::Plain ? "Plain" : "Protected"; });

using PrefsTest = StoresTest;

TEST_F(PrefsTest, DeletingAllPlainPreferencesClearsTheProtectedStore) {
    const StoreKey key = newKey();
    {
        auto stores = open(key);
        stores->prefs().setBool("Agree to the privacy policy", true);
        stores->protectedPrefs().setText("Units", "MPH");
        stores->protectedPrefs().setInt("language", 1);
        ASSERT_TRUE(stores->flush());

        // Called on the plain store only. As the protected entries are stored there, the protected
        // store must drop what it holds in memory as well, or it would go on returning values that
        // no longer exist.
        stores->prefs().deleteAll();
        EXPECT_TRUE(stores->prefs().keys().empty());
        EXPECT_TRUE(stores->protectedPrefs().keys().empty());
        // The stored text was MPH, so getting the default KMH shows that no stale value is left.
        EXPECT_EQ(stores->protectedPrefs().getText("Units", "KMH"), "KMH");
        // The protected store keeps working after the clear.
        stores->protectedPrefs().setInt("language", 2);
    }
    auto stores = open(key);
    EXPECT_EQ(stores->protectedPrefs().keys(), std::vector<std::string>{"language"});
    EXPECT_EQ(stores->protectedPrefs().getInt("language"), 2);
    // The plain store counts the protected entry among its own keys, which is why the size is 1
    // although no plain preference was set again.
    EXPECT_EQ(stores->prefs().keys().size(), 1u);  // the one protected entry
}

TEST_F(PrefsTest, ReadsComeFromMemoryAfterOpening) {
    {
        auto stores = open();
        stores->prefs().setText("Units", "MPH");
    }
    auto stores = open();
    // With the file gone, a read that went back to disk would return the empty default.
    std::filesystem::remove(prefsFile());
    EXPECT_EQ(stores->prefs().getText("Units"), "MPH");
}

TEST_F(PrefsTest, StoringTheSameValueAgainWritesNothing) {
    // Used by itself, without a file. Taking a snapshot stands for a save here, as it resets the
    // dirty flag.
    Prefs prefs;
    prefs.setFloat("Volume", 0.5f);
    (void)prefs.takeSnapshot();
    prefs.setFloat("Volume", 0.5f);
    // The same value again must not mark the store as changed, or each repeated set would cause
    // another write.
    EXPECT_FALSE(prefs.isDirty());
    prefs.setFloat("Volume", -0.0f);
    prefs.setFloat("zero", 0.0f);
    (void)prefs.takeSnapshot();
    prefs.setFloat("zero", -0.0f);  // a different value, although it compares equal
    EXPECT_TRUE(prefs.isDirty());
}

TEST_F(PrefsTest, TextThatIsNotUtf8IsRepairedAndWarned) {
    {
        auto stores = open();
        // The byte FF never occurs in UTF-8, and C3 opens a two-byte sequence that ends too early.
        // Each becomes the replacement character U+FFFD, encoded as EF BF BD, so the 4 bytes turn
        // into 8.
        stores->prefs().setText("name", std::string("ab\xff\xc3", 4));
        // The repair happens when the value is set, so a read before saving gives the same text as
        // one after reopening.
        EXPECT_EQ(stores->prefs().getText("name"), "ab\xEF\xBF\xBD\xEF\xBF\xBD");
        EXPECT_EQ(log->count("not UTF-8", engine::LogLevel::Warning), 1u);
    }
    auto stores = open();
    EXPECT_EQ(stores->prefs().getText("name"), "ab\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_EQ(errorsLogged(), 0u);
}

TEST_F(PrefsTest, TheFileIsVersionedJson) {
    {
        auto stores = open();
        stores->prefs().setInt("RateUsCounter", 3);
    }
    // Pins the file byte for byte, including the order of the members, the type name around each
    // value and the final line break. A change here also affects whether existing files can still
    // be read.
    EXPECT_EQ(readFile(prefsFile()),
              R"({"format":"drivesim-prefs","version":1,"entries":{"RateUsCounter":{"int":3}}})"
              "\n");
}

// The bytes are a std::string because one case contains a NUL. The name becomes part of the test
// name and must be unique.
struct DamagedCase {
    const char* name;
    std::string bytes;
    const char* reason;  ///< part of the logged error
};

// Prints the name only, since the contents can be binary or 400000 characters long.
void PrintTo(const DamagedCase& c, std::ostream* os) { *os << c.name; }

class DamagedFile : public StoresTest, public ::testing::WithParamInterface<DamagedCase> {};

TEST_P(DamagedFile, IsSetAsideLoggedAndTheStoreStartsEmpty) {
    const DamagedCase& c = GetParam();
    writeFile(prefsFile(), c.bytes);
    {
        auto stores = open();
        ASSERT_NE(stores, nullptr);
        EXPECT_TRUE(stores->prefs().keys().empty());
        // The damaged file is moved, not copied, so its old name is free for the next save.
        EXPECT_FALSE(std::filesystem::exists(prefsFile()));

        const std::filesystem::path aside = firstFileStartingWith(dir.path(), "prefs.json.damaged-");
        ASSERT_FALSE(aside.empty());
        EXPECT_EQ(readFile(aside), c.bytes);
        // Asserted so that the last log entry read below is known to exist.
        ASSERT_EQ(errorsLogged(), 1u);
        const std::string& message = log->entries().back().text;
        EXPECT_NE(message.find(prefsFile().string()), std::string::npos) << message;
        EXPECT_NE(message.find(aside.string()), std::string::npos) << message;
        EXPECT_NE(message.find(c.reason), std::string::npos) << message;

        // The store must be usable right after the damage, and its first save goes to the normal
        // file name.
        stores->prefs().setInt("RateUsCounter", 1);
        ASSERT_TRUE(stores->flush());
        EXPECT_EQ(readFile(aside), c.bytes);  // the set-aside file is never written
    }
    auto stores = open();
    EXPECT_EQ(stores->prefs().getInt("RateUsCounter"), 1);
    // Still the one error from the first open: reading the newly written file adds none.
    EXPECT_EQ(errorsLogged(), 1u);
}

// A valid store with one text and one int. The Truncated case takes its first half, which breaks
// off inside the JSON.
const std::string kGood = R"({"format":"drivesim-prefs","version":1,"entries":{"Units":{"text":"MPH"},"n":{"int":5}}})";

// Each reason is a part of the error logged for that case. The Binary case gives its length, since
// its first byte is NUL and would otherwise end the string at once. 2147483648 is one past the
// largest int, and 1e300 fits a double but not a float. The 200000 brackets could exhaust the
// stack of a recursive parser, so the depth has to be limited.
INSTANTIATE_TEST_SUITE_P(
    Prefs, DamagedFile,
    ::testing::Values(DamagedCase{"NotJson", "this is not JSON", "not JSON"},
                      DamagedCase{"Truncated", kGood.substr(0, kGood.size() / 2), "cut off"},
                      DamagedCase{"Empty", "", "empty"},
                      DamagedCase{"Binary", std::string("\0\x01\x02\xff", 4), "not JSON"},
                      DamagedCase{"NotAnObject", "[1,2,3]", "not a JSON object"},
                      DamagedCase{"OtherFormat", R"({"format":"x","version":1,"entries":{}})", "format"},
                      DamagedCase{"NewerVersion", R"({"format":"drivesim-prefs","version":2,"entries":{}})",
                                  "version 2"},
                      DamagedCase{"NoEntries", R"({"format":"drivesim-prefs","version":1})", "entries"},
                      DamagedCase{"UnknownType",
                                  R"({"format":"drivesim-prefs","version":1,"entries":{"a":{"date":1}}})",
                                  "entry \"a\""},
                      DamagedCase{"IntTooLarge",
                                  R"({"format":"drivesim-prefs","version":1,"entries":{"a":{"int":2147483648}}})",
                                  "entry \"a\""},
                      DamagedCase{"FloatTooLarge",
                                  R"({"format":"drivesim-prefs","version":1,"entries":{"a":{"float":1e300}}})",
                                  "entry \"a\""},
                      DamagedCase{"DeeplyNested", std::string(200000, '[') + std::string(200000, ']'), "nested deeper"},
                      DamagedCase{"TwoTypes",
                                  R"({"format":"drivesim-prefs","version":1,"entries":{"a":{"int":1,"text":"x"}}})",
                                  "entry \"a\""}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(PrefsTest, AnUnreadableFileIsAnErrorAndLeftUntouched) {
    std::filesystem::create_directory(prefsFile());  // reading a directory fails, even as root
    // Opened directly to get at the error. Contents that cannot be read say nothing about damage,
    // so opening fails instead of moving the file away and starting empty.
    engine::Result<std::unique_ptr<Stores>> stores = Stores::open(StoresSettings{dir.path(), newKey()});
    ASSERT_FALSE(stores);
    EXPECT_NE(stores.error().message.find(prefsFile().string()), std::string::npos) << stores.error().message;
    EXPECT_TRUE(std::filesystem::is_directory(prefsFile()));
    EXPECT_FALSE(anyFileStartsWith(dir.path(), "prefs.json.damaged-"));
}

TEST_F(PrefsTest, AFileThatIsNotAStoreIsRefusedWithoutReadingItAndLeftUntouched) {
    // A FIFO would block a plain open, /dev/zero would be read until memory runs out, and a file
    // far past any store (sparse here, so it costs no disk) would be read whole.
    const std::filesystem::path prefs = prefsFile();
    // Each entry creates one kind of file under the same name and is matched by position with the
    // reasons below, so both arrays must keep the same order and length.
    const std::function<void()> make[] = {
        [&] { ASSERT_EQ(::mkfifo(prefs.c_str(), 0600), 0); },
        [&] { std::filesystem::create_symlink("/dev/zero", prefs); },
        [&] {
            // The file has to exist before it can be resized. One byte past the limit is the
            // smallest size that must be refused.
            writeFile(prefs, "{}");
            std::filesystem::resize_file(prefs, kMaxStoreFileBytes + 1);
        },
    };
    const char* reasons[] = {"it is not a regular file", "it is not a regular file", "it is larger than 16 MiB"};
    for (std::size_t i = 0; i < std::size(make); ++i) {
        make[i]();
        // Looks at the link itself and not at its target, so the comparison afterwards would
        // notice a link that was replaced by a regular file.
        const auto before = std::filesystem::symlink_status(prefs).type();
        engine::Result<std::unique_ptr<Stores>> stores = Stores::open(StoresSettings{dir.path(), newKey()});
        ASSERT_FALSE(stores) << reasons[i];
        const std::string& message = stores.error().message;
        EXPECT_NE(message.find("cannot read the preferences: cannot read " + prefs.string() + ": " + reasons[i]), std::string::npos)
            << message;
        EXPECT_NE(message.find("Move it away; it was left untouched."), std::string::npos) << message;
        EXPECT_EQ(std::filesystem::symlink_status(prefs).type(), before);
        EXPECT_FALSE(anyFileStartsWith(dir.path(), "prefs.json.damaged-"));
        // Frees the name for the next case. For the link this removes the link and not the device
        // it points to.
        std::filesystem::remove(prefs);
    }
}

// Needs no fixture, as Prefs::check works on text alone. Accepting or refusing a variant are both
// fine; the test fails only on an exception.
TEST(PrefsParse, WrongTypedAndMutatedStoresAreRefusedOrReadNeverThrown) {
    const std::string good =
        R"({"format":"drivesim-prefs","version":1,"entries":{"Units":{"text":"MPH"},"n":{"int":5},"v":{"float":0.5},)"
        R"("b":{"bool":true},"i":{"float":"inf"}}})";
    // The starting text must be valid, or the variants would all begin from something already
    // refused. It holds each of the four types, plus an infinity written as a string because JSON
    // has no number for it.
    ASSERT_TRUE(Prefs::check(good));
    // Replaces parts of the parsed document with values of other types, while the second call
    // alters the raw text and so also reaches input that is not JSON. The description passed along
    // names the variant in a failure.
    std::size_t variants = hostile::forEachWrongType(nlohmann::json::parse(good), 1000, [](const nlohmann::json& doc, const std::string& what) {
        ASSERT_NO_THROW((void)Prefs::check(doc.dump())) << what;
    });
    variants += hostile::forEachMutatedText(good, hostile::rounds(2000), 7, [](const std::string& text, const std::string& what) {
        ASSERT_NO_THROW((void)Prefs::check(text)) << what;
    });
    // Guards against a generator that quietly yields few or no variants, which would let the test
    // pass without checking much.
    EXPECT_GT(variants, 4000u);
    RecordProperty("variants", static_cast<int>(variants));
}

}  // namespace
}  // namespace services::test
