#pragma once
// How ImageFetch's worker (ImageFetch.cpp: the cache, the joined requests, file addresses, the
// decoding and the hand-over to the main thread) moves the bytes of http and https addresses:
// one transport per build, libcurl's multi interface natively (ImageFetchCurl.cpp, transfers side
// by side), HttpClient over the browser's fetch in the browser build (web/ImageFetchWeb.cpp, one
// at a time). Both stop a body at ImageFetchSettings::maxBytes and fail an HTTP status of 400 or
// more.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace services {

struct ImageFetchSettings;

class ImageTransport {
public:
    /// A transfer that ended: its body, or why there is none (`error` not empty).
    using Done = std::function<void(std::string url, std::vector<std::uint8_t> body, std::string error)>;

    virtual ~ImageTransport() = default;
    /// Worker thread: starts the transfer of an http or https address.
    virtual void start(std::string url) = 0;
    /// Worker thread: moves the transfers on, hands each one that ended to `done`, then waits
    /// up to `waitMs` for more to do or for wake().
    virtual void run(const Done& done, int waitMs) = 0;
    /// Any thread: ends the worker's wait in run().
    virtual void wake() = 0;
};

std::unique_ptr<ImageTransport> makeImageTransport(const ImageFetchSettings& settings);

/// The failure of a body over the cap, the same text in both builds.
inline std::string imageTooLarge(std::size_t maxBytes) {
    return "the image is larger than " + std::to_string(maxBytes) + " bytes";
}

}  // namespace services
