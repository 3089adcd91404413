// The picture fetch's part both builds share: the addresses allowed, file addresses read from the
// content folder, each address asked for once (requests join the transfer on its way), the
// pictures kept for later requests, the decoding on the worker and the hand-over to the main
// thread. The transfers of http and https addresses are the build's transport's
// (ImageFetchTransport.h).
#include "platform/services/ImageFetch.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/services/ImageFetchTransport.h"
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
    : settings_(std::move(settings)), mainThread_(std::move(mainThread)), shared_(std::make_shared<Shared>()),
      transport_(makeImageTransport(settings_)) {
    shared_->owner = this;
    // The worker gets its weak pointer here, before the owner could drop the shared part.
    thread_ = std::thread([this, weak = std::weak_ptr<Shared>(shared_)] { worker(weak); });
}

ImageFetch::~ImageFetch() {
    shared_.reset();  // results still queued for the main thread find nobody
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    transport_->wake();
    if (thread_.joinable()) thread_.join();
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
    transport_->wake();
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
    const ImageTransport::Done deliver = [this, shared](std::string url, std::vector<std::uint8_t> bytes, std::string error) {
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
            if (!job.address.file) {
                transport_->start(std::move(job.url));
                continue;
            }
            auto bytes = readPicture(job.address.path, settings_.maxBytes);
            if (bytes) {
                deliver(std::move(job.url), std::move(*bytes), {});
            } else {
                deliver(std::move(job.url), {}, bytes.error().message);
            }
        }
        transport_->run(deliver, 1000);
    }
}

}  // namespace services
