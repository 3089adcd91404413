// Hostile scripts: mutated copies of the checked-in scripts go through the parser with every
// command of the runner. Each is either accepted or refused with a message naming its line; none
// crashes, hangs or trips the sanitizers, and an accepted check still describes itself as JSON.

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "RunProgram.h"
#include "headless/Script.h"
#include "headless/ScriptRun.h"

namespace {

/// Bytes that matter to the parser: quotes, escapes, comments, signs, exponents, suffixes,
/// separators, and bytes that are not UTF-8 on their own.
constexpr unsigned char kInteresting[] = {'"', '\\', '#', ' ', '\t', '\n', '\r', '-', '+', '.', 'e', 'E', 's',
                                          '0', '9', '=', '<', '>', '!', 0x00, 0x7f, 0x80, 0xbf, 0xc0, 0xc3,
                                          0xe2, 0xed, 0xf0, 0xf4, 0xf8, 0xfe, 0xff};
const char* const kWords[] = {"9223372036854775807", "-9223372036854775808", "1e999", "-1e400", "nan", "inf",
                              "1e-320", "0x1p4", "\"", "\\\"", "timeout", "99999999999999999999s", "wait-until",
                              "expect", "screenshot", "drive-to", "drive-to-checkpoint", "place-car", "tilt", "drag", "key down", "press",
                              "pick-color", "write-stores", "locate", "say", "remote-request"};

std::string mutate(std::string text, std::mt19937& random) {
    const int edits = 1 + static_cast<int>(random() % 8);
    for (int i = 0; i < edits; ++i) {
        const std::size_t at = text.empty() ? 0 : random() % (text.size() + 1);
        switch (random() % 6) {
            case 0:  // flip bits of a byte
                if (at < text.size()) text[at] = static_cast<char>(text[at] ^ (1 << (random() % 8)));
                break;
            case 1:  // insert an interesting byte
                text.insert(at, 1, static_cast<char>(kInteresting[random() % std::size(kInteresting)]));
                break;
            case 2:  // insert a word the parser treats specially
                text.insert(at, std::string(" ") + kWords[random() % std::size(kWords)] + " ");
                break;
            case 3:  // delete a run
                if (at < text.size()) text.erase(at, 1 + random() % 16);
                break;
            case 4: {  // repeat a run
                if (at >= text.size()) break;
                const std::string run = text.substr(at, 1 + random() % 64);
                text.insert(at, run);
                break;
            }
            default:  // a digit run that no integer holds
                text.insert(at, std::string(20 + random() % 400, static_cast<char>('0' + random() % 10)));
                break;
        }
    }
    return text;
}

TEST(ScriptFuzz, MutatedScriptsAreAcceptedOrRefusedNamingTheirLine) {
    std::vector<std::string> seeds;
    for (const auto& entry : std::filesystem::directory_iterator(DRIVESIM_TEST_SCRIPTS_DIR)) {
        seeds.push_back(app_test::readFile(entry.path()));
    }
    ASSERT_FALSE(seeds.empty());
    ScriptRun run({});
    std::mt19937 random(20240611);
    int accepted = 0, refused = 0;
    for (int i = 0; i < 6000; ++i) {
        const std::string text = mutate(seeds[static_cast<std::size_t>(i) % seeds.size()], random);
        auto script = Script::parse(text, "fuzz.txt", run.commands());
        if (script) {
            ++accepted;
            continue;
        }
        ++refused;
        const std::string& error = script.error().message;
        ASSERT_EQ(error.rfind("fuzz.txt:", 0), 0u) << error;
        // The message is text the report and the console can carry.
        std::size_t bad = 0;
        ASSERT_TRUE(isScriptText(error, bad)) << "at byte " << bad << " of " << error;
    }
    // Both paths were exercised.
    EXPECT_GT(accepted, 100);
    EXPECT_GT(refused, 100);
}

TEST(ScriptFuzz, ChecksWithAnyAcceptedValueDescribeThemselves) {
    std::mt19937 random(7);
    for (int i = 0; i < 4000; ++i) {
        std::string value = mutate("\"x\" 1.5 true Menu", random);
        auto line = splitScriptLine("a.b == " + value);
        if (!line || line->words.size() < 3) continue;
        std::size_t bad = 0;
        if (!isScriptText(line->words[2], bad)) continue;  // refused when the script is read
        auto check = ReportCheck::parse(line->words, 0);
        if (!check) continue;
        std::string why;
        (void)check->holds(nlohmann::json::object(), why);
        EXPECT_FALSE(check->describe().empty());
    }
}

}  // namespace
