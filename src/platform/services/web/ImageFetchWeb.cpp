// The picture fetch in the browser build: the same cache and hand-over as the libcurl build
// (ImageFetch.cpp), with the transfers made one at a time through HttpClient, which there is
// the browser's fetch.
#include "platform/services/ImageFetch.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>

#include "platform/services/HttpClient.h"
#include "platform/services/MainThreadQueue.h"

namespace services {

struct ImageFetch::Shared {
    ImageFetch* owner = nullptr;  ///< valid while the Shared lives (both die on the main thread)
};

namespace {

bool startsWith(const std::string& text, std::string_view prefix) { return text.compare(0, prefix.size(), prefix) == 0; }

std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return text;
}

/// What wakes the worker: `multi_` points at it in this build (the libcurl build's multi handle).
std::condition_variable& wakeUp(void* multi) { return *static_cast<std::condition_variable*>(multi); }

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
    multi_ = new std::condition_variable();
    // The worker gets its weak pointer here, before the owner could drop the shared part.
    thread_ = std::thread([this, weak = std::weak_ptr<Shared>(shared_)] { worker(weak); });
}

ImageFetch::~ImageFetch() {
    shared_.reset();  // results still queued for the main thread find nobody
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wakeUp(multi_).notify_all();
    if (thread_.joinable()) thread_.join();
    delete static_cast<std::condition_variable*>(multi_);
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
    wakeUp(multi_).notify_all();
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
    HttpLimits limits;
    limits.connectTimeoutMs = settings_.connectTimeoutMs;
    limits.totalTimeoutMs = settings_.totalTimeoutMs;
    limits.maxBodyBytes = settings_.maxBytes;
    limits.maxRedirects = settings_.maxRedirects;
    limits.allowedSchemes = {"http", "https"};
    const HttpClient http(limits);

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

    // One transfer at a time: each is a synchronous fetch on this worker.
    for (;;) {
        std::deque<Job> jobs;
        {
            std::unique_lock lock(mutex_);
            wakeUp(multi_).wait(lock, [this] { return stopping_ || !jobs_.empty(); });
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
            HttpRequest request;
            request.url = job.url;
            HttpResponse response = http.perform(request);
            std::string error;
            if (response.overCap) {
                error = "the image is larger than " + std::to_string(settings_.maxBytes) + " bytes";
            } else if (!response.completed) {
                error = response.error;
            } else if (response.status >= 400) {
                error = "the server answered HTTP " + std::to_string(response.status);
            }
            std::vector<std::uint8_t> body;
            if (error.empty()) body.assign(response.body.begin(), response.body.end());
            deliver(std::move(job.url), std::move(body), std::move(error));
        }
    }
}

}  // namespace services
