#pragma once
// The device's advertising identifier, asked for asynchronously as the platforms offer it.
//
// On the desktop it is a random identifier of this installation, in the UUID form of the mobile
// platforms' identifiers, kept in the data directory (`advertising.id`): made on the first
// request, the same on every later start, and replaced by a new one with
// `drivesim prefs reset-advertising-id`. The file is read and written on a worker thread, and
// the answer is handed to the main thread.

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/engine/Result.h"

namespace services {

class MainThreadQueue;

/// What the platform answers.
struct AdvertisingIdAnswer {
    std::string advertisingId;     ///< empty when unknown
    bool trackingEnabled = true;   ///< false when the user limited ad tracking
    std::string error;             ///< empty on success
};

class AdvertisingIdService {
public:
    using Callback = std::function<void(const AdvertisingIdAnswer&)>;
    virtual ~AdvertisingIdService() = default;
    /// Asks for the identifier; `done` is called once, later, on the main thread.
    virtual void request(Callback done) = 0;
};

/// The desktop's identifier of this installation, in the data directory.
class InstallAdvertisingId final : public AdvertisingIdService {
public:
    static constexpr const char* kFileName = "advertising.id";

    InstallAdvertisingId(std::filesystem::path dataDirectory, std::shared_ptr<MainThreadQueue> mainThread);
    /// Waits for the requests still on their worker (a file read or write of a few bytes).
    ~InstallAdvertisingId() override;
    InstallAdvertisingId(const InstallAdvertisingId&) = delete;
    InstallAdvertisingId& operator=(const InstallAdvertisingId&) = delete;

    void request(Callback done) override;

    /// The identifier kept in `dataDirectory`, made (atomically, mode 0600) when there is none.
    /// A file that does not hold one identifier is set aside (`advertising.id.damaged-…`) and a
    /// new identifier made; `note` then tells why. Blocking: for the worker and the prefs command.
    static engine::Result<std::string> readOrCreate(const std::filesystem::path& dataDirectory, std::string* note = nullptr);
    /// Replaces the identifier by a new random one and returns it. Blocking.
    static engine::Result<std::string> reset(const std::filesystem::path& dataDirectory);
    /// A new random identifier: 122 random bits in the form xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx.
    static engine::Result<std::string> generate();
    /// Whether `text` is one identifier in that form (lower-case hex digits).
    static bool isWellFormed(std::string_view text);

private:
    std::filesystem::path dataDirectory_;
    std::shared_ptr<MainThreadQueue> mainThread_;
    std::mutex mutex_;       ///< guards workers_
    std::mutex fileMutex_;   ///< one worker at a time reads or makes the file
    std::vector<std::thread> workers_;
};

/// For tests: keeps the requests until `answer` delivers them.
class RecordingAdvertisingId final : public AdvertisingIdService {
public:
    void request(Callback done) override { pending_.push_back(std::move(done)); }
    /// Calls every pending request with `answer`; returns how many there were.
    std::size_t answer(const AdvertisingIdAnswer& answer);
    std::size_t pending() const { return pending_.size(); }
    std::size_t requests() const { return requests_ + pending_.size(); }

private:
    std::vector<Callback> pending_;
    std::size_t requests_ = 0;
};

}  // namespace services
