/*
 * Keeps one random UUID-shaped identifier in a small file and answers requests for it without
 * blocking the caller on the disk. Each request starts a thread that reads the file, or makes a
 * new identifier when there is no usable one, then posts the answer to the main-thread queue,
 * where the warnings are logged and the callback runs. The file work is in static functions that
 * need no service object.
 */
#include "platform/services/AdvertisingId.h"

#include <array>
#include <cerrno>

#include "platform/engine/Log.h"
#include "platform/services/AtomicFile.h"
#include "platform/services/Crypto.h"
#include "platform/services/DataDirectory.h"
#include "platform/services/MainThreadQueue.h"

namespace services {

namespace {

constexpr std::size_t kIdLength = 36;

bool isHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// Returns the identifier only once it is written, so no caller gets one that the next start would
// not find.
engine::Result<std::string> writeNew(const std::filesystem::path& file) {
    auto id = InstallAdvertisingId::generate();
    if (!id) return id;
    if (auto written = writeFileAtomically(file, *id + "\n"); !written) return written.error();
    return id;
}

}  // namespace

bool InstallAdvertisingId::isWellFormed(std::string_view text) {
    if (text.size() != kIdLength) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? text[i] != '-' : !isHex(text[i])) return false;
    }
    // The length check makes both indices valid. Position 19 is the high digit of byte 8, whose
    // top bits 10 leave only 8, 9, a or b.
    const char variant = text[19];
    return text[14] == '4' && (variant == '8' || variant == '9' || variant == 'a' || variant == 'b');
}

engine::Result<std::string> InstallAdvertisingId::generate() {
    std::array<std::uint8_t, 16> bytes{};
    if (!crypto::randomBytes(bytes)) return engine::makeError("the random source failed");
    // For example 0xAB becomes 0x4B here, which puts the 4 at text position 14.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4: random
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // the RFC 4122 variant
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string id;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Eight digits precede byte 4, so the first dash lands at position 8; the others land at
        // 13, 18 and 23, as isWellFormed expects.
        if (i == 4 || i == 6 || i == 8 || i == 10) id += '-';
        id += kDigits[bytes[i] >> 4];
        id += kDigits[bytes[i] & 0x0F];
    }
    return id;
}

engine::Result<std::string> InstallAdvertisingId::readOrCreate(const std::filesystem::path& dataDirectory, std::string* note) {
    if (auto made = ensureDataDirectory(dataDirectory); !made) return made.error();
    const std::filesystem::path file = dataDirectory / kFileName;
    // An identifier and a line end; anything much longer is not ours.
    auto bytes = readWholeFile(file, 256);
    if (!bytes) {
        // Other read errors end here, so an identifier that merely cannot be read now is not
        // replaced.
        if (bytes.error().code != ENOENT && bytes.error().code != EFBIG) return bytes.error();
    } else {
        std::string_view text = *bytes;
        if (text.ends_with('\n')) text.remove_suffix(1);
        if (isWellFormed(text)) return std::string(text);
    }
    // Tells a first start, with no file, from a file with the wrong content. If setting it aside
    // fails, nothing is overwritten.
    if (std::filesystem::exists(file)) {
        auto aside = setAside(file, "damaged");
        if (!aside) return aside.error();
        if (note) *note = file.string() + " did not hold an advertising identifier; set aside as " + aside->string() + ", a new one is made";
    }
    return writeNew(file);
}

engine::Result<std::string> InstallAdvertisingId::reset(const std::filesystem::path& dataDirectory) {
    if (auto made = ensureDataDirectory(dataDirectory); !made) return made.error();
    return writeNew(dataDirectory / kFileName);
}

InstallAdvertisingId::InstallAdvertisingId(std::filesystem::path dataDirectory, std::shared_ptr<MainThreadQueue> mainThread)
    : dataDirectory_(std::move(dataDirectory)), mainThread_(std::move(mainThread)) {}

InstallAdvertisingId::~InstallAdvertisingId() {
    // Joining under the lock cannot deadlock, because the workers take fileMutex_ but not mutex_.
    std::lock_guard guard(mutex_);
    for (std::thread& worker : workers_) worker.join();
}

void InstallAdvertisingId::request(Callback done) {
    std::lock_guard guard(mutex_);
    // The workers end before the service does (the destructor joins them), so they may use it.
    workers_.emplace_back([this, done = std::move(done)]() mutable {
        std::string note;
        engine::Result<std::string> id = engine::makeError("");
        {
            // One at a time: two first requests must not both make an identifier.
            std::lock_guard fileGuard(fileMutex_);
            id = readOrCreate(dataDirectory_, &note);
        }
        AdvertisingIdAnswer answer;
        if (id) {
            answer.advertisingId = std::move(*id);
        } else {
            answer.error = id.error().message;
        }
        // The posted function owns all it needs and does not capture `this`, so it may run after
        // the service is gone.
        mainThread_->post([answer = std::move(answer), note = std::move(note), done = std::move(done)] {
            if (!note.empty()) engine::logWarning(note);
            if (!answer.error.empty()) engine::logWarning("the advertising identifier is unknown: " + answer.error);
            done(answer);
        });
    });
}

std::size_t RecordingAdvertisingId::answer(const AdvertisingIdAnswer& answer) {
    std::vector<Callback> ready;
    // Swapping first lets a callback make a new request: it waits for the next answer and does not
    // disturb this loop.
    ready.swap(pending_);
    requests_ += ready.size();
    for (Callback& done : ready) done(answer);
    return ready.size();
}

}  // namespace services
