#pragma once
// One HTTP request at a time over libcurl, blocking: for worker threads only (the object store's
// worker, tools). Every request is bounded: a connect and a total time-out, a cap on the body
// (the transfer stops as soon as it passes the cap), a limit on redirects, and only the schemes
// allowed (https alone in release builds; http too for loopback stores and tests). A redirect to a
// scheme that is not allowed fails the request instead of being followed.

#include <atomic>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace services {

struct HttpLimits {
    long connectTimeoutMs = 5000;    ///< to have the connection
    long totalTimeoutMs = 15000;     ///< for the whole transfer, redirects included
    std::size_t maxBodyBytes = 64 * 1024;
    long maxRedirects = 3;
    /// Lower-case scheme names a request (and each redirect) may use.
    std::vector<std::string> allowedSchemes{"https"};
};

struct HttpRequest {
    std::string method = "GET";
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    /// When set, libcurl signs the request with AWS signature version 4 for this provider text
    /// ("aws:amz:eu-west-1:s3") with `awsUser` ("access key:secret").
    std::string awsSigV4;
    std::string awsUser;
};

struct HttpResponse {
    bool completed = false;  ///< a whole response arrived (any status)
    long status = 0;         ///< HTTP status of the last response
    std::string body;
    /// Why the request did not complete ("timed out", "the body is over the cap of 65536 bytes",
    /// "the scheme "ftp" is not allowed", libcurl's own text otherwise). Empty when completed.
    std::string error;
    bool timedOut = false;
    bool overCap = false;
};

class HttpClient {
public:
    explicit HttpClient(HttpLimits limits) : limits_(std::move(limits)) {}

    /// Performs the request. Returns early, not completed, once `cancel` (when given) turns true.
    HttpResponse perform(const HttpRequest& request, const std::atomic<bool>* cancel = nullptr) const;

    const HttpLimits& limits() const { return limits_; }

private:
    HttpLimits limits_;
};

}  // namespace services
