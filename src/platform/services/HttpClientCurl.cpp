// HttpClient's transport in the native build: libcurl, one easy handle a request, with the
// limits set as libcurl's own options (HttpTransport.h).
#include "platform/services/HttpClient.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <string_view>
#include <mutex>

#include <curl/curl.h>

#include "platform/services/HttpTransport.h"

namespace services {

namespace {

void initialiseCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Transfer {
    std::string body;
    std::size_t cap = 0;
    bool overCap = false;
    const std::atomic<bool>* cancel = nullptr;
    // The headers of the response being read (each redirect starts a new one).
    bool headersEnded = false;
    std::string contentLength;  ///< the value of the first Content-Length header, trimmed
    std::string badHeaders;     ///< why the headers are refused; stops the transfer
};

std::string trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n')) {
        text.remove_suffix(1);
    }
    return std::string(text);
}

/// Watches each header line: a response counts only once its headers have ended (libcurl takes
/// a connection closed in the middle of them as an empty answer), and two Content-Length headers
/// that disagree leave the body's end unknown, so the answer is refused.
std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    const std::string_view line(data, n);
    if (line.starts_with("HTTP/")) {
        t->headersEnded = false;
        t->contentLength.clear();
    } else if (line == "\r\n" || line == "\n") {
        t->headersEnded = true;
    } else if (line.size() > 15 && std::equal(line.begin(), line.begin() + 15, "content-length:", [](char a, char b) {
                   return std::tolower(static_cast<unsigned char>(a)) == b;
               })) {
        const std::string value = trimmed(line.substr(15));
        if (t->contentLength.empty()) {
            t->contentLength = value;
        } else if (value != t->contentLength) {
            t->badHeaders = "the answer gives two different lengths (" + t->contentLength + " and " + value + " bytes)";
            return 0;  // stops the transfer
        }
    }
    return n;
}

std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    if (t->body.size() + n > t->cap) {
        t->overCap = true;
        return 0;  // stops the transfer (CURLE_WRITE_ERROR)
    }
    t->body.append(data, n);
    return n;
}

int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(user);
    return t->cancel && t->cancel->load() ? 1 : 0;
}

struct EasyDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct ListDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

}  // namespace

namespace http_transport {

HttpResponse send(const HttpRequest& request, const HttpLimits& limits, const std::atomic<bool>* cancel) {
    HttpResponse response;
    initialiseCurlOnce();
    std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    if (!easy) {
        response.error = "libcurl could not start a transfer";
        return response;
    }
    CURL* c = easy.get();
    std::string schemes;
    for (const std::string& s : limits.allowedSchemes) schemes += (schemes.empty() ? "" : ",") + s;

    Transfer transfer;
    transfer.cap = limits.maxBodyBytes;
    transfer.cancel = cancel;
    curl_slist* list = nullptr;
    for (const auto& [name, value] : request.headers) {
        const std::string line = name + ": " + value;
        curl_slist* grown = curl_slist_append(list, line.c_str());
        if (!grown) {
            curl_slist_free_all(list);
            response.error = "out of memory for the request headers";
            return response;
        }
        list = grown;
    }
    const std::unique_ptr<curl_slist, ListDeleter> headers(list);
    char errorText[CURL_ERROR_SIZE] = {0};

    curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, schemes.c_str());
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, schemes.c_str());
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, limits.maxRedirects);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, limits.connectTimeoutMs);
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, limits.totalTimeoutMs);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxBodyBytes));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(c, CURLOPT_USERAGENT, "drivesim");
    if (headers) curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    if (request.method == "POST") {
        curl_easy_setopt(c, CURLOPT_POST, 1L);
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.body.c_str());
    } else if (request.method != "GET") {
        curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }
    if (!request.awsSigV4.empty()) {
        curl_easy_setopt(c, CURLOPT_AWS_SIGV4, request.awsSigV4.c_str());
        curl_easy_setopt(c, CURLOPT_USERPWD, request.awsUser.c_str());
    }

    const CURLcode code = curl_easy_perform(c);
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &response.status);
    if (code == CURLE_OK && transfer.headersEnded) {
        response.completed = true;
        response.body = std::move(transfer.body);
        return response;
    }
    if (code == CURLE_OK) {
        response.error = "the answer was cut off in its headers";
    } else if (!transfer.badHeaders.empty()) {
        response.error = transfer.badHeaders;
    } else if (transfer.overCap || code == CURLE_FILESIZE_EXCEEDED) {
        const long status = response.status;
        response = overCap(limits.maxBodyBytes);
        response.status = status;
    } else if (code == CURLE_OPERATION_TIMEDOUT) {
        response.timedOut = true;
        response.error = "timed out";
    } else if (code == CURLE_ABORTED_BY_CALLBACK) {
        response.error = "cancelled";
    } else if (code == CURLE_UNSUPPORTED_PROTOCOL) {
        response.error = "a redirect leads to a scheme that is not allowed";
    } else if (code == CURLE_PARTIAL_FILE) {
        response.error = "the answer was cut off: " + (errorText[0] ? std::string(errorText) : std::string(curl_easy_strerror(code)));
    } else if (code == CURLE_TOO_MANY_REDIRECTS) {
        response.error = "more than " + std::to_string(limits.maxRedirects) + " redirects";
    } else {
        response.error = errorText[0] ? std::string(errorText) : std::string(curl_easy_strerror(code));
    }
    return response;
}

}  // namespace http_transport

}  // namespace services
