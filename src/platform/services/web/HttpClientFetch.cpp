// HTTP in the browser build: the browser's fetch through emscripten's Fetch API, synchronous on
// the worker thread that asks (HttpClient is for worker threads only). The limits hold as in the
// libcurl build, with what the browser leaves to the page: redirects are followed by the browser
// itself (their number and schemes are its own), and the body cap is checked once the body is
// in. A request signed with AWS signature version 4 is refused: the browser build has no signer
// (docs/web.md).
#include "platform/services/HttpClient.h"

#include <emscripten/fetch.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>

namespace services {

namespace {

std::string lowerScheme(const std::string& url) {
    const auto colon = url.find(':');
    if (colon == std::string::npos || colon == 0) return {};
    std::string scheme = url.substr(0, colon);
    for (char& c : scheme) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return {};
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return scheme;
}

struct FetchCloser {
    void operator()(emscripten_fetch_t* f) const { emscripten_fetch_close(f); }
};

}  // namespace

HttpResponse HttpClient::perform(const HttpRequest& request, const std::atomic<bool>* cancel) const {
    HttpResponse response;
    const std::string scheme = lowerScheme(request.url);
    if (std::find(limits_.allowedSchemes.begin(), limits_.allowedSchemes.end(), scheme) == limits_.allowedSchemes.end()) {
        response.error = "the scheme \"" + scheme + "\" is not allowed";
        return response;
    }
    if (!request.awsSigV4.empty()) {
        response.error = "signed object-store requests are not available in the browser";
        return response;
    }
    if (request.method.size() >= sizeof(emscripten_fetch_attr_t{}.requestMethod)) {
        response.error = "the method \"" + request.method + "\" is not supported";
        return response;
    }
    if (cancel && cancel->load()) {
        response.error = "cancelled";
        return response;
    }
    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strcpy(attr.requestMethod, request.method.c_str());
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY | EMSCRIPTEN_FETCH_SYNCHRONOUS | EMSCRIPTEN_FETCH_REPLACE;
    attr.timeoutMSecs = static_cast<unsigned long>(std::max(0L, limits_.totalTimeoutMs));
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
    if (static_cast<std::uint64_t>(fetch->numBytes) > limits_.maxBodyBytes) {
        response.overCap = true;
        response.error = "the body is over the cap of " + std::to_string(limits_.maxBodyBytes) + " bytes";
        return response;
    }
    response.completed = true;
    response.body.assign(fetch->data, static_cast<std::size_t>(fetch->numBytes));
    return response;
}

}  // namespace services
