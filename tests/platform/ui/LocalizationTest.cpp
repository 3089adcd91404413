// Localisation tables: loading, the language switch and its notice, fallback, bad tables, and
// the shipped tables.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/engine/Log.h"
#include "platform/ui/Localization.h"

namespace {

// Writes small language tables to a temporary folder, loads them into a Localization and checks
// which text each key gives, which errors come back and how often a missing key is logged. A
// lookup tries the current language, then the fallback language, then returns the key itself with
// a warning. A successful setLanguage() changes the current table first and then calls the
// listeners, so they can read the new texts. The last tests run the same loader over the tables in
// the content folder. Tables must be written before load(), and a language must have loaded before
// it can be chosen.
constexpr std::array<std::string_view, 3> kLanguages = {"English", "Spanish", "Portuguese"};

/// A folder of tables per test, and the captured log.
class LocalizationTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "drivesim-l10n-XXXXXX").string();
        // mkdtemp() replaces the X's in the buffer it is given, so it needs a writable string, and
        // the folder's real name is known after the call. Each test gets a fresh folder and cannot
        // see tables left by another.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        log_ = std::make_shared<engine::CaptureSink>();
        engine::Log::get().addSink(log_);
    }
    void TearDown() override {
        // The log outlives the test, so a sink left attached would go on collecting messages from
        // later tests.
        engine::Log::get().removeSink(log_);
        std::error_code ec;
        // The error_code overload keeps a failed clean-up from throwing out of TearDown().
        std::filesystem::remove_all(folder_, ec);
    }

    void write(std::string_view language, const std::string& json) {
        // The stream is a temporary that closes at the end of the statement, so the text is on
        // disk before load() reads it. Truncation lets a test replace a table written earlier.
        std::ofstream(folder_ / (std::string(language) + ".json"), std::ios::binary | std::ios::trunc) << json;
    }
    /// English, Spanish and Portuguese tables; Spanish lacks "onlyEnglish".
    void writeThree() {
        write("English", R"({"yes": "Yes", "no": "No", "onlyEnglish": "Only in English"})");
        write("Spanish", R"({"yes": "Sí", "no": "No"})");
        write("Portuguese", R"({"yes": "Sim", "no": "Não", "onlyEnglish": "Só em português"})");
    }
    std::vector<engine::Error> load() { return loc_.load(folder_, kLanguages); }
    std::size_t warnings() const { return log_->count("", engine::LogLevel::Warning); }

    std::filesystem::path folder_;
    std::shared_ptr<engine::CaptureSink> log_;
    ui::Localization loc_;
};

}  // namespace

TEST_F(LocalizationTest, GetsTheTextOfTheCurrentLanguage) {
    writeThree();
    ASSERT_TRUE(load().empty());
    EXPECT_EQ(loc_.current(), "English");
    // The names come back in alphabetical order, not in the order passed to load().
    EXPECT_EQ(loc_.languages(), (std::vector<std::string>{"English", "Portuguese", "Spanish"}));
    EXPECT_EQ(loc_.get("yes"), "Yes");
    ASSERT_TRUE(loc_.setLanguage("Portuguese"));
    EXPECT_EQ(loc_.current(), "Portuguese");
    EXPECT_EQ(loc_.get("no"), "Não");
    EXPECT_EQ(loc_.get("onlyEnglish"), "Só em português");
    ASSERT_TRUE(loc_.setLanguage("Spanish"));
    EXPECT_EQ(loc_.get("yes"), "Sí");
    EXPECT_EQ(warnings(), 0u);
}

TEST_F(LocalizationTest, KeyMissingFromTheCurrentTableFallsBackToEnglishSilently) {
    writeThree();
    ASSERT_TRUE(load().empty());
    ASSERT_TRUE(loc_.setLanguage("Spanish"));
    EXPECT_EQ(loc_.get("onlyEnglish"), "Only in English");
    EXPECT_EQ(warnings(), 0u);
}

TEST_F(LocalizationTest, KeyMissingEverywhereIsShownAsItselfWithOneWarningPerKey) {
    writeThree();
    ASSERT_TRUE(load().empty());
    ASSERT_TRUE(loc_.setLanguage("Spanish"));
    // Declared outside the block so that it outlives the key it was looked up with. The view must
    // refer to text held by the Localization, since a view of the caller's string would dangle
    // here.
    std::string_view shown;
    {
        const std::string key = "pauseTitle";
        for (int i = 0; i < 5; ++i) shown = loc_.get(key);
    }
    EXPECT_EQ(shown, "pauseTitle");  // still valid after the caller's key is gone
    ASSERT_EQ(warnings(), 1u);
    EXPECT_EQ(log_->entries().back().text,
              "Localisation key \"pauseTitle\" has no text in Spanish or English; showing the key. Add it to the "
              "English table.");

    ASSERT_TRUE(loc_.setLanguage("English"));
    EXPECT_EQ(loc_.get("pauseTitle"), "pauseTitle");
    EXPECT_EQ(warnings(), 1u);  // per key, not per call or per language

    EXPECT_EQ(loc_.get("otherKey"), "otherKey");
    ASSERT_EQ(warnings(), 2u);
    // When the current language is also the fallback, the message names it once instead of saying
    // "English or English".
    EXPECT_NE(log_->entries().back().text.find("\"otherKey\" has no text in English;"), std::string::npos);
}

TEST_F(LocalizationTest, BeforeAnyTableEveryKeyIsShownAsItself) {
    EXPECT_EQ(loc_.current(), "English");
    EXPECT_EQ(loc_.get("yes"), "yes");
    EXPECT_EQ(warnings(), 1u);
}

TEST_F(LocalizationTest, UnknownLanguageIsAnErrorNamingItAndTheLanguageStays) {
    writeThree();
    ASSERT_TRUE(load().empty());
    ASSERT_TRUE(loc_.setLanguage("Portuguese"));
    int notices = 0;
    // Added after the switch to Portuguese, so the count covers the failed switches alone and must
    // stay at 0.
    loc_.addListener([&](std::string_view) { ++notices; });
    const auto result = loc_.setLanguage("Klingon");
    ASSERT_FALSE(result);
    EXPECT_NE(result.error().message.find("\"Klingon\""), std::string::npos);
    EXPECT_NE(result.error().message.find("English, Portuguese, Spanish"), std::string::npos);
    EXPECT_EQ(loc_.current(), "Portuguese");
    EXPECT_EQ(loc_.get("yes"), "Sim");
    EXPECT_EQ(notices, 0);
    // Names are case-sensitive, as the settings store them.
    EXPECT_FALSE(loc_.setLanguage("spanish"));
}

TEST_F(LocalizationTest, ListenersHearEverySwitchUntilRemoved) {
    writeThree();
    ASSERT_TRUE(load().empty());
    std::vector<std::string> heard;
    const auto first = loc_.addListener([&](std::string_view language) { heard.push_back("1:" + std::string(language)); });
    loc_.addListener([&](std::string_view language) {
        // Relabelling reads the new language's texts.
        heard.push_back("2:" + std::string(loc_.get("yes")));
        (void)language;
    });
    ASSERT_TRUE(loc_.setLanguage("Spanish"));
    ASSERT_TRUE(loc_.setLanguage("Spanish"));  // applying the current language again re-labels too
    loc_.removeListener(first);
    loc_.removeListener(first);  // twice is harmless
    loc_.removeListener(999);
    ASSERT_TRUE(loc_.setLanguage("Portuguese"));
    // Two switches to Spanish give two entries each, in the order the listeners were added. By the
    // switch to Portuguese the first listener is gone, which leaves "2:Sim".
    EXPECT_EQ(heard, (std::vector<std::string>{"1:Spanish", "2:Sí", "1:Spanish", "2:Sí", "2:Sim"}));
}

TEST_F(LocalizationTest, ListenersMayChangeTheListDuringANotice) {
    writeThree();
    ASSERT_TRUE(load().empty());
    std::vector<std::string> heard;
    // Both ids are declared ahead of the listeners because the first one captures them by
    // reference and reads them during the notice, after addListener() has filled them in.
    ui::Localization::ListenerId self = 0;
    ui::Localization::ListenerId later = 0;
    self = loc_.addListener([&](std::string_view) {
        heard.push_back("once");
        loc_.removeListener(self);
        loc_.removeListener(later);  // removed before its turn in this notice: not called
        loc_.addListener([&](std::string_view) { heard.push_back("added"); });
    });
    later = loc_.addListener([&](std::string_view) { heard.push_back("later"); });
    ASSERT_TRUE(loc_.setLanguage("Spanish"));
    // A listener added during a notice waits for the next one, so "added" is missing here and
    // appears after the switch to English. By then "once" has removed itself.
    EXPECT_EQ(heard, (std::vector<std::string>{"once"}));
    ASSERT_TRUE(loc_.setLanguage("English"));
    EXPECT_EQ(heard, (std::vector<std::string>{"once", "added"}));
}

TEST_F(LocalizationTest, EachBadTableIsOneErrorNamingTheFileAndThePlace) {
    struct Case {
        const char* name;
        std::string spanish;
        std::vector<std::string> expected;  ///< fragments of the error after the file name
    };
    const std::vector<Case> cases = {
        {"syntax error", "{\n  \"yes\": \"Sí\"\n  \"no\": \"No\"\n}", {"not valid JSON", "line 3, column"}},
        {"empty file", "", {"not valid JSON", "line 1, column 1"}},
        {"truncated", R"({"yes": "Sí")", {"not valid JSON", "line 1"}},
        {"trailing text", R"({"yes": "Sí"} extra)", {"not valid JSON", "line 1, column"}},
        {"array", R"(["Sí", "No"])", {"must be a JSON object", "an array"}},
        {"bare text", R"("Sí")", {"must be a JSON object", "a text"}},
        {"number value", R"({"yes": "Sí", "volume": 3})", {"key \"volume\"", "a number"}},
        {"nested object", R"({"menu": {"yes": "Sí"}})", {"key \"menu\"", "an object"}},
        {"null value", R"({"yes": null})", {"key \"yes\"", "null"}},
        {"boolean value", R"({"yes": true})", {"key \"yes\"", "a boolean"}},
        {"array value", R"({"yes": ["Sí"]})", {"key \"yes\"", "an array"}},
        {"duplicate key", R"({"yes": "Sí", "no": "No", "yes": "Vale"})", {"key \"yes\" appears more than once"}},
        {"broken UTF-8", "{\"yes\": \"S\xff\"}", {"not valid JSON", "line 1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Restores good tables first, so that the one error expected can come from nothing but
        // this case's Spanish file.
        writeThree();
        write("Spanish", c.spanish);
        const auto errors = load();
        ASSERT_EQ(errors.size(), 1u);
        const std::string& message = errors[0].message;
        const std::string file = (folder_ / "Spanish.json").string();
        // rfind() with position 0 matches at the start of the string or not at all, so this asks
        // that the message begin with the file's path.
        EXPECT_EQ(message.rfind(file + ": ", 0), 0u) << message;
        for (const auto& fragment : c.expected) EXPECT_NE(message.find(fragment), std::string::npos) << message;
        // The message goes to the log and the run report: it must itself be valid UTF-8.
        EXPECT_NO_THROW((void)nlohmann::json(message).dump()) << message;
        // The other languages still load; the broken one is not offered.
        EXPECT_EQ(loc_.languages(), (std::vector<std::string>{"English", "Portuguese"}));
        EXPECT_FALSE(loc_.setLanguage("Spanish"));
        ASSERT_TRUE(loc_.setLanguage("Portuguese"));
        EXPECT_EQ(loc_.get("yes"), "Sim");
        ASSERT_TRUE(loc_.setLanguage("English"));
    }
}

TEST_F(LocalizationTest, MissingTableFileIsAnErrorAndEnglishStillServes) {
    write("English", R"({"yes": "Yes"})");
    write("Portuguese", R"({"yes": "Sim"})");
    const auto errors = load();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].message.find((folder_ / "Spanish.json").string()), std::string::npos);
    EXPECT_NE(errors[0].message.find("Spanish localisation table"), std::string::npos);
    EXPECT_EQ(loc_.get("yes"), "Yes");
}

TEST_F(LocalizationTest, ReloadingReplacesTablesAndAFailedTableKeepsThePreviousOne) {
    writeThree();
    ASSERT_TRUE(load().empty());
    ASSERT_TRUE(loc_.setLanguage("Spanish"));
    // Uses up the one warning for this key while no table has it, before the patch below supplies
    // a text.
    EXPECT_EQ(loc_.get("newKey"), "newKey");
    EXPECT_EQ(warnings(), 1u);

    // A table given later may add the key that was missing; its warning starts afresh.
    ASSERT_TRUE(loc_.loadTable("Spanish", R"({"yes": "Vale", "newKey": "Nuevo"})", "patch"));
    EXPECT_EQ(loc_.get("yes"), "Vale");
    EXPECT_EQ(loc_.get("newKey"), "Nuevo");

    // The third argument stands where the file's path would be in an error, so the message begins
    // with "patch: ". A rejected table changes nothing: "yes" is still "Vale" from the patch
    // before.
    const auto failed = loc_.loadTable("Spanish", R"({"yes": 1})", "patch");
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().message.rfind("patch: key \"yes\"", 0), 0u) << failed.error();
    EXPECT_EQ(loc_.get("yes"), "Vale");

    // A full load starts over from the files; the current language is kept by name.
    ASSERT_TRUE(load().empty());
    EXPECT_EQ(loc_.current(), "Spanish");
    EXPECT_EQ(loc_.get("yes"), "Sí");
}

TEST_F(LocalizationTest, AnotherFallbackLanguageCanBeChosen) {
    writeThree();
    // The constructor's argument is both the fallback and the language in use at the start.
    // Spanish lacks "onlyEnglish", so the text now comes from the Portuguese table although the
    // English one has it too.
    ui::Localization portugueseFirst("Portuguese");
    ASSERT_TRUE(portugueseFirst.load(folder_, kLanguages).empty());
    EXPECT_EQ(portugueseFirst.current(), "Portuguese");
    ASSERT_TRUE(portugueseFirst.setLanguage("Spanish"));
    EXPECT_EQ(portugueseFirst.get("onlyEnglish"), "Só em português");
}

// ----- the tables that ship with the game -----

TEST(ShippedLocalisation, EveryLanguageLoadsWithTheSameKeysAndNoEmptyText) {
    const std::filesystem::path folder = std::filesystem::path(DRIVESIM_CONTENT_DIR) / "localisation";
    ui::Localization loc;
    const auto errors = loc.load(folder, kLanguages);
    // Reports every error as its own failure before the assertion ends the test, so one run shows
    // all the broken tables.
    for (const auto& error : errors) ADD_FAILURE() << error.message;
    ASSERT_TRUE(errors.empty());

    std::vector<std::set<std::string>> keySets;
    // The files are parsed directly because get() would hide a gap by falling back to English. The
    // sets keep the order of kLanguages, so index 0 is English, the one the others are compared
    // with.
    for (std::string_view language : kLanguages) {
        std::ifstream in(folder / (std::string(language) + ".json"));
        const auto table = nlohmann::json::parse(in);
        std::set<std::string> keys;
        for (const auto& [key, text] : table.items()) {
            keys.insert(key);
            EXPECT_FALSE(text.get<std::string>().empty()) << language << ": " << key;
        }
        keySets.push_back(std::move(keys));
    }
    EXPECT_EQ(keySets[1], keySets[0]) << "Spanish and English differ";
    EXPECT_EQ(keySets[2], keySets[0]) << "Portuguese and English differ";
}

TEST(ShippedLocalisation, HasEveryKeyTheGameAsksForByName) {
    ui::Localization loc;
    ASSERT_TRUE(loc.load(std::filesystem::path(DRIVESIM_CONTENT_DIR) / "localisation", kLanguages).empty());
    auto capture = std::make_shared<engine::CaptureSink>();
    // Attached after loading, so the count below covers the lookups and not the load.
    engine::Log::get().addSink(capture);
    for (std::string_view language : kLanguages) {
        ASSERT_TRUE(loc.setLanguage(language));
        for (std::string_view key : {"yes", "no", "ok", "exit", "rateUs", "helpUs", "repeatVideoPaintTitle",
                                     "repeatVideoPaintText", "lostPaintWorTitle", "lostPaintWorText", "rewardIsReady"}) {
            // A key with no text is returned as itself, so a result that differs from the key
            // proves that a text was found. It may be the English one, since the fallback is
            // silent; the key comparison in the test above covers that case.
            EXPECT_NE(loc.get(key), key) << language << ": " << key;
        }
    }
    engine::Log::get().removeSink(capture);
    EXPECT_EQ(capture->count("", engine::LogLevel::Warning), 0u);
    // Spot checks that each file holds its own language.
    ASSERT_TRUE(loc.setLanguage("Spanish"));
    EXPECT_EQ(loc.get("yes"), "Sí");
    ASSERT_TRUE(loc.setLanguage("Portuguese"));
    EXPECT_EQ(loc.get("no"), "Não");
}
