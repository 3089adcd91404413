/*
 * Runs one background thread that accepts a connection, parses the request, stores it and sends
 * what the handler returns. The constructor has the socket listening before that thread starts, so
 * a test may connect as soon as it has url() or port(). The stored requests are shared under a
 * mutex, and an atomic flag asks the thread to stop. Waits for input, silence and pacing are cut
 * into short steps that recheck the flag, which lets the destructor join. The handler runs on the
 * background thread, so state it shares with the test needs its own synchronisation.
 */
#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for transport tests: each connection's request is read
// whole (headers and a Content-Length body), recorded, and answered by the test's handler, one
// connection at a time. A handler may keep the connection silent (a peer that accepts and never
// answers) until the server stops. With a pace, the answer goes out one byte per pace (a peer on
// a dying link). Stopped and joined by its destructor.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct LoopbackRequest {
    std::string method, target;
    std::map<std::string, std::string> headers;  ///< names lower-cased
    std::string body;
};

class LoopbackHttpServer {
public:
    /// The raw response to send, or empty to stay silent until the server stops.
    using Handler = std::function<std::string(const LoopbackRequest&)>;

    explicit LoopbackHttpServer(Handler handler, std::chrono::milliseconds pace = {})
        : handler_(std::move(handler)), pace_(pace) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        int yes = 1;
        ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the system choose a free port, so parallel test runs do not collide;
        // getsockname then reports which one it was.
        address.sin_port = 0;
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener_, 8);
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        // Started last, because run() uses the listening socket at once.
        thread_ = std::thread([this] { run(); });
    }
    ~LoopbackHttpServer() {
        // The order matters: the flag ends the loops, join waits for the thread, and only then is
        // the socket it polls closed.
        stop_ = true;
        thread_.join();
        ::close(listener_);
    }

    std::string url(const std::string& path = "/") const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    int port() const { return port_; }
    // Returns a copy made under the lock, as the server thread may be adding a request at the same
    // time.
    std::vector<LoopbackRequest> requests() {
        std::lock_guard guard(mutex_);
        return requests_;
    }

    // Each extra header must bring its own "\r\n", such as "X-A: 1\r\n", because the blank line
    // that ends the headers follows directly.
    static std::string response(int status, const std::string& body, const std::string& extraHeaders = {}) {
        return "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Length: " + std::to_string(body.size()) +
               "\r\nConnection: close\r\n" + extraHeaders + "\r\n" + body;
    }

private:
    // Polls for 20 ms at a time and returns false only once the server is stopping. A closed
    // connection also counts as readable; the recv that follows then reports it.
    bool waitReadable(int fd) {
        while (!stop_) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 20) > 0) return true;
        }
        return false;
    }
    void run() {
        while (waitReadable(listener_)) {
            const int client = ::accept(listener_, nullptr, nullptr);
            if (client < 0) continue;
            serve(client);
            ::close(client);
        }
    }
    void serve(int client) {
        std::string data;
        char buffer[4096];
        std::size_t headerEnd = std::string::npos;
        while (headerEnd == std::string::npos && waitReadable(client)) {
            const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
            // A peer that leaves before its headers are complete is neither recorded nor passed to
            // the handler.
            if (n <= 0) return;
            data.append(buffer, static_cast<std::size_t>(n));
            // Searches everything received so far, since the end marker may be split between two
            // reads.
            headerEnd = data.find("\r\n\r\n");
        }
        if (headerEnd == std::string::npos) return;
        LoopbackRequest request;
        std::size_t lineEnd = data.find("\r\n");
        const std::string first = data.substr(0, lineEnd);
        // For "GET /a HTTP/1.1" the spaces are at 3 and 6, so the target is the 2 characters from
        // position 4, "/a".
        const std::size_t s1 = first.find(' '), s2 = first.rfind(' ');
        request.method = first.substr(0, s1);
        request.target = first.substr(s1 + 1, s2 - s1 - 1);
        std::size_t at = lineEnd + 2;
        while (at < headerEnd) {
            const std::size_t end = data.find("\r\n", at);
            const std::string line = data.substr(at, end - at);
            const std::size_t colon = line.find(':');
            std::string name = line.substr(0, colon);
            for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            std::string value = line.substr(colon + 1);
            while (!value.empty() && value.front() == ' ') value.erase(0, 1);
            // A repeated header keeps its last value.
            request.headers[name] = value;
            at = end + 2;
        }
        const std::size_t length = request.headers.count("content-length") ? std::stoul(request.headers["content-length"]) : 0;
        // The reads above may have gone past the headers, so the body starts with whatever is
        // already here.
        request.body = data.substr(headerEnd + 4);
        while (request.body.size() < length && waitReadable(client)) {
            const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            request.body.append(buffer, static_cast<std::size_t>(n));
        }
        {
            std::lock_guard guard(mutex_);
            // Recorded before the handler runs, so a client that has its answer will find its
            // request in the list.
            requests_.push_back(request);
        }
        const std::string answer = handler_(request);
        if (answer.empty()) {
            while (!stop_) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            return;
        }
        std::size_t sent = 0;
        while (sent < answer.size() && !stop_) {
            if (pace_.count() > 0) {
                // Sleeps in 10 ms steps to notice a stop early, which rounds the pace up: 25 ms
                // becomes three steps, 30 ms.
                for (auto slept = std::chrono::milliseconds(0); slept < pace_ && !stop_; slept += std::chrono::milliseconds(10)) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
            }
            const std::size_t chunk = pace_.count() > 0 ? 1 : answer.size() - sent;
            // MSG_NOSIGNAL turns a closed peer into an error result; otherwise SIGPIPE could end
            // the test process. A send may take only part of the chunk, hence the count in sent.
            const ssize_t n = ::send(client, answer.data() + sent, chunk, MSG_NOSIGNAL);
            if (n <= 0) break;
            sent += static_cast<std::size_t>(n);
        }
    }

    Handler handler_;
    std::chrono::milliseconds pace_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<LoopbackRequest> requests_;
    std::thread thread_;
};
