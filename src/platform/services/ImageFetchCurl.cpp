// ImageFetch's transport in the native build: libcurl's multi interface, the transfers side by
// side on the fetch's worker, each bounded by the settings' limits as libcurl's own options
// (ImageFetchTransport.h).
#include "platform/services/ImageFetch.h"
#include "platform/services/ImageFetchTransport.h"

#include <unordered_map>

#include <curl/curl.h>

namespace services {

namespace {

/// libcurl's process-wide set-up, done once before the first worker starts.
void initCurlOnce() {
    // A local static is initialised once even when several threads arrive together, so later
    // transports reuse the first set-up.
    static const bool done = [] { return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }();
    (void)done;
}

// What one transfer gathers. libcurl is given raw pointers to this object and its error buffer, so
// it is held by a unique_ptr and stays at one address while the map around it grows.
struct Transfer {
    std::string url;
    std::vector<std::uint8_t> body;
    std::size_t maxBytes = 0;
    bool tooLarge = false;
    char errorText[CURL_ERROR_SIZE] = {};
};

std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    // Tested before the copy, so `body` stays within the cap and may fill it exactly: with a cap
    // of 10 and 8 bytes held, 2 more are taken and 3 are refused.
    if (t->body.size() + n > t->maxBytes) {
        // libcurl reports the short count only as a write error; this flag lets run() name the cap
        // as the cause.
        t->tooLarge = true;
        return 0;  // ends the transfer: an endless body stops at the cap
    }
    t->body.insert(t->body.end(), reinterpret_cast<std::uint8_t*>(data), reinterpret_cast<std::uint8_t*>(data) + n);
    return n;
}

class CurlTransport final : public ImageTransport {
public:
    explicit CurlTransport(const ImageFetchSettings& settings) : settings_(settings) {
        initCurlOnce();
        multi_ = curl_multi_init();
    }
    ~CurlTransport() override {
        // Each easy handle leaves the multi handle before it is cleaned up, and the multi handle
        // goes last, the order libcurl asks for. Without a multi handle the map is empty, since
        // start() then adds nothing.
        for (auto& [easy, t] : transfers_) {
            curl_multi_remove_handle(multi_, easy);
            curl_easy_cleanup(easy);
        }
        if (multi_) curl_multi_cleanup(multi_);
    }
    CurlTransport(const CurlTransport&) = delete;
    CurlTransport& operator=(const CurlTransport&) = delete;

    void start(std::string url) override {
        // No easy handle is made without a multi handle, so both set-up failures take the one path
        // below.
        CURL* easy = multi_ ? curl_easy_init() : nullptr;
        if (!easy) {
            failed_.emplace_back(std::move(url), "the transfer cannot be set up");
            return;
        }
        auto t = std::make_unique<Transfer>();
        // The address is kept as it was asked for, so after a redirect run() still reports the one
        // the caller knows.
        t->url = std::move(url);
        t->maxBytes = settings_.maxBytes;
        curl_easy_setopt(easy, CURLOPT_URL, t->url.c_str());
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        // Redirects get the same restriction, so a server cannot send the transfer on to another
        // scheme such as file.
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, settings_.maxRedirects);
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, settings_.connectTimeoutMs);
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, settings_.totalTimeoutMs);
        // Together with the next option this ends a transfer that averages under one byte per
        // second for `stallSeconds`, well before a long total timeout would.
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, settings_.stallSeconds);
        // Refuses a body whose announced length is over the cap before it is downloaded; onBody()
        // covers a body that comes without a length.
        curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(settings_.maxBytes));
        // Turns a status of 400 or more into a failed result, so an error page is not taken for
        // image bytes.
        curl_easy_setopt(easy, CURLOPT_FAILONERROR, 1L);
        // Keeps libcurl from using signals for its timeouts, which does not suit a worker thread.
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_USERAGENT, "drivesim/0.1");
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &onBody);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, t.get());
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, t->errorText);
        curl_easy_setopt(easy, CURLOPT_PRIVATE, t.get());
        curl_multi_add_handle(multi_, easy);
        transfers_.emplace(easy, std::move(t));
    }

    // Hands over the set-up failures, moves the transfers on, collects those that ended, then
    // waits. `done` must not call start(): that could grow `failed_` or `transfers_` while they
    // are being walked here.
    void run(const Done& done, int waitMs) override {
        for (auto& [url, error] : failed_) done(std::move(url), {}, std::move(error));
        failed_.clear();
        if (!multi_) return;
        int running = 0;
        // Does what can be done without blocking. The running count is not used, because the
        // messages below tell which transfers ended.
        curl_multi_perform(multi_, &running);
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            CURL* easy = msg->easy_handle;
            // Copied out now, because the message is no longer valid once its handle is removed
            // from the multi handle.
            const CURLcode code = msg->data.result;
            auto found = transfers_.find(easy);
            curl_multi_remove_handle(multi_, easy);
            if (found != transfers_.end()) {
                Transfer& t = *found->second;
                std::string error;
                // The cap comes first: when onBody() stopped the transfer, `code` is a plain write
                // error and its text would hide the reason.
                if (t.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
                    error = imageTooLarge(t.maxBytes);
                } else if (code != CURLE_OK) {
                    // The buffer holds the more detailed text when libcurl wrote one; otherwise
                    // the general text for the code stands in.
                    error = t.errorText[0] ? std::string(t.errorText) : std::string(curl_easy_strerror(code));
                }
                done(std::move(t.url), error.empty() ? std::move(t.body) : std::vector<std::uint8_t>{}, std::move(error));
                transfers_.erase(found);
            }
            curl_easy_cleanup(easy);
        }
        // Waits even when no transfer is under way, so an idle worker does not spin. Socket
        // activity or wake() ends the wait early.
        curl_multi_poll(multi_, nullptr, 0, waitMs, nullptr);
    }

    void wake() override {
        // This libcurl call may come from another thread. One made just before the poll begins is
        // not lost: the next poll returns at once.
        if (multi_) curl_multi_wakeup(multi_);
    }

private:
    const ImageFetchSettings& settings_;  ///< the fetch's, which outlives its transport
    CURLM* multi_ = nullptr;
    // Keyed by the handle that libcurl's messages carry. The map frees the Transfer but not the
    // handle, which needs curl_easy_cleanup() by hand.
    std::unordered_map<CURL*, std::unique_ptr<Transfer>> transfers_;
    std::vector<std::pair<std::string, std::string>> failed_;  ///< not started: handed over at the next run
};

}  // namespace

std::unique_ptr<ImageTransport> makeImageTransport(const ImageFetchSettings& settings) {
    return std::make_unique<CurlTransport>(settings);
}

}  // namespace services
