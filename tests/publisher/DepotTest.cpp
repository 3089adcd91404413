// The encrypted depot: Encryptation against vectors computed elsewhere (Python's PBKDF2 and the
// openssl command), the three-way split, DepotInfo on real holders, its errors, and hostile
// pieces that never crash the decryption.

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <random>

#include <gtest/gtest.h>

#include "platform/engine/Utf8.h"
#include "platform/services/Crypto.h"
#include "publisher/DepotInfo.h"
#include "publisher/DepotSettings.h"
#include "publisher/Encryptation.h"
#include "support/EngineFixture.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Reads two digits per byte, so "0a1b" becomes {0x0a, 0x1b}. The bound i + 1 < size leaves out a
// lone last digit instead of reading past the end. std::stoi throws on a pair that does not start
// with a number.
Bytes fromHex(std::string_view hex) {
    Bytes out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    return out;
}

// The expected cipher texts below were computed with exactly these eight bytes and the password
// under them. Changing either one means computing every vector again.
const Bytes kSalt = fromHex("0102030405060708");
constexpr const char* kPassword = "truck password";
/// "Camión ñandú 🚚": two- and four-byte UTF-8 sequences.
constexpr const char* kNonAscii = "Cami\xC3\xB3" "n \xC3\xB1" "and\xC3\xBA \xF0\x9F\x9A\x9A";

/// Each test starts with the salt of the vectors.
class WithSalt : public ::testing::Test {
protected:
    // The salt is static state of Encryptation and outlives a single test, so it is set before and
    // cleared after each one. A failed ASSERT here also keeps the test body from running with a
    // wrong salt.
    void SetUp() override { ASSERT_TRUE(Encryptation::UseSalt(kSalt)); }
    void TearDown() override { Encryptation::ClearSalt(); }
};

using EncryptationTest = WithSalt;

TEST_F(EncryptationTest, MatchesCipherTextsComputedIndependently) {
    // key || iv = PBKDF2-HMAC-SHA1(password, salt, 1000, 48); cipher = openssl enc -aes-256-cbc.
    struct Case {
        const char* text;
        const char* cipher;
    };
    // The texts are 46, 20 and 53 bytes long. Padding to 16-byte blocks gives ciphers of 48, 32
    // and 64 bytes, which is why the hex strings have 96, 64 and 128 digits.
    const Case cases[] = {
        {"eu-west-1:0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9",
         "e68defe995f39cddcbc8ede9fffd2544ebc51efa1af2e6f61151380c6c3c4075245b4e004a033ca541a7034f46f72b51"},
        {kNonAscii, "f7eaf12550d681201ca9a2ce0315646e272201cbe275ffae3e8f06731acbd520"},
        {"us-east-1:0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9/pool-b",
         "daf8b6a2e16a557982f36155fe0d77e441f587128a8e05e6b02ff00ead194f4ec24fe03641eec07f63689fa410cef2b69621cb6cf829b5db23c899220b913d40"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto cipher = Encryptation::AES_Encrypt(Encryptation::GetBytes(c.text), Encryptation::GetBytes(kPassword));
        ASSERT_TRUE(cipher) << cipher.error().message;
        EXPECT_EQ(*cipher, fromHex(c.cipher));
        // Key and IV both come from password and salt, with no random part. Stored pieces and
        // these fixed vectors depend on that repeatability.
        EXPECT_EQ(*Encryptation::AES_Encrypt(Encryptation::GetBytes(c.text), Encryptation::GetBytes(kPassword)), *cipher)
            << "the same text, password and salt give the same cipher text";
        auto plain = Encryptation::AES_Decrypt(*cipher, Encryptation::GetBytes(kPassword));
        ASSERT_TRUE(plain);
        EXPECT_EQ(Encryptation::GetString(*plain), c.text);
    }
}

TEST_F(EncryptationTest, TheSaltIsASettingAndBothDirectionsStopWithoutOne) {
    // Seven and nine bytes are the nearest lengths on either side of the accepted eight.
    EXPECT_FALSE(Encryptation::UseSalt(Bytes(7, 1)));
    EXPECT_FALSE(Encryptation::UseSalt(Bytes(9, 1)));
    EXPECT_EQ(*Encryptation::saltBytes(), kSalt) << "a refused salt leaves the one in use";
    const Bytes text = Encryptation::GetBytes("id");
    // Encrypted before the salt changes, because it serves twice: as the value the other salt must
    // not reproduce, and as real cipher text for the decryption without a salt.
    const Bytes withSalt = *Encryptation::AES_Encrypt(text, Encryptation::GetBytes(kPassword));
    ASSERT_TRUE(Encryptation::UseSalt(fromHex("0102030405060709")));
    EXPECT_NE(*Encryptation::AES_Encrypt(text, Encryptation::GetBytes(kPassword)), withSalt);
    Encryptation::ClearSalt();
    // Both results are computed when the list is built, after ClearSalt, so each direction is
    // refused for the same reason and the body checks them alike.
    for (auto result : {Encryptation::AES_Encrypt(text, Encryptation::GetBytes(kPassword)),
                        Encryptation::AES_Decrypt(withSalt, Encryptation::GetBytes(kPassword))}) {
        ASSERT_FALSE(result);
        EXPECT_NE(result.error().message.find("no salt"), std::string::npos) << result.error().message;
    }
}

TEST(DepotSplit, CutsIntoThirdsWithTheRestInTheLastPiece) {
    struct Case {
        std::size_t n, first, second, third;
    };
    // The first two pieces get n / 3 bytes, rounded down, and the last takes what is left: 64 / 3
    // is 21, so 64 - 2 * 21 = 22 go to the third. With two bytes the first two pieces are empty,
    // and an empty cipher is split without an error.
    for (const Case& c : {Case{48, 16, 16, 16}, Case{64, 21, 21, 22}, Case{16, 5, 5, 6}, Case{32, 10, 10, 12}, Case{2, 0, 0, 2}, Case{0, 0, 0, 0}}) {
        SCOPED_TRACE(c.n);
        Bytes cipher(c.n);
        // Steps of 7 modulo 256 do not repeat a value within these lengths, so a piece that is
        // shifted, swapped or doubled shows up in the comparison of the joined bytes.
        for (std::size_t i = 0; i < c.n; ++i) cipher[i] = static_cast<std::uint8_t>(i * 7 + 1);
        const DepotInfo::Pieces p = DepotInfo::Split(cipher);
        EXPECT_EQ(p.first.size(), c.first);
        EXPECT_EQ(p.second.size(), c.second);
        EXPECT_EQ(p.third.size(), c.third);
        // The split is the length of the first piece, not the number of pieces; lenght is the
        // total. Decryption later checks the pieces against both.
        EXPECT_EQ(p.split, static_cast<int>(c.first));
        EXPECT_EQ(p.lenght, static_cast<int>(c.n));
        Bytes joined = p.first;
        joined.insert(joined.end(), p.second.begin(), p.second.end());
        joined.insert(joined.end(), p.third.begin(), p.third.end());
        EXPECT_EQ(joined, cipher) << "byte for byte";
    }
}

/// DepotInfo with its four holders, as the start-up scene has them.
class DepotTest : public EngineFixture {
protected:
    // The base fixture goes first because engine() is needed to create the entities. Every pointer
    // kept here belongs to an entity or component of that engine and must not be used after
    // TearDown.
    void SetUp() override {
        EngineFixture::SetUp();
        ASSERT_TRUE(Encryptation::UseSalt(kSalt));
        engine::Entity* root = engine().createEntity("Depot");
        depot = root->addComponent<DepotInfo>();
        engine::Entity* holders[4];
        const char* names[] = {"Coche1", "Coche2", "Coche3", "Truck1"};
        for (int i = 0; i < 4; ++i) holders[i] = engine().createEntity(names[i], &root->transform());
        // The mixers carry the three cipher pieces in order, Coche1 to Coche3, while the fourth
        // holder carries only the password. Mixing up the order would join the cipher wrongly.
        for (int i = 0; i < 3; ++i) mixers[i] = holders[i]->addComponent<CarMixer>();
        truck = holders[3]->addComponent<TruckInfo>();
        truck->truckName.set(kPassword);
        depot->coche1 = holders[0];
        depot->coche2 = holders[1];
        depot->coche3 = holders[2];
        depot->truck1 = holders[3];
    }
    void TearDown() override {
        Encryptation::ClearSalt();
        EngineFixture::TearDown();
    }
    DepotInfo* depot = nullptr;
    CarMixer* mixers[3] = {};
    TruckInfo* truck = nullptr;
};

TEST_F(DepotTest, DecryptAfterEncryptGivesTheTextBackThroughThePieces) {
    // The single letter covers the smallest case: one byte is padded to a 16-byte cipher, which
    // splits into 5, 5 and 6 bytes.
    for (const char* text : {"eu-west-1:0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9", kNonAscii, "x"}) {
        SCOPED_TRACE(text);
        ASSERT_TRUE(depot->Encrypt(text));
        // The total is counted from the holders themselves, so the recorded lenght and split are
        // checked against what was really stored there.
        const std::size_t n = mixers[0]->carName.size() + mixers[1]->carName.size() + mixers[2]->carName.size();
        EXPECT_EQ(depot->lenght, static_cast<int>(n));
        EXPECT_EQ(depot->split, static_cast<int>(n / 3));
        EXPECT_EQ(mixers[0]->carName.size(), n / 3);
        auto back = depot->Decrypt();
        ASSERT_TRUE(back) << back.error().message;
        EXPECT_EQ(*back, text);
    }
}

TEST_F(DepotTest, EveryFaultIsAClearErrorThatNamesItAndNeverTheSecrets) {
    ASSERT_TRUE(depot->Encrypt("eu-west-1:0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9"));
    // The intact state is copied before any damage, since each case below changes the live
    // components and the loop puts these copies back.
    const engine::Ref<engine::Entity> coche2 = depot->coche2;
    const int split = depot->split;
    const int lenght = depot->lenght;
    const Bytes pieces[3] = {mixers[0]->carName, mixers[1]->carName, mixers[2]->carName};
    struct Case {
        const char* what;
        std::function<void()> damage;
        const char* message;
    };
    // Each case breaks one thing and names a part of the message that belongs to that check. The
    // text of 46 bytes gives pieces of 16, 16 and 16 bytes, so removing one byte from the second
    // contradicts the split, and adding one to the third contradicts the total. A wrong key is
    // noticed only through the padding, which a different key can satisfy by chance; the values
    // here are fixed, so the outcome is repeatable, but new ones need checking.
    const Case cases[] = {
        {"a wrong password", [&] { truck->truckName.set("another password"); }, "padding"},
        {"no password", [&] { truck->truckName.set(""); }, "no password"},
        {"another salt", [&] { (void)Encryptation::UseSalt(fromHex("1112131415161718")); }, "padding"},
        {"a piece cut short", [&] { mixers[1]->carName.pop_back(); }, "a piece is damaged"},
        {"a piece grown", [&] { mixers[2]->carName.push_back(0); }, "a piece is damaged"},
        {"the last byte changed", [&] { mixers[2]->carName.back() ^= 0x5a; }, "padding"},
        {"pieces and lengths cut together", [&] {
             // Piece and total shrink together, 48 to 47, so the length checks agree and the fault
             // is found only by the block size: 47 is not a multiple of 16.
             mixers[2]->carName.resize(mixers[2]->carName.size() - 1);
             depot->lenght -= 1;
         }, "16-byte blocks"},
        {"nothing encrypted", [&] {
             // The lengths go to zero along with the pieces, otherwise the mismatch would be
             // reported before the empty cipher.
             for (CarMixer* m : mixers) m->carName.clear();
             depot->split = depot->lenght = 0;
         }, "empty"},
        {"a missing holder", [&] { depot->coche2 = nullptr; }, "coche2 has no CarMixer"},
        {"a destroyed password holder", [&] { engine().destroyNow(truck); }, "truck1 has no TruckInfo"},
    };
    // The loop must go by reference: the test for the last case compares the address of c with the
    // array element.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.damage();
        auto text = depot->Decrypt();
        ASSERT_FALSE(text);
        EXPECT_NE(text.error().message.find(c.message), std::string::npos) << text.error().message;
        // The messages may end up in a log, so neither the password nor the plain text may appear
        // in them, whatever the fault.
        EXPECT_EQ(text.error().message.find(kPassword), std::string::npos);
        EXPECT_EQ(text.error().message.find("eu-west-1"), std::string::npos);
        // Restore for the next case.
        ASSERT_TRUE(Encryptation::UseSalt(kSalt));
        // The destroyed TruckInfo cannot be restored, and truck now points to nothing usable. That
        // case therefore has to stay last in the table.
        if (&c == &cases[std::size(cases) - 1]) break;  // it destroyed the holder
        truck->truckName.set(kPassword);
        depot->coche2 = coche2;
        depot->split = split;
        depot->lenght = lenght;
        for (int i = 0; i < 3; ++i) mixers[i]->carName = pieces[i];
        // Shows that the next case starts from a working depot, so its error comes from its own
        // damage and not from a leftover.
        ASSERT_TRUE(depot->Decrypt()) << "restored";
    }
}

TEST_F(DepotTest, HostilePiecesNeverCrashAndOnlyUtf8TextComesOut) {
    ASSERT_TRUE(depot->Encrypt("us-east-1:0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9/pool-b"));
    const DepotInfo::Pieces good{mixers[0]->carName, mixers[1]->carName, mixers[2]->carName, depot->split, depot->lenght};
    // A fixed seed repeats the same rounds on every run, so a failure can be reproduced.
    std::mt19937 random(20240611);
    int decrypted = 0;
    for (int round = 0; round < 3000; ++round) {
        DepotInfo::Pieces p = good;
        // These point into this round's copy, so the mutations leave the good pieces untouched for
        // the next round.
        Bytes* piece[] = {&p.first, &p.second, &p.third};
        const int mutations = 1 + static_cast<int>(random() % 4);
        for (int m = 0; m < mutations; ++m) {
            Bytes& target = *piece[random() % 3];
            switch (random() % 6) {
                // The XOR value lies in 1 to 255 and is never zero, so the byte really changes.
                // The check for an empty piece avoids a modulo by zero here and in the next case.
                case 0: if (!target.empty()) target[random() % target.size()] ^= static_cast<std::uint8_t>(1 + random() % 255); break;
                case 1: if (!target.empty()) target.resize(random() % target.size()); break;
                case 2: target.insert(target.end(), 1 + random() % 40, static_cast<std::uint8_t>(random())); break;
                // Gives -10 to 69, so negative, too small and too large splits all come up; the
                // true value is 21. The total below runs from -10 to 89 around a true 64.
                case 3: p.split = static_cast<int>(random() % 80) - 10; break;
                case 4: p.lenght = static_cast<int>(random() % 100) - 10; break;
                // Both draws can name the same piece, which leaves the order as it was.
                case 5: std::swap(*piece[random() % 3], *piece[random() % 3]); break;
            }
        }
        // Keep the recorded lengths in step half the time, so that the cipher itself is reached.
        if (round % 2 == 0) {
            p.split = static_cast<int>(p.first.size());
            p.lenght = static_cast<int>(p.first.size() + p.second.size() + p.third.size());
            // Matching the second piece to the first satisfies the split, and the total must then
            // be counted again. With pieces of 24, 21 and 22 bytes the second grows to 24 and
            // lenght becomes 70, which passes the length checks but not the block size.
            if (p.second.size() != p.first.size()) p.second.resize(p.first.size());
            p.lenght = static_cast<int>(p.first.size() + p.second.size() + p.third.size());
        }
        auto text = DepotInfo::DecryptPieces(p, kPassword);
        if (text) {
            ++decrypted;
            // Damaged cipher can still end in valid padding by chance. Whatever text is returned
            // then must at least be valid UTF-8; npos means no invalid byte was found.
            EXPECT_EQ(engine::firstInvalidUtf8(*text), std::string_view::npos);
        } else {
            EXPECT_FALSE(text.error().message.empty());
        }
    }
    // Some rounds may decrypt, for instance when a swap changed nothing, so the test asks only
    // that not every round does.
    EXPECT_LT(decrypted, 3000);
}

TEST(DepotScene, APieceThatIsNotBase64IsRefusedWithTheFileAndTheField) {
    // In turn: padding one sign short, a character outside the alphabet, a number instead of a
    // text, and leftover bits that are not zero. "Zh==" would decode to the same byte as "Zg==",
    // so only the second spelling is accepted.
    for (const char* bad : {"\"Zg=\"", "\"Zm9v!\"", "12", "\"Zh==\""}) {
        SCOPED_TRACE(bad);
        engine::Engine e(engine::EngineOptions{DRIVESIM_TEST_CONTENT_DIR});
        // The type must be registered before parsing; otherwise the scene could be refused for an
        // unknown component and the field would never be read.
        e.registry().add<CarMixer>("CarMixer");
        auto scene = e.templates().parseScene(
            std::string(R"({"entities": [{"name": "Coche1", "components": [{"type": "CarMixer", "fields": {"carName": )") + bad + "}}]}]}",
            "depot.json");
        ASSERT_FALSE(scene);
        EXPECT_NE(scene.error().message.find("depot.json"), std::string::npos) << scene.error().message;
        EXPECT_NE(scene.error().message.find("carName"), std::string::npos) << scene.error().message;
    }
    engine::Engine e(engine::EngineOptions{DRIVESIM_TEST_CONTENT_DIR});
    e.registry().add<CarMixer>("CarMixer");
    // The same scene shape with correct base64 parses, so the refusals above are due to the value
    // alone.
    EXPECT_TRUE(e.templates().parseScene(R"({"entities": [{"components": [{"type": "CarMixer", "fields": {"carName": "Zm9vYg=="}}]}]})", "ok.json"));
}

/// The settings file: a salt of 16 hex digits and a password text, the environment's password first.
TEST(DepotSettingsFile, ReadsTheSaltAndThePasswordAndNamesWhatIsWrong) {
    // The process id keeps test processes that run at the same time from writing to one another's
    // file.
    const std::filesystem::path file = std::filesystem::temp_directory_path() / ("drivesim-depot-" + std::to_string(::getpid()) + ".json");
    const auto load = [&](const std::string& text) {
        // The stream is a temporary and closes at the end of this statement, so the text is fully
        // on disk before Load opens the file.
        std::ofstream(file, std::ios::trunc) << text;
        return DepotSettings::Load(file);
    };
    ::unsetenv(DepotSettings::kPasswordVariable);
    // The salt mixes upper and lower case digits, and the password holds a JSON escape that must
    // arrive as the two UTF-8 bytes C3 A4.
    auto good = load(R"({"rows": [], "depot": {"salt": "0102030405060A0b", "password": "p\u00e4ss"}})");
    ASSERT_TRUE(good) << good.error().message;
    EXPECT_EQ(*good->salt, fromHex("0102030405060a0b"));
    EXPECT_EQ(good->password.get(), "p\xC3\xA4ss");
    ::setenv(DepotSettings::kPasswordVariable, "from the environment", 1);
    EXPECT_EQ(load(R"({"depot": {"salt": "0102030405060708", "password": "file"}})")->password.get(), "from the environment");
    ::unsetenv(DepotSettings::kPasswordVariable);
    EXPECT_FALSE(load(R"({"rows": []})")->salt) << "no depot: no salt";

    // Seven bytes of hex and sixteen characters that are not all hex lead to the same message. The
    // password case hides the word "secret" in a value of the wrong kind, which the message must
    // not quote.
    const std::pair<const char*, const char*> bad[] = {
        {R"({"depot": []})", "depot is not an object"},
        {R"({"depot": {"salt": "01020304050607"}})", "depot.salt is not 16 hex digits"},
        {R"({"depot": {"salt": "01020304050607zz"}})", "depot.salt is not 16 hex digits"},
        {R"({"depot": {"salt": 12}})", "depot.salt is not a text"},
        {R"({"depot": {"password": ["secret"]}})", "depot.password is not a text"},
        {"{\"depot\": ", "depot-"},  // not JSON: the reader's own message names the file
    };
    for (const auto& [text, message] : bad) {
        auto loaded = load(text);
        ASSERT_FALSE(loaded) << text;
        EXPECT_NE(loaded.error().message.find(message), std::string::npos) << loaded.error().message;
        EXPECT_EQ(loaded.error().message.find("secret"), std::string::npos);
    }

    // Mutated files: an error or settings, never a crash; a salt, when given, is 8 bytes.
    const std::string valid = R"({"rows": [{"gameName": "x"}], "depot": {"salt": "0102030405060708", "password": "pw"}})";
    std::mt19937 random(11);
    for (int round = 0; round < 2000; ++round) {
        std::string text = valid;
        // The bound is drawn again on every pass: the first mutation is certain, a second follows
        // in 3 of 4 cases, and there are four at most.
        for (int m = 0; m < 1 + static_cast<int>(random() % 4); ++m) {
            const std::size_t at = random() % text.size();
            switch (random() % 3) {
                case 0: text[at] = static_cast<char>(random()); break;
                case 1: text.erase(at, 1 + random() % 8); break;
                case 2: text.insert(at, std::string(1 + random() % 4, "{[\"0:,}]"[random() % 8])); break;
            }
            // Keeps the text from becoming empty, since the next draw takes a remainder by its
            // size.
            if (text.empty()) text = "{";
        }
        auto loaded = load(text);
        // Settings without a salt are a valid result too, for example when a mutation has damaged
        // the name of the key.
        if (loaded && loaded->salt) {
            EXPECT_EQ(loaded->salt->size(), Encryptation::kSaltSize);
        }
    }
    std::filesystem::remove(file);
}

}  // namespace
