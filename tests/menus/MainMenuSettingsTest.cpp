// What the main menu reads from outside: the time-zone option (`--timezone`) and the build's
// privacy-policy page (content/variants.json's "policyUrl"); both refuse what they cannot use,
// hostile text included.

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

#include "menus/Manager_MainMenu.h"
#include "platform/services/TimeZone.h"
#include "support/HostileJson.h"

namespace {

// The process id in the name keeps test processes that run at once apart. Within one process each
// call overwrites the same file, so a returned path is only good until the next call.
std::filesystem::path writeVariants(const std::string& text) {
    const auto file = std::filesystem::temp_directory_path() / ("drivesim-variants-" + std::to_string(::getpid()) + ".json");
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // a caller can read the file.
    std::ofstream(file, std::ios::binary) << text;
    return file;
}

}  // namespace

TEST(TimeZoneOption, ReadsOffsetsWithMinutesAndTheSummerTimeFlag) {
    struct Case {
        const char* text;
        double hours;
        bool dst;
    };
    // Minutes are sixtieths of an hour, so "+3:30" is 3 + 30/60 = 3.5. The sign covers the minutes
    // too: "-0:30" must give -0.5 although its hour is zero.
    for (const Case& c : {Case{"+1", 1.0, false}, Case{"2", 2.0, false}, Case{"+3,dst", 3.0, true}, Case{"+3:30", 3.5, false},
                          Case{"+5:30", 5.5, false}, Case{"-1", -1.0, false}, Case{"0", 0.0, false}, Case{"-0:30", -0.5, false},
                          Case{"-9:30,dst", -9.5, true}, Case{"+14", 14.0, false}, Case{"-14:00", -14.0, false}}) {
        SCOPED_TRACE(c.text);
        auto zone = services::parseTimeZone(c.text);
        ASSERT_TRUE(zone);
        EXPECT_DOUBLE_EQ(zone->utcOffsetHours, c.hours);
        EXPECT_EQ(zone->daylightSaving, c.dst);
    }
}

TEST(TimeZoneOption, RefusesAnythingElseWithAReason) {
    // Several entries sit just past a limit: "+15" and "-14:01" exceed fourteen hours, "+3:60" has
    // a minute too many, and "+3,DST" shows that the flag is case-sensitive.
    for (const char* text : {"", "+", "-", "1.5", "+3:3", "+3:60", "+3:300", "+123", "+15", "-14:01", "+3,DST", "+3,", "+3 ,dst",
                             "UTC+1", "+1,dst,dst", "nan", "+1:30:00", "1e2"}) {
        SCOPED_TRACE(text);
        // Declared inside the loop, so a message left by an earlier text cannot satisfy the check
        // for this one.
        std::string error;
        EXPECT_FALSE(services::parseTimeZone(text, &error));
        EXPECT_FALSE(error.empty());
    }
    EXPECT_FALSE(services::parseTimeZone(std::string(33, '1')));
    // Random bytes never crash it and never give an offset past fourteen hours.
    std::mt19937 random(7);
    // Mostly characters of valid options, so some random texts parse and reach the range check;
    // the last one is a byte that is never valid UTF-8.
    const std::string alphabet = "+-0123456789:,dstDST \xff";
    for (int i = 0; i < hostile::rounds(20000); ++i) {
        std::string text(random() % 12, ' ');
        for (char& ch : text) ch = alphabet[random() % alphabet.size()];
        if (auto zone = services::parseTimeZone(text)) {
            EXPECT_LE(std::abs(zone->utcOffsetHours), 14.0) << text;
        }
    }
}

TEST(PolicyUrlSetting, TheBuildsPageIsAnHttpLink) {
    auto url = Manager_MainMenu::LoadPolicyUrl(writeVariants(R"({"policyUrl": "https://example.org/privacy", "rows": []})"));
    ASSERT_TRUE(url) << url.error().message;
    EXPECT_EQ(*url, "https://example.org/privacy");
    // A missing key is a success with an empty address, which keeps "no page" apart from a file
    // that could not be used.
    url = Manager_MainMenu::LoadPolicyUrl(writeVariants(R"({"rows": []})"));
    ASSERT_TRUE(url);
    EXPECT_EQ(*url, "") << "a build without a page";
    // The javascript entry needs the j delimiter because its own text contains the characters that
    // end a plain raw string. The \n in the raw text is a JSON escape, so the address holds a line
    // break only after parsing.
    for (const char* bad : {R"({"policyUrl": 7})", R"({"policyUrl": "market://details?id=x"})", R"j({"policyUrl": "javascript:alert(1)"})j",
                            R"({"policyUrl": "https://a b"})", R"({"policyUrl": "https://a\nb"})", R"({"policyUrl": "file:///etc/passwd"})",
                            "{", "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["}) {
        SCOPED_TRACE(bad);
        url = Manager_MainMenu::LoadPolicyUrl(writeVariants(bad));
        ASSERT_FALSE(url);
        EXPECT_NE(url.error().message.find("drivesim-variants-"), std::string::npos) << "names the file: " << url.error().message;
    }
    // The address is well formed apart from its 3010 characters, so length is the only ground for
    // refusing it.
    url = Manager_MainMenu::LoadPolicyUrl(writeVariants(R"({"policyUrl": "https://x/)" + std::string(3000, 'a') + "\"}"));
    EXPECT_FALSE(url) << "over the length cap";
}

TEST(PolicyUrlSetting, HostileVariantsFilesGiveAnErrorOrAnHttpLink) {
    const hostile::Json doc = {{"policyUrl", "https://drivesim.example/privacy-policy.html"},
                               {"depot", {{"salt", "3f653d88a3a9e1ac"}, {"password", ""}}},
                               {"rows", hostile::Json::array({{{"gameName", "g"}, {"bundleId", "b"}}})}};
    // An error and an empty address both pass; only a non-empty result has to begin with http,
    // which covers https as well.
    auto check = [](const std::string& text, const std::string& what) {
        auto url = Manager_MainMenu::LoadPolicyUrl(writeVariants(text));
        if (url && !url->empty()) {
            EXPECT_TRUE(url->starts_with("http")) << what << ": " << *url;
        }
    };
    // These variants are dumped from JSON values, so they still parse; the next call alters the
    // text itself and can break the syntax.
    hostile::forEachWrongType(doc, 16, [&](const hostile::Json& variant, const std::string& what) { check(variant.dump(), what); });
    hostile::forEachMutatedText(doc.dump(), hostile::rounds(300), 11, check);
}
