// `drivesim depot`: the pieces printed by encrypt, pasted into a scene, are read back by decrypt
// with the build's salt and password; every fault is one line and its status.

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include <CLI/CLI.hpp>
#include <gtest/gtest.h>

#include "DepotCommand.h"
#include "publisher/DepotSettings.h"
#include "publisher/Encryptation.h"

namespace {

// Runs the depot command inside the test process, with string streams in place of the standard
// ones. The main test goes full circle: encrypt prints three pieces and two lengths, parse picks
// them out of the text, writeScene puts them into a scene file, and decrypt reads them back from
// there. The password variable and the salt belong to the whole process, so the fixture sets up
// the password and clears both after each test.
struct Outcome {
    int status;
    std::string out, err;
};

class DepotCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The name holds only the process id, so the tests of this fixture share one path and each
        // has to start by clearing it.
        content = std::filesystem::temp_directory_path() / ("drivesim-depot-cli-" + std::to_string(::getpid()));
        std::filesystem::remove_all(content);
        std::filesystem::create_directories(content / "scenes");
        for (const char* file : {"project.json", "build.json"}) {
            std::filesystem::copy_file(std::filesystem::path(DRIVESIM_CONTENT_DIR) / file, content / file);
        }
        writeVariants("0102030405060708", "");
        ::setenv(DepotSettings::kPasswordVariable, "truck password", 1);
    }
    void TearDown() override {
        ::unsetenv(DepotSettings::kPasswordVariable);
        // The salt is reached through a static call and outlives the command object, so it is
        // cleared here to keep it from the next test.
        Encryptation::ClearSalt();
        std::filesystem::remove_all(content);
    }
    void writeVariants(const std::string& salt, const std::string& password) {
        std::ofstream(content / "variants.json", std::ios::trunc)
            << R"({"rows": [], "depot": {"salt": ")" << salt << R"(", "password": ")" << password << R"("}})";
    }
    /// The start-up scene's depot with the given pieces and lengths.
    void writeScene(const std::string& p1, const std::string& p2, const std::string& p3, int split, int lenght) {
        // Entities 3, 4 and 5 carry the pieces in order, and DepotInfo finds them through coche1
        // to coche3; the ids and refs must stay in step. Truncating replaces the whole scene on
        // every call.
        std::ofstream(content / "scenes" / "StartScene.json", std::ios::trunc) << R"({"entities": [{"id": 1, "name": "Managers",
          "children": [{"id": 2, "name": "Depot", "components": [{"type": "DepotInfo", "fields": {
            "coche1": {"ref": 3}, "coche2": {"ref": 4}, "coche3": {"ref": 5}, "truck1": {"ref": 6},
            "split": )" << split << R"(, "lenght": )" << lenght << R"(}}],
          "children": [
            {"id": 3, "name": "Coche1", "components": [{"type": "CarMixer", "fields": {"carName": ")" << p1 << R"("}}]},
            {"id": 4, "name": "Coche2", "components": [{"type": "CarMixer", "fields": {"carName": ")" << p2 << R"("}}]},
            {"id": 5, "name": "Coche3", "components": [{"type": "CarMixer", "fields": {"carName": ")" << p3 << R"("}}]},
            {"id": 6, "name": "Truck1", "components": [{"type": "TruckInfo"}]}]}]}]})";
    }
    Outcome run(std::vector<std::string> words, const std::string& input = {}) {
        CLI::App root{"drivesim", "drivesim"};
        root.require_subcommand(0, 1);
        DepotCommand command(root);
        words.insert(words.begin(), {"depot", "--content", content.string()});
        // CLI11 takes a vector of arguments last one first, so {"decrypt"} is passed as decrypt,
        // the folder, --content, depot.
        std::reverse(words.begin(), words.end());
        std::istringstream in(input);
        std::ostringstream out, err;
        try {
            root.parse(words);
        } catch (const CLI::ParseError& e) {
            // Braced initialisers are evaluated left to right, so refuse has written its message
            // before err.str() reads it.
            return {command.refuse(e, err), out.str(), err.str()};
        }
        const int status = command.run(in, out, err);
        return {status, out.str(), err.str()};
    }
    /// The pieces printed by encrypt, in order, and the lengths.
    struct Printed {
        std::vector<std::string> pieces;
        // Stays -1 when the output has no such line, so the length checks fail instead of
        // comparing garbage.
        int split = -1, lenght = -1;
    };
    static Printed parse(const std::string& out) {
        Printed p;
        std::smatch m;
        std::string rest = out;
        // Each pass keeps only the text after the match, so the loop ends and the pieces come out
        // in printed order.
        while (std::regex_search(rest, m, std::regex("\"carName\": \"([^\"]*)\""))) {
            p.pieces.push_back(m[1]);
            rest = m.suffix();
        }
        if (std::regex_search(out, m, std::regex("\"split\": (\\d+), \"lenght\": (\\d+)"))) {
            p.split = std::stoi(m[1]);
            p.lenght = std::stoi(m[2]);
        }
        return p;
    }
    std::filesystem::path content;
};

TEST_F(DepotCommandTest, ThePrintedPiecesDecryptFromTheScene) {
    // 53 bytes of text: 64 of cipher text, in pieces of 21, 21 and 22.
    const Outcome encrypted = run({"encrypt", "-"}, "us-east-1:0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9/pool-b\n");
    ASSERT_EQ(encrypted.status, 0) << encrypted.err;
    // 64 / 3 gives 21 for the first two pieces, and the last takes the remaining 64 - 42 = 22.
    EXPECT_NE(encrypted.out.find("64 bytes, in pieces of 21, 21 and 22"), std::string::npos) << encrypted.out;
    EXPECT_EQ(encrypted.out.find("truck password"), std::string::npos) << "the password is never printed";
    const Printed p = parse(encrypted.out);
    ASSERT_EQ(p.pieces.size(), 3u) << encrypted.out;
    EXPECT_EQ(p.split, 21);
    EXPECT_EQ(p.lenght, 64);
    writeScene(p.pieces[0], p.pieces[1], p.pieces[2], p.split, p.lenght);
    const Outcome decrypted = run({"decrypt"});
    EXPECT_EQ(decrypted.status, 0) << decrypted.err;
    EXPECT_EQ(decrypted.out, "us-east-1:0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9/pool-b\n");
    // Here the text is an argument without a line end, yet the output is the same: the newline
    // read from stdin is not encrypted. It also shows that nothing random enters the cipher text.
    EXPECT_EQ(run({"encrypt", "us-east-1:0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9/pool-b"}).out, encrypted.out) << "the same pieces every time";

    // Faults in the scene or the settings: status 1 and a line that says what is wrong.
    struct Case {
        const char* what;
        std::function<void()> change;
        const char* message;
    };
    // Each case breaks one thing. The damaged one repeats the 21-byte second piece as the third,
    // making 63 bytes where lenght says 64. In the padding case, 21 bytes fill exactly 28 base64
    // characters, so an added "=" makes 29, no multiple of 4.
    const Case cases[] = {
        {"a wrong password", [] { ::setenv(DepotSettings::kPasswordVariable, "wrong", 1); }, "padding"},
        {"no password", [] { ::unsetenv(DepotSettings::kPasswordVariable); }, "no password is set for this build"},
        {"no salt", [&] { writeVariants("", ""); }, "no salt is set for this build"},
        {"a damaged piece", [&] { writeScene(p.pieces[0], p.pieces[1], p.pieces[1], p.split, p.lenght); }, "a piece is damaged"},
        {"a piece that is not base64", [&] { writeScene(p.pieces[0], "!!", p.pieces[2], p.split, p.lenght); }, "carName: not padded base64"},
        {"a piece with wrong padding", [&] { writeScene(p.pieces[0], p.pieces[1] + "=", p.pieces[2], p.split, p.lenght); }, "carName: not padded base64"},
        {"no scene", [&] { std::filesystem::remove(content / "scenes" / "StartScene.json"); }, "StartScene.json"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        const Outcome failed = run({"decrypt"});
        EXPECT_EQ(failed.status, 1);
        EXPECT_EQ(failed.out, "");
        EXPECT_EQ(failed.err.rfind("depot: ", 0), 0u) << failed.err;
        EXPECT_NE(failed.err.find(c.message), std::string::npos) << failed.err;
        EXPECT_EQ(failed.err.find("truck password"), std::string::npos);
        ::setenv(DepotSettings::kPasswordVariable, "truck password", 1);
        // Puts back everything a case may have changed, so the order of the cases doesn't matter;
        // a case that alters something else must have it restored here too.
        writeVariants("0102030405060708", "");
        writeScene(p.pieces[0], p.pieces[1], p.pieces[2], p.split, p.lenght);
    }
}

TEST_F(DepotCommandTest, BadArgumentsAreStatusTwo) {
    // run puts depot and --content before these words, so the empty list tests the command with no
    // action given.
    for (const std::vector<std::string>& words : std::vector<std::vector<std::string>>{{}, {"encrypt"}, {"decrypt", "x"}, {"rot13", "x"}, {"encrypt", "a", "b"}}) {
        const Outcome o = run(words);
        EXPECT_EQ(o.status, 2) << o.err;
        EXPECT_NE(o.err.find("(see drivesim depot --help)"), std::string::npos) << o.err;
    }
    // The arguments are valid here; the empty input is seen only once the command runs, hence
    // status 1 and not 2.
    EXPECT_EQ(run({"encrypt", "-"}, "").status, 1) << "nothing on the standard input";
}

}  // namespace
