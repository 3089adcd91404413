// The image fetch against a loopback HTTP server the test starts: what arrives, what is refused,
// and that servers which stall or never stop sending end in an error, not a hang. The decoder
// gets a run of mutated pictures.

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include "platform/services/ImageDecode.h"
#include "platform/services/ImageFetch.h"
#include "platform/services/MainThreadQueue.h"
#include "support/LoopbackHttpServer.h"

namespace {

// Makes a picture in memory as PNG or JPEG. The colours step by 7 and wrap at 256, so the picture
// is not flat and is the same on every run.
std::string encoded(int w, int h, bool jpeg) {
    std::vector<unsigned char> pixels(static_cast<std::size_t>(w) * h * 3);
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<unsigned char>(i * 7);
    std::string out;
    // stb may hand over the file in several pieces, so the sink appends them.
    auto sink = [](void* context, void* data, int size) { static_cast<std::string*>(context)->append(static_cast<char*>(data), size); };
    if (jpeg) {
        stbi_write_jpg_to_func(sink, &out, w, h, 3, pixels.data(), 80);
    } else {
        stbi_write_png_to_func(sink, &out, w, h, 3, pixels.data(), w * 3);
    }
    return out;
}

// Only a view: the string must outlive it. A temporary passed straight into decodeImage() lasts
// until that call is over.
std::span<const std::uint8_t> bytesOf(const std::string& s) { return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()}; }

class ImageFetchTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep tests that run at the same time out of each
        // other's folders.
        content_ = std::filesystem::temp_directory_path() /
                   ("drivesim-imagefetch-" + std::to_string(::getpid()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(content_ / "shell");
        std::ofstream(content_ / "shell" / "ad.png", std::ios::binary) << encoded(8, 4, false);
        // A valid picture right next to the content folder. A fetch that climbs out with ../ would
        // find it, so a refusal cannot be mistaken for a missing file.
        std::ofstream(content_.parent_path() / (content_.filename().string() + "-outside.png"), std::ios::binary) << encoded(2, 2, false);
        settings_.contentRoot = content_;
        // Short limits, so that the stalling server costs about a second. The cap of 64 KiB lies
        // below the 100 KiB body that one test serves.
        settings_.connectTimeoutMs = 2000;
        settings_.totalTimeoutMs = 3000;
        settings_.stallSeconds = 1;
        settings_.maxBytes = 64 * 1024;
    }
    void TearDown() override {
        // The fetch goes before the folder it reads from.
        fetch_.reset();
        std::filesystem::remove_all(content_);
        std::filesystem::remove(content_.parent_path() / (content_.filename().string() + "-outside.png"));
    }
    // Built on first use, so a test can change settings_ beforehand. A change after the first call
    // would no longer reach the fetch already made.
    services::ImageFetch& fetch() {
        if (!fetch_) fetch_ = std::make_unique<services::ImageFetch>(settings_, queue_);
        return *fetch_;
    }
    /// Fetches each address and waits (draining the queue as the game's frames do) for the answers.
    std::vector<services::ImageFetchResult> fetchAll(const std::vector<std::string>& urls) {
        std::vector<services::ImageFetchResult> results(urls.size());
        std::vector<bool> done(urls.size(), false);
        for (std::size_t i = 0; i < urls.size(); ++i) {
            // The callback runs inside drain() on this thread, so the two vectors need no lock.
            // Each callback has its own index, and the answers may come in any order.
            fetch().fetch(urls[i], [&results, &done, i](const services::ImageFetchResult& r) {
                results[i] = r;
                done[i] = true;
            });
        }
        // At least 4000 × 5 ms = 20 s, well above the 3 s a transfer may take. An answer that does
        // not come fails the check below, and the test does not hang.
        for (int spins = 0; spins < 4000 && std::find(done.begin(), done.end(), false) != done.end(); ++spins) {
            queue_->drain();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        for (std::size_t i = 0; i < urls.size(); ++i) EXPECT_TRUE(done[i]) << urls[i] << " never answered";
        return results;
    }

    std::filesystem::path content_;
    services::ImageFetchSettings settings_;
    // Shared with the fetch, which posts its answers here; they run when the test drains the
    // queue.
    std::shared_ptr<services::MainThreadQueue> queue_ = std::make_shared<services::MainThreadQueue>();
    std::unique_ptr<services::ImageFetch> fetch_;
    LoopbackHttpServer server_;
};

}  // namespace

TEST_F(ImageFetchTest, EachAddressEndsInAPictureOrTheReasonThereIsNone) {
    server_.set("/ok.png", {LoopbackHttpServer::Answer::Kind::Body, 200, encoded(16, 9, false), ""});
    server_.set("/ok.jpg", {LoopbackHttpServer::Answer::Kind::Body, 200, encoded(20, 10, true), ""});
    server_.set("/moved", {LoopbackHttpServer::Answer::Kind::Body, 302, "", server_.url("/ok.png")});
    // Redirects to itself, so only the limit on redirects can end it.
    server_.set("/loop", {LoopbackHttpServer::Answer::Kind::Body, 302, "", server_.url("/loop")});
    // A server on the network must not be able to point the fetch at a local file.
    server_.set("/to-file", {LoopbackHttpServer::Answer::Kind::Body, 302, "", "file:///etc/hostname"});
    server_.set("/text", {LoopbackHttpServer::Answer::Kind::Body, 200, "<html>not a picture</html>", ""});
    server_.set("/gif", {LoopbackHttpServer::Answer::Kind::Body, 200, "GIF89a\x01\x00\x01\x00\x00\x00\x00", ""});
    server_.set("/big", {LoopbackHttpServer::Answer::Kind::Body, 200, std::string(100 * 1024, 'x'), ""});
    // The transfer has no end of its own; the cap on bytes has to stop it while data still
    // arrives.
    server_.set("/endless", {LoopbackHttpServer::Answer::Kind::Endless, 200, "", ""});
    server_.set("/stall", {LoopbackHttpServer::Answer::Kind::Stall, 200, "", ""});
    std::string huge = encoded(4, 4, false);  // the header claims 9000 × 9000
    const std::uint32_t side = htonl(9000);
    // A PNG starts with 8 bytes of signature, then the header chunk's length and type of 4 bytes
    // each. The width is therefore at byte 16 and the height at 20, both in big-endian order,
    // hence htonl().
    std::memcpy(huge.data() + 16, &side, 4);
    std::memcpy(huge.data() + 20, &side, 4);
    server_.set("/huge", {LoopbackHttpServer::Answer::Kind::Body, 200, huge, ""});
    std::string cut = encoded(64, 64, false);
    // Half a file keeps its signature and size, so it passes the first checks and fails only in
    // the decoder.
    cut.resize(cut.size() / 2);
    server_.set("/cut", {LoopbackHttpServer::Answer::Kind::Body, 200, cut, ""});

    struct Case {
        std::string url;
        int width;           ///< 0: a failure
        std::string reason;  ///< part of the error
    };
    const std::vector<Case> cases = {
        {server_.url("/ok.png"), 16, ""},
        {server_.url("/ok.jpg"), 20, ""},
        {server_.url("/moved"), 16, ""},
        {"file:shell/ad.png", 8, ""},
        {"file://" + (content_ / "shell" / "ad.png").string(), 8, ""},
        {server_.url("/missing"), 0, "404"},
        {server_.url("/loop"), 0, "redirect"},
        {server_.url("/to-file"), 0, ""},
        {server_.url("/text"), 0, "not a PNG or JPEG"},
        {server_.url("/gif"), 0, "not a PNG or JPEG"},
        {server_.url("/big"), 0, "larger than"},
        {server_.url("/endless"), 0, "larger than"},
        {server_.url("/stall"), 0, ""},
        {server_.url("/huge"), 0, "9000"},
        {server_.url("/cut"), 0, "cannot be decoded"},
        {"ftp://127.0.0.1/a.png", 0, "only http, https and file"},
        {"data:image/png;base64,AAAA", 0, "only http, https and file"},
        {"", 0, "only http, https and file"},
        {"file:../" + content_.filename().string() + "-outside.png", 0, "not inside the content folder"},
        {"file:///etc/hostname", 0, "not inside the content folder"},
        {"file:shell/missing.png", 0, "cannot open"},
        {"file:shell", 0, "not a regular file"},
    };
    std::vector<std::string> urls;
    for (const Case& c : cases) urls.push_back(c.url);
    // All addresses are asked for in one go, so the slow ones need not wait for each other in this
    // loop.
    const auto results = fetchAll(urls);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].url);
        if (cases[i].width > 0) {
            // Stops the test here on a failure, because the lines below read through the picture.
            ASSERT_TRUE(results[i].ok()) << results[i].error;
            EXPECT_EQ(results[i].image->width, cases[i].width);
            // The result has four bytes per pixel although the sources have three: 16 × 9 gives
            // 576 bytes.
            EXPECT_EQ(results[i].image->rgba.size(), static_cast<std::size_t>(results[i].image->width) * results[i].image->height * 4);
        } else {
            EXPECT_FALSE(results[i].ok());
            EXPECT_FALSE(results[i].error.empty());
            // find() with an empty reason matches at position 0. Those cases ask only for some
            // error and leave its wording open.
            EXPECT_NE(results[i].error.find(cases[i].reason), std::string::npos) << results[i].error;
        }
    }
    EXPECT_EQ(server_.hits("/loop"), 4) << "the first request and three redirects";
}

TEST_F(ImageFetchTest, AnAddressIsFetchedOnceHoweverOftenItIsAskedFor) {
    server_.set("/a.png", {LoopbackHttpServer::Answer::Kind::Body, 200, encoded(4, 4, false), ""});
    // Three requests go out before the queue is drained even once. They must share one transfer,
    // and the later request is answered from what was kept.
    const auto first = fetchAll({server_.url("/a.png"), server_.url("/a.png"), server_.url("/a.png")});
    const auto later = fetchAll({server_.url("/a.png")});
    EXPECT_EQ(server_.hits("/a.png"), 1);
    EXPECT_EQ(fetch().transfersStarted(), 1u);
    ASSERT_TRUE(later[0].ok());
    EXPECT_EQ(later[0].image, first[0].image) << "the kept picture, not a new transfer";
    // Nothing may stay counted as under way once the answers have been delivered.
    EXPECT_EQ(fetch().pending(), 0u);
}

// The server does not know the path yet, so the first fetch ends in a 404. The same address works
// once the picture is there, and the two hits show that the server was really asked again.
TEST_F(ImageFetchTest, AFailureIsNotKeptSoALaterRequestTriesAgain) {
    (void)fetchAll({server_.url("/late.png")});
    server_.set("/late.png", {LoopbackHttpServer::Answer::Kind::Body, 200, encoded(3, 3, false), ""});
    const auto second = fetchAll({server_.url("/late.png")});
    EXPECT_TRUE(second[0].ok()) << second[0].error;
    EXPECT_EQ(server_.hits("/late.png"), 2);
}

TEST_F(ImageFetchTest, GoingAwayWithTransfersOnTheirWayNeitherHangsNorCallsBack) {
    server_.set("/stall", {LoopbackHttpServer::Answer::Kind::Stall, 200, "", ""});
    // Both limits go up to a minute before the fetch is built. With the usual ones the stall
    // itself could end the transfer, and the test would no longer show that destruction does.
    settings_.stallSeconds = 60;
    settings_.totalTimeoutMs = 60'000;
    bool called = false;
    fetch().fetch(server_.url("/stall"), [&called](const services::ImageFetchResult&) { called = true; });
    // Gives the request time to reach the server, so that the reset meets a transfer that is under
    // way.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    fetch_.reset();
    // Runs whatever might still be queued; an answer posted during the shutdown would show up
    // here.
    queue_->drain();
    EXPECT_FALSE(called);
}

TEST(ImageDecode, MutatedPicturesDecodeOrFailWithinTheLimits) {
    const std::string seeds[] = {encoded(33, 17, false), encoded(40, 24, true)};
    // A fixed seed makes a failing round repeatable.
    std::mt19937 random(20261226);
    services::ImageDecodeLimits limits;
    // Both seeds, 33 × 17 and 40 × 24, fit well inside these limits, so a refusal comes from the
    // edits and not from the picture's own size.
    limits.maxDimension = 256;
    limits.maxPixels = 256 * 256;
    int decoded = 0;
    for (int round = 0; round < 3000; ++round) {
        // Even rounds start from the PNG and odd rounds from the JPEG, each from a fresh copy.
        std::string bytes = seeds[round % 2];
        const int edits = 1 + static_cast<int>(random() % 8);
        for (int e = 0; e < edits; ++e) {
            // The remainder needs a size above zero, which the check at the end of the loop keeps
            // true.
            const std::size_t at = random() % bytes.size();
            switch (random() % 4) {
                case 0: bytes[at] = static_cast<char>(random()); break;                 // flip a byte
                case 1: bytes.resize(at + 1); break;                                    // cut
                case 2: bytes.insert(at, std::string(random() % 64, static_cast<char>(random()))); break;
                default: bytes[at] = static_cast<char>(0xFF); break;                    // huge sizes
            }
            if (bytes.empty()) bytes = "x";
        }
        // Either outcome is fine. A decoded picture must keep to the limits and have a buffer that
        // matches its size, and a refusal must give a reason.
        auto image = services::decodeImage(bytesOf(bytes), limits);
        if (image) {
            ++decoded;
            EXPECT_LE(image->width, 256);
            EXPECT_LE(image->height, 256);
            EXPECT_EQ(image->rgba.size(), static_cast<std::size_t>(image->width) * image->height * 4);
        } else {
            EXPECT_FALSE(image.error().message.empty());
        }
    }
    // Guards the test itself: if every mutation were refused, the checks on decoded pictures would
    // not have run.
    EXPECT_GT(decoded, 0) << "some mutations leave a readable picture";
}

TEST(ImageDecode, APictureWhoseChunkClaimsGigabytesIsRefusedBeforeTheyAreAskedFor) {
    // A 128 x 32 PNG of 221 bytes (found by fuzz_image) whose second data chunk claims 1.3 GB: the
    // decoder asked for a 2 GB buffer before it found the data missing.
    const std::string png(
        "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x80\x00\x00\x00\x20"
        "\x08\x02\x00\x00\x00\x55\x40\xe7\x72\x00\x00\x00\xa3\x49\x44\x41\x54\x78\xda\xed\xda\xbb\x0d\x42"
        "\x31\x10\x45\xc1\x5b\x09\x09\xfd\xf7\x41\x31\x44\x88\x02\x5e\x40\x03\x4e\xd0\x41\x62\xb9\xa4\x8d"
        "\x4f\x30\x96\xf8\xd8\xbb\xf7\xeb\x69\xc2\x19\x82\xf8\x00\x1e\xf7\xdb\xe1\x9c\xe4\xce\x6b\xfa\x9f"
        "\x19\x9d\xb6\x3f\x3a\x6d\x7f\x74\xda\xfe\xe8\xb4\xfd\xd1\x69\xfb\xa3\xd3\xf6\x47\xa7\xed\x8f\x4e"
        "\xdb\x1f\x9d\xb6\x3f\x3a\x6d\x7f\x74\xda\xfe\xe8\xb4\xfd\xd1\x69\xfb\x0e\xe0\x07\x0e\x80\x51\xfc"
        "\x11\xc4\xa8\xff\x12\x66\xd4\xff\x0c\x65\xd4\xff\x11\x63\xd4\x5f\x45\x30\xea\x2f\xe3\x18\xf5\xd7"
        "\xd1\x8c\xfa\x07\x19\x46\xfd\xff\xd8\xff\xc0\x00\x11\x08\x7a\x07\x00\x09\x03\x01\x22\x00\x02\x11"
        "\x01\x03\x11\x00\x00\x00\x20\x08\x02\x00\x00\x28\x00\x00\x72\x40\x55\xe7\x00\xa3\x49\x44\x41\x54"
        "\x78\xda\xed\xda\xbb",
        221);
    // The default limits do not catch this one, since 128 × 32 is small and needs only 16,384
    // bytes as RGBA. The exact message shows that the memory cap refused it and not some later
    // step.
    auto image = services::decodeImage(bytesOf(png));
    ASSERT_FALSE(image);
    EXPECT_EQ(image.error().message, "the image cannot be decoded (its data asks for more memory than its size needs)");
    // A real picture as large as the limits allow still decodes under the cap.
    services::ImageDecodeLimits limits;
    // The picture is exactly as large as allowed, so this checks the edge: 1024 × 1024 × 4 is 4
    // MiB of output in both formats.
    limits.maxDimension = 1024;
    limits.maxPixels = 1024 * 1024;
    for (const bool jpeg : {false, true}) {
        auto big = services::decodeImage(bytesOf(encoded(1024, 1024, jpeg)), limits);
        ASSERT_TRUE(big) << big.error();
        EXPECT_EQ(big->rgba.size(), std::size_t{1024} * 1024 * 4);
    }
}

TEST(ImageDecode, JpegHuffmanTablesThatAreOverfullOrNeverDefinedFailCleanlyButLookalikeBytesPass) {
    const std::string jpeg = encoded(16, 16, true);
    // FF C4 is the marker that opens a Huffman table segment; the first one in the file is used.
    const std::size_t dht = jpeg.find("\xFF\xC4");
    ASSERT_NE(dht, std::string::npos);
    // The first table's 16 counts (after the length and the class byte) raised to 255 each: the
    // decoder would write 4,080 codes into room for 256 (found by fuzz_image).
    std::string overfull = jpeg;
    // The marker and the length take two bytes each and the class byte one, so the counts start
    // five bytes in.
    for (std::size_t k = 0; k < 16; ++k) overfull[dht + 5 + k] = static_cast<char>(0xFF);
    auto refused = services::decodeImage(bytesOf(overfull));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, "the image cannot be decoded (a Huffman table holds more than 256 codes)");
    // A scan that names Huffman tables the file never defined (3 for every component) decodes from
    // empty tables, not from whatever memory the decoder's unset tables held (found by fuzz_image).
    std::string undefined = jpeg;
    // FF DA opens the scan. The number of components follows the marker and the length, at offset
    // 4, and then come two bytes per component: its id and its tables. The table bytes are
    // therefore at 6, 8 and 10.
    const std::size_t sos = undefined.find("\xFF\xDA");
    ASSERT_NE(sos, std::string::npos);
    // The step through unsigned char keeps a byte of 80 or above from turning into a huge count.
    const auto components = static_cast<std::size_t>(static_cast<unsigned char>(undefined[sos + 4]));
    // The high half of the byte picks the DC table and the low half the AC table, so 33 in hex
    // names table 3 for both.
    for (std::size_t c = 0; c < components; ++c) undefined[sos + 6 + 2 * c] = static_cast<char>(0x33);
    auto fromUnsetTables = services::decodeImage(bytesOf(undefined));
    // Decoding and refusing are both accepted. What is fixed is the buffer size if a picture does
    // come out.
    if (fromUnsetTables) {
        EXPECT_EQ(fromUnsetTables->rgba.size(), std::size_t{16} * 16 * 4);
    }
    // The same bytes inside an application segment (as in an ICC profile) are not a table.
    std::string lookalike = jpeg;
    // Goes in right behind the two-byte start marker. The segment length counts itself: 2 + 5 + 16
    // + 1 = 24, or 18 in hex. A plain search for FF C4 would take the contents for a table with
    // sixteen counts of 255, so the check has to step over whole segments. The explicit lengths
    // keep the zero bytes in the strings.
    lookalike.insert(2, std::string("\xFF\xE2\x00\x18", 4) + std::string("\xFF\xC4\x00\x40\x00", 5) + std::string(16, '\xFF') + '\x01');
    auto decoded = services::decodeImage(bytesOf(lookalike));
    ASSERT_TRUE(decoded) << decoded.error();
    EXPECT_EQ(decoded->width, 16);
}

TEST_F(ImageFetchTest, KeptPicturesStayWithinTheirCountAndBytes) {
    // The two limits are tested in turn. With pictures of 16 × 16 the count of two is reached
    // first: 2 × 1024 bytes stay under the 3072 allowed.
    settings_.keptImages = 2;
    settings_.keptBytes = 3 * 16 * 16 * 4;  // three 16 × 16 pictures
    for (const char* path : {"/1.png", "/2.png", "/3.png"}) {
        server_.set(path, {LoopbackHttpServer::Answer::Kind::Body, 200, encoded(16, 16, false), ""});
    }
    // 32 × 32 × 4 is 4096 bytes, more than the whole allowance. It is kept even so, but alone.
    server_.set("/big.png", {LoopbackHttpServer::Answer::Kind::Body, 200, encoded(32, 32, false), ""});
    (void)fetchAll({server_.url("/1.png")});
    (void)fetchAll({server_.url("/2.png")});
    (void)fetchAll({server_.url("/3.png")});  // the third: the first goes
    (void)fetchAll({server_.url("/2.png"), server_.url("/3.png")});
    // The hits stay at 1 although both pictures were asked for again, so they came from memory.
    EXPECT_EQ(server_.hits("/2.png"), 1);
    EXPECT_EQ(server_.hits("/3.png"), 1);
    (void)fetchAll({server_.url("/1.png")});
    // The first picture made room for the third and has to be fetched again, which in turn pushes
    // out one of the other two.
    EXPECT_EQ(server_.hits("/1.png"), 2) << "dropped by the count";
    (void)fetchAll({server_.url("/big.png")});  // four pictures' bytes: only it stays
    (void)fetchAll({server_.url("/1.png")});
    // The big picture had displaced it although the count of two would have left room for both.
    EXPECT_EQ(server_.hits("/1.png"), 3) << "dropped by the bytes";
    (void)fetchAll({server_.url("/big.png")});
    // Together they would need 1024 + 4096 = 5120 bytes, so the older one, the big picture, had to
    // go.
    EXPECT_EQ(server_.hits("/big.png"), 2) << "and the big one went when /1.png came back";
}
