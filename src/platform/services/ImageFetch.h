#pragma once
// Pictures fetched by address for the UI (the native-ad cards' images). Transfers run on one
// worker thread (libcurl natively, the browser's fetch in the browser build:
// ImageFetchTransport.h); the decoded picture, or the reason there is none, is handed to the
// main thread through the MainThreadQueue, so the frame never waits for the network or the
// decoder.
//
// Addresses: http:// and https:// (redirects only to those, at most `maxRedirects`), and
// file: addresses of pictures inside the content folder ("file:shell/ad.png", relative to it,
// or "file:///abs/path" when that lies inside it), for the embedded shell's sample ads. Anything
// else fails at once. A body larger than `maxBytes`, a connection that takes longer than
// `connectTimeoutMs`, a transfer that takes longer than `totalTimeoutMs` or moves no byte for
// `stallSeconds`, an HTTP status of 400 or more, and a picture that is not a PNG or JPEG within
// the decode limits all fail with a message saying so.
//
// Each address is requested once: requests for an address on its way join it, and a picture
// that arrived is kept and handed to later requests without a transfer (the last `keptImages`,
// within `keptBytes` of pixels). A failure is not kept; a later request tries again.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/engine/Image.h"
#include "platform/services/ImageDecode.h"

namespace services {

class ImageTransport;
class MainThreadQueue;

struct ImageFetchSettings {
    std::filesystem::path contentRoot;   ///< where file: addresses are looked up; empty: none allowed
    std::size_t maxBytes = 4u << 20;     ///< largest body or file read, bytes
    long connectTimeoutMs = 10'000;      ///< to connect (name lookup included)
    long totalTimeoutMs = 30'000;        ///< the whole transfer, redirects included
    long stallSeconds = 10;              ///< no byte at all for this long ends the transfer
    long maxRedirects = 3;
    std::size_t keptImages = 32;         ///< arrived pictures kept for later requests, at most…
    std::size_t keptBytes = 64u << 20;   ///< …and at most this many bytes of pixels together
    ImageDecodeLimits decode;
};

struct ImageFetchResult {
    std::string url;
    std::shared_ptr<const engine::Image> image;  ///< null when the fetch failed
    std::string error;                           ///< why it failed; empty on success
    bool ok() const { return image != nullptr; }
};

class ImageFetch {
public:
    using Handler = std::function<void(const ImageFetchResult&)>;

    ImageFetch(ImageFetchSettings settings, std::shared_ptr<MainThreadQueue> mainThread);
    /// Ends the transfers on their way (their handlers never run) and joins the worker.
    ~ImageFetch();
    ImageFetch(const ImageFetch&) = delete;
    ImageFetch& operator=(const ImageFetch&) = delete;

    /// Main thread. `handler` runs on the main thread at a later drain of the queue, never
    /// inside this call.
    void fetch(const std::string& url, Handler handler);

    /// Transfers (or file reads) started so far: one per address, however often it was asked for.
    std::size_t transfersStarted() const { return started_.load(); }
    /// Addresses on their way.
    std::size_t pending() const;
    const ImageFetchSettings& settings() const { return settings_; }

    /// What an address is, before any transfer: "http", "file" (with the resolved path), or an
    /// error naming what is refused.
    struct Address {
        bool file = false;
        std::filesystem::path path;  ///< file addresses
    };
    static engine::Result<Address> classify(const std::string& url, const std::filesystem::path& contentRoot);

private:
    struct Job {
        std::string url;
        Address address;
    };
    struct Entry {
        std::vector<Handler> waiting;
        std::shared_ptr<const engine::Image> image;  ///< arrived
        std::list<std::string>::iterator keptAt;
    };
    struct Shared;  ///< the part the posted results reach through a weak pointer

    void worker(const std::weak_ptr<Shared>& shared);
    void finish(const std::string& url, ImageFetchResult result);  ///< main thread

    ImageFetchSettings settings_;
    std::shared_ptr<MainThreadQueue> mainThread_;
    std::shared_ptr<Shared> shared_;
    std::unique_ptr<ImageTransport> transport_;       ///< the worker's, woken from any thread
    std::unordered_map<std::string, Entry> entries_;  ///< main thread only
    std::list<std::string> kept_;                     ///< arrived addresses, oldest first
    std::size_t keptPixelBytes_ = 0;                  ///< of the pictures kept
    std::atomic<std::size_t> started_{0};

    std::mutex mutex_;
    std::deque<Job> jobs_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace services
