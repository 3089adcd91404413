#include "platform/services/ImageFetch.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <curl/curl.h>

#include "platform/services/MainThreadQueue.h"

namespace services {

struct ImageFetch::Shared {
    ImageFetch* owner = nullptr;  ///< valid while the Shared lives (both die on the main thread)
};

namespace {

/// libcurl's process-wide set-up, done once before the first worker starts.
void initCurlOnce() {
    static const bool done = [] { return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }();
    (void)done;
}

bool startsWith(const std::string& text, std::string_view prefix) { return text.compare(0, prefix.size(), prefix) == 0; }

std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return text;
}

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
    if (t->body.size() + n > t->maxBytes) {
        t->tooLarge = true;
        return 0;  // ends the transfer: an endless body stops at the cap
    }
    t->body.insert(t->body.end(), reinterpret_cast<std::uint8_t*>(data), reinterpret_cast<std::uint8_t*>(data) + n);
    return n;
}

/// A regular file of at most maxBytes, read without blocking on a FIFO or device.
engine::Result<std::vector<std::uint8_t>> readPicture(const std::filesystem::path& path, std::size_t maxBytes) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return engine::makeError(std::string("cannot open the file (") + std::strerror(errno) + ")");
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return engine::makeError("it is not a regular file");
    }
    if (static_cast<std::uint64_t>(st.st_size) > maxBytes) {
        ::close(fd);
        return engine::makeError("the file is larger than " + std::to_string(maxBytes) + " bytes");
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    bytes.resize(got);
    return bytes;
}

}  // namespace

engine::Result<ImageFetch::Address> ImageFetch::classify(const std::string& url, const std::filesystem::path& contentRoot) {
    const std::string head = lower(url.substr(0, 8));
    if (startsWith(head, "http://") || startsWith(head, "https://")) {
        if (url.find_first_of(" \t\r\n") != std::string::npos) return engine::makeError("the address holds blanks");
        return Address{};
    }
    if (!startsWith(head, "file:")) {
        return engine::makeError("only http, https and file addresses inside the content folder are fetched");
    }
    if (contentRoot.empty()) return engine::makeError("file addresses are not allowed here");
    std::string rest = url.substr(5);
    std::filesystem::path path;
    if (startsWith(rest, "//")) {
        rest = rest.substr(2);
        if (!startsWith(rest, "/")) return engine::makeError("a file address names a file of this machine: file:///path");
        path = rest;
    } else {
        path = contentRoot / rest;
    }
    std::error_code ec;
    const std::filesystem::path root = std::filesystem::weakly_canonical(contentRoot, ec);
    const std::filesystem::path file = std::filesystem::weakly_canonical(path, ec);
    if (ec) return engine::makeError("the file address cannot be resolved");
    const auto [r, f] = std::mismatch(root.begin(), root.end(), file.begin(), file.end());
    if (r != root.end() || f == file.end()) return engine::makeError("the file is not inside the content folder");
    return Address{true, file};
}

ImageFetch::ImageFetch(ImageFetchSettings settings, std::shared_ptr<MainThreadQueue> mainThread)
    : settings_(std::move(settings)), mainThread_(std::move(mainThread)), shared_(std::make_shared<Shared>()) {
    shared_->owner = this;
    initCurlOnce();
    multi_ = curl_multi_init();
    // The worker gets its weak pointer here, before the owner could drop the shared part.
    thread_ = std::thread([this, weak = std::weak_ptr<Shared>(shared_)] { worker(weak); });
}

ImageFetch::~ImageFetch() {
    shared_.reset();  // results still queued for the main thread find nobody
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    if (multi_) curl_multi_wakeup(static_cast<CURLM*>(multi_));
    if (thread_.joinable()) thread_.join();
    if (multi_) curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

std::size_t ImageFetch::pending() const {
    std::size_t n = 0;
    for (const auto& [url, entry] : entries_) n += entry.image ? 0 : 1;
    return n;
}

void ImageFetch::fetch(const std::string& url, Handler handler) {
    auto it = entries_.find(url);
    if (it != entries_.end()) {
        Entry& entry = it->second;
        if (entry.image) {
            kept_.splice(kept_.end(), kept_, entry.keptAt);  // used again: kept longer
            ImageFetchResult result{url, entry.image, {}};
            mainThread_->post([handler = std::move(handler), result = std::move(result)] {
                if (handler) handler(result);
            });
        } else {
            entry.waiting.push_back(std::move(handler));
        }
        return;
    }
    auto address = classify(url, settings_.contentRoot);
    if (!address) {
        mainThread_->post([handler = std::move(handler), result = ImageFetchResult{url, nullptr, address.error().message}] {
            if (handler) handler(result);
        });
        return;
    }
    Entry& entry = entries_[url];
    entry.waiting.push_back(std::move(handler));
    entry.keptAt = kept_.end();
    ++started_;
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(Job{url, std::move(*address)});
    }
    curl_multi_wakeup(static_cast<CURLM*>(multi_));
}

void ImageFetch::finish(const std::string& url, ImageFetchResult result) {
    auto it = entries_.find(url);
    if (it == entries_.end()) return;
    std::vector<Handler> waiting = std::move(it->second.waiting);
    if (result.ok()) {
        it->second.image = result.image;
        it->second.keptAt = kept_.insert(kept_.end(), url);
        keptPixelBytes_ += result.image->rgba.size();
        // The oldest go first; the newest stays even when it alone is over the byte budget (its
        // waiting handlers hold it anyway).
        while (kept_.size() > 1 && (kept_.size() > settings_.keptImages || keptPixelBytes_ > settings_.keptBytes)) {
            auto oldest = entries_.find(kept_.front());
            if (oldest != entries_.end()) {
                keptPixelBytes_ -= oldest->second.image->rgba.size();
                entries_.erase(oldest);
            }
            kept_.pop_front();
        }
    } else {
        entries_.erase(it);
    }
    for (Handler& handler : waiting) {
        if (handler) handler(result);
    }
}

void ImageFetch::worker(const std::weak_ptr<Shared>& shared) {
    CURLM* multi = static_cast<CURLM*>(multi_);
    std::unordered_map<CURL*, std::unique_ptr<Transfer>> transfers;

    auto deliver = [this, shared](std::string url, std::vector<std::uint8_t> bytes, std::string error) {
        ImageFetchResult result{url, nullptr, std::move(error)};
        if (result.error.empty()) {
            auto decoded = decodeImage(bytes, settings_.decode);
            if (decoded) {
                result.image = std::make_shared<const engine::Image>(std::move(*decoded));
            } else {
                result.error = decoded.error().message;
            }
        }
        mainThread_->post([shared, url = std::move(url), result = std::move(result)]() mutable {
            if (auto s = shared.lock()) s->owner->finish(url, std::move(result));
        });
    };

    for (;;) {
        std::deque<Job> jobs;
        {
            std::lock_guard lock(mutex_);
            if (stopping_) break;
            jobs.swap(jobs_);
        }
        for (Job& job : jobs) {
            if (job.address.file) {
                auto bytes = readPicture(job.address.path, settings_.maxBytes);
                if (bytes) {
                    deliver(std::move(job.url), std::move(*bytes), {});
                } else {
                    deliver(std::move(job.url), {}, bytes.error().message);
                }
                continue;
            }
            CURL* easy = curl_easy_init();
            if (!easy) {
                deliver(std::move(job.url), {}, "the transfer cannot be set up");
                continue;
            }
            auto t = std::make_unique<Transfer>();
            t->url = std::move(job.url);
            t->maxBytes = settings_.maxBytes;
            curl_easy_setopt(easy, CURLOPT_URL, t->url.c_str());
            curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
            curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
            curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
            curl_easy_setopt(easy, CURLOPT_MAXREDIRS, settings_.maxRedirects);
            curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, settings_.connectTimeoutMs);
            curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, settings_.totalTimeoutMs);
            curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
            curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, settings_.stallSeconds);
            curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(settings_.maxBytes));
            curl_easy_setopt(easy, CURLOPT_FAILONERROR, 1L);
            curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
            curl_easy_setopt(easy, CURLOPT_USERAGENT, "drivesim/0.1");
            curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &onBody);
            curl_easy_setopt(easy, CURLOPT_WRITEDATA, t.get());
            curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, t->errorText);
            curl_easy_setopt(easy, CURLOPT_PRIVATE, t.get());
            curl_multi_add_handle(multi, easy);
            transfers.emplace(easy, std::move(t));
        }
        int running = 0;
        curl_multi_perform(multi, &running);
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            CURL* easy = msg->easy_handle;
            const CURLcode code = msg->data.result;
            auto found = transfers.find(easy);
            curl_multi_remove_handle(multi, easy);
            if (found != transfers.end()) {
                Transfer& t = *found->second;
                std::string error;
                if (t.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
                    error = "the image is larger than " + std::to_string(t.maxBytes) + " bytes";
                } else if (code != CURLE_OK) {
                    error = t.errorText[0] ? std::string(t.errorText) : std::string(curl_easy_strerror(code));
                }
                deliver(std::move(t.url), error.empty() ? std::move(t.body) : std::vector<std::uint8_t>{}, std::move(error));
                transfers.erase(found);
            }
            curl_easy_cleanup(easy);
        }
        curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    for (auto& [easy, t] : transfers) {
        curl_multi_remove_handle(multi, easy);
        curl_easy_cleanup(easy);
    }
}

}  // namespace services
