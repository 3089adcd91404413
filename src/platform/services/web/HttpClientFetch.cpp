// HttpClient's transport in the browser build: the browser's fetch through emscripten's Fetch
// API, synchronous on the worker thread that asks (HttpClient is for worker threads only). The
// checks before and after are HttpClient.cpp's, as in the libcurl build; what the browser keeps
// to itself: redirects (their number and schemes are its own), and the body's size, known only
// once the body is in (HttpClient.cpp then refuses it). A request signed with AWS signature
// version 4 is refused: the browser build has no signer (docs/web.md).
#include "platform/services/HttpClient.h"
#include "platform/services/HttpTransport.h"

#include <emscripten/fetch.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace services {

namespace {

struct FetchCloser {
    void operator()(emscripten_fetch_t* f) const { emscripten_fetch_close(f); }
};

}  // namespace

namespace http_transport {

HttpResponse send(const HttpRequest& request, const HttpLimits& limits, const std::atomic<bool>* cancel) {
    HttpResponse response;
    if (!request.awsSigV4.empty()) {
        response.error = "signed object-store requests are not available in the browser";
        return response;
    }
    if (request.method.size() >= sizeof(emscripten_fetch_attr_t{}.requestMethod)) {
        response.error = "the method \"" + request.method + "\" is not supported";
        return response;
    }
    (void)cancel;  // checked before the request; a synchronous fetch cannot be stopped midway
    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strcpy(attr.requestMethod, request.method.c_str());
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY | EMSCRIPTEN_FETCH_SYNCHRONOUS | EMSCRIPTEN_FETCH_REPLACE;
    attr.timeoutMSecs = static_cast<unsigned long>(std::max(0L, limits.totalTimeoutMs));
    std::vector<const char*> headers;
    for (const auto& [name, value] : request.headers) {
        headers.push_back(name.c_str());
        headers.push_back(value.c_str());
    }
    headers.push_back(nullptr);
    attr.requestHeaders = headers.data();
    if (!request.body.empty()) {
        attr.requestData = request.body.data();
        attr.requestDataSize = request.body.size();
    }
    const std::unique_ptr<emscripten_fetch_t, FetchCloser> fetch(emscripten_fetch(&attr, request.url.c_str()));
    if (!fetch) {
        response.error = "the browser could not start the request";
        return response;
    }
    response.status = fetch->status;
    if (fetch->readyState != 4 || fetch->status == 0) {
        // The browser tells a page no more than this: no answer, a refused cross-origin answer
        // or a time-out look the same.
        response.error = fetch->statusText[0] ? std::string(fetch->statusText) : std::string("the browser could not fetch it");
        return response;
    }
    if (static_cast<std::uint64_t>(fetch->numBytes) > limits.maxBodyBytes) {
        response = overCap(limits.maxBodyBytes);
        response.status = fetch->status;
        return response;
    }
    response.completed = true;
    response.body.assign(fetch->data, static_cast<std::size_t>(fetch->numBytes));
    return response;
}

}  // namespace http_transport

}  // namespace services
