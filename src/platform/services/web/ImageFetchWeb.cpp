// ImageFetch's transport in the browser build: one transfer at a time through HttpClient, which
// there is the browser's fetch, synchronous on the fetch's worker (ImageFetchTransport.h).
#include "platform/services/ImageFetch.h"
#include "platform/services/ImageFetchTransport.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "platform/services/HttpClient.h"

namespace services {

namespace {

// Carries the image settings over to HttpClient's limits; a URL outside the two schemes listed is
// not an image source.
HttpLimits limitsOf(const ImageFetchSettings& settings) {
    HttpLimits limits;
    limits.connectTimeoutMs = settings.connectTimeoutMs;
    limits.totalTimeoutMs = settings.totalTimeoutMs;
    limits.maxBodyBytes = settings.maxBytes;
    limits.maxRedirects = settings.maxRedirects;
    limits.allowedSchemes = {"http", "https"};
    return limits;
}

class FetchTransport final : public ImageTransport {
public:
    explicit FetchTransport(const ImageFetchSettings& settings) : maxBytes_(settings.maxBytes), http_(limitsOf(settings)) {}

    // Queues the URL and returns; the transfer itself happens inside run().
    void start(std::string url) override { queued_.push_back(std::move(url)); }

    // Drains the queue first, each transfer blocking this thread, then sleeps for up to `waitMs`.
    // `done` is therefore called in the order of the start() calls.
    void run(const Done& done, int waitMs) override {
        while (!queued_.empty()) {
            std::string url = std::move(queued_.front());
            // Off the queue before `done` runs, so a `done` that calls start() gets its URL
            // fetched in this same loop.
            queued_.pop_front();
            HttpRequest request;
            request.url = url;
            HttpResponse response = http_.perform(request);
            std::string error;
            // Tested before `completed`, so that a body over the cap gets the image's own message.
            if (response.overCap) {
                error = imageTooLarge(maxBytes_);
            } else if (!response.completed) {
                error = response.error;
            } else if (response.status >= 400) {
                // A 404 is a completed transfer with a body; the error set here also keeps that
                // body from being passed on.
                error = "the server answered HTTP " + std::to_string(response.status);
            }
            std::vector<std::uint8_t> body;
            if (error.empty()) body.assign(response.body.begin(), response.body.end());
            done(std::move(url), std::move(body), std::move(error));
        }
        std::unique_lock lock(mutex_);
        // A wake() that came during a transfer has left the flag set, so this returns at once.
        woken_.wait_for(lock, std::chrono::milliseconds(waitMs), [this] { return wake_; });
        wake_ = false;
    }

    void wake() override {
        {
            // Without the lock the flag could change between the waiter's test and its sleep, and
            // the wake-up would be missed.
            std::lock_guard lock(mutex_);
            wake_ = true;
        }
        woken_.notify_all();
    }

private:
    std::size_t maxBytes_;
    HttpClient http_;
    std::deque<std::string> queued_;  ///< worker thread only
    std::mutex mutex_;
    std::condition_variable woken_;
    bool wake_ = false;
};

}  // namespace

std::unique_ptr<ImageTransport> makeImageTransport(const ImageFetchSettings& settings) {
    return std::make_unique<FetchTransport>(settings);
}

}  // namespace services
