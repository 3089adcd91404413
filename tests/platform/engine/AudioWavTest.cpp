// The WAV reader: the files it reads, and the message for each kind of file it refuses.

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

#include "WavBytes.h"
#include "platform/engine/AudioClip.h"
#include "platform/engine/WavFile.h"

namespace {

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace

// Each layout carries the same four 16-bit samples, so one set of sample checks serves the whole
// table while the channel count, the rate and the chunks around the data vary.
TEST(WavFile, ReadsSixteenBitPcmWhateverTheChunksAroundIt) {
    struct Case {
        const char* what;
        WavLayout layout;
        int channels;
    };
    WavLayout mono;
    // Samples are scaled by 1/32768: 16384 gives 0.5 and -32768 gives exactly -1. 32767 gives
    // about 0.99997, which is why the last sample check below allows a tolerance of 1e-4.
    mono.samples = {0, 16384, -32768, 32767};
    WavLayout stereo = mono;
    stereo.channels = 2;
    stereo.sampleRate = 48000;
    WavLayout extensible = mono;
    extensible.format = 0xFFFE;
    WavLayout padded = mono;
    // "odd" is three bytes long, so the next chunk starts four bytes on; a reader that steps by
    // the stated size would land one byte early and miss the chunks that follow. "junk" is a chunk
    // of size zero, which must be stepped over too.
    padded.before = {{"LIST", "odd"}, {"junk", ""}};  // an odd-sized chunk is padded to even
    WavLayout dataFirst = mono;
    // Samples cannot be interpreted before the format is known, so the reader has to find both
    // chunks before it decodes.
    dataFirst.dataFirst = true;
    for (const Case& c : {Case{"mono", mono, 1}, Case{"stereo", stereo, 2}, Case{"extensible", extensible, 1},
                          Case{"chunks before fmt", padded, 1}, Case{"data before fmt", dataFirst, 1}}) {
        auto clip = engine::decodeWav(wavBytes(c.layout), "audio/Test.wav", "Test");
        // ASSERT leaves the test on failure, so the dereference below is reached only with a clip
        // present.
        ASSERT_TRUE(clip) << c.what << ": " << clip.error();
        const engine::AudioClip& read = **clip;
        EXPECT_EQ(read.name(), "Test");
        EXPECT_EQ(read.channels(), c.channels) << c.what;
        EXPECT_EQ(read.sampleRate(), static_cast<int>(c.layout.sampleRate)) << c.what;
        // The four samples make four mono frames or two stereo frames.
        EXPECT_EQ(read.frames(), 4u / static_cast<unsigned>(c.channels)) << c.what;
        EXPECT_FLOAT_EQ(read.samples()[0], 0.0f);
        EXPECT_FLOAT_EQ(read.samples()[1], 0.5f);
        EXPECT_FLOAT_EQ(read.samples()[2], -1.0f);
        EXPECT_NEAR(read.samples()[3], 1.0f, 1e-4f);
        EXPECT_DOUBLE_EQ(read.length(), static_cast<double>(read.frames()) / c.layout.sampleRate);
    }
}

// Each row breaks one thing in an otherwise readable file, so the message found can be put down to
// that one change.
TEST(WavFile, RefusesWhatItCannotReadNamingTheFileAndTheFault) {
    WavLayout good;
    // Four 16-bit samples are 8 data bytes. Raising the stated size by 100 therefore claims 108
    // with 8 present, and two extra bytes make 10, which 4-byte stereo frames do not divide.
    good.samples = {1, 2, 3, 4};
    // The change is made on a copy of the good layout, so no fault carries over from one row to
    // the next.
    const auto with = [&](auto change) {
        WavLayout layout = good;
        change(layout);
        return wavBytes(layout);
    };
    std::vector<std::uint8_t> notRiff = wavBytes(good);
    notRiff[0] = 'X';
    // The tag is right here, but the bytes end before the size and form type that must follow it.
    std::vector<std::uint8_t> tiny = {'R', 'I', 'F', 'F'};
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        const char* message;
    };
    const Case cases[] = {
        {"not RIFF", notRiff, "not a WAV file"},
        {"too short", tiny, "not a WAV file"},
        {"no fmt", with([](WavLayout& s) { s.writeFmt = false; }), "no fmt chunk"},
        {"no data", with([](WavLayout& s) { s.writeData = false; }), "no data chunk"},
        {"float", with([](WavLayout& s) { s.format = 3; s.bits = 32; }), "only 16-bit PCM is read"},
        {"24-bit", with([](WavLayout& s) { s.bits = 24; }), "24 bits per sample"},
        {"extensible float", with([](WavLayout& s) { s.format = 0xFFFE; s.subFormat = 3; }), "format 3"},
        {"three channels", with([](WavLayout& s) { s.channels = 3; s.samples = {1, 2, 3}; }), "3 channels"},
        {"rate 0", with([](WavLayout& s) { s.sampleRate = 0; }), "sample rate 0 Hz"},
        {"block align", with([](WavLayout& s) { s.blockAlign = 4; }), "block align 4"},
        {"cut short", with([](WavLayout& s) { s.dataSizeDelta = 100; }), "\"data\" chunk holds 108 bytes but only 8"},
        {"half a frame", with([](WavLayout& s) { s.channels = 2; s.extraDataBytes = 2; }), "not a whole number of 4-byte frames"},
        {"empty data", with([](WavLayout& s) { s.samples.clear(); }), "the data chunk is empty"},
    };
    for (const Case& c : cases) {
        const auto clip = engine::decodeWav(c.bytes, "audio/Bad.wav", "Bad");
        ASSERT_FALSE(clip) << c.what;
        // The path is checked apart from the fault, because the table holds just a fragment of
        // each message.
        EXPECT_TRUE(contains(clip.error().message, "audio/Bad.wav: ")) << c.what << ": " << clip.error();
        EXPECT_TRUE(contains(clip.error().message, c.message)) << c.what << ": " << clip.error();
    }
}

TEST(WavFile, AFileIsNamedAfterItsStemAndAMissingOneSaysSo) {
    // The process id keeps test processes that run at the same time out of each other's directory,
    // which is deleted at the end.
    const auto dir = std::filesystem::temp_directory_path() / ("drivesim-wav-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    WavLayout layout;
    layout.samples = {100, -100};
    const auto bytes = wavBytes(layout);
    // The stream is a temporary: it is flushed and closed at the end of this statement, before the
    // file is read back. Binary mode keeps the bytes from being changed as line ends.
    std::ofstream(dir / "Crash.wav", std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                               static_cast<std::streamsize>(bytes.size()));
    auto clip = engine::readWavFile(dir / "Crash.wav");
    ASSERT_TRUE(clip) << clip.error();
    EXPECT_EQ((*clip)->name(), "Crash");
    EXPECT_EQ((*clip)->frames(), 2u);

    const auto missing = engine::readWavFile(dir / "Nothing.wav");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message, (dir / "Nothing.wav").string() + ": cannot read the sound file (No such file or directory)");
    std::filesystem::remove_all(dir);
}
