/*
 * One thread accepts connections and gives each its own thread, which reads a request head, looks
 * up the path's answer, replies and closes the socket. The answers and hit counts are shared
 * between the test and these threads under one mutex, so a test can change an answer while the
 * server runs. Waiting loops check a stop flag between short waits, which lets the destructor join
 * them.
 */
#pragma once
// A small HTTP/1.0 server on 127.0.0.1 for tests: started by the test, stopped (and joined) when
// it goes out of scope. Each path answers as the test says: a status and a body, a redirect, a
// stall after the headers, or a body that never ends. Counts the requests of each path.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class LoopbackHttpServer {
public:
    struct Answer {
        enum class Kind { Body, Stall, Endless } kind = Kind::Body;
        int status = 200;
        std::string body;
        std::string location;  ///< sent as Location when not empty
    };

    LoopbackHttpServer() {
        listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int yes = 1;
        ::setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the kernel pick a free port; getsockname below reads it back for url().
        addr.sin_port = 0;
        ::bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(listen_, 16);
        socklen_t len = sizeof addr;
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] { acceptLoop(); });
    }
    ~LoopbackHttpServer() {
        stop_ = true;
        // The accept thread must end first: until then it may still add to connections_, which the
        // next loop walks.
        if (thread_.joinable()) thread_.join();
        for (auto& t : connections_) t.join();
        ::close(listen_);
    }

    void set(const std::string& path, Answer answer) {
        std::lock_guard lock(mutex_);
        answers_[path] = std::move(answer);
    }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    // Asking about a path never requested inserts a zero count and returns it, hence not const.
    int hits(const std::string& path) {
        std::lock_guard lock(mutex_);
        return hits_[path];
    }

private:
    void acceptLoop() {
        while (!stop_) {
            pollfd p{listen_, POLLIN, 0};
            // The 50 ms timeout brings the loop back to stop_ when no client connects.
            if (::poll(&p, 1, 50) <= 0) continue;
            const int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            connections_.emplace_back([this, fd] { serve(fd); });
        }
    }
    bool sendAll(int fd, const std::string& data) {
        std::size_t sent = 0;
        while (sent < data.size()) {
            // send may take only part of the data, hence the loop; MSG_NOSIGNAL turns a client's
            // hang-up into an error return instead of a SIGPIPE that would end the test process.
            const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return false;
            sent += static_cast<std::size_t>(n);
        }
        return true;
    }
    void serve(int fd) {
        std::string request;
        char buffer[2048];
        // The size is checked before each read, so a request without a blank line can reach 16383
        // + 2048 = 18431 bytes.
        while (request.find("\r\n\r\n") == std::string::npos && request.size() < 16384 && !stop_) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            request.append(buffer, static_cast<std::size_t>(n));
        }
        const auto first = request.find(' ');
        const auto second = request.find(' ', first + 1);
        // For "GET /a?x=1 HTTP/1.0" the spaces are at 3 and 10, giving the 6 characters "/a?x=1":
        // the query is part of the key.
        const std::string path = first == std::string::npos ? "" : request.substr(first + 1, second - first - 1);
        Answer answer{Answer::Kind::Body, 404, "not found", ""};
        {
            // The answer is copied out so the lock is not held while sending or stalling. Counting
            // comes before the reply, so a client that has its response already finds it in
            // hits().
            std::lock_guard lock(mutex_);
            ++hits_[path];
            if (auto it = answers_.find(path); it != answers_.end()) answer = it->second;
        }
        std::string head = "HTTP/1.0 " + std::to_string(answer.status) + " X\r\n";
        if (!answer.location.empty()) head += "Location: " + answer.location + "\r\n";
        // Stall and Endless send no length, so the client cannot tell from the headers where the
        // body ends.
        if (answer.kind == Answer::Kind::Body) head += "Content-Length: " + std::to_string(answer.body.size()) + "\r\n";
        head += "Content-Type: application/octet-stream\r\n\r\n";
        if (sendAll(fd, head)) {
            if (answer.kind == Answer::Kind::Body) {
                sendAll(fd, answer.body);
            } else if (answer.kind == Answer::Kind::Stall) {
                while (!stop_) std::this_thread::sleep_for(std::chrono::milliseconds(20));
            } else {
                const std::string chunk(64 * 1024, 'x');
                while (!stop_ && sendAll(fd, chunk)) {
                }
            }
        }
        ::close(fd);
    }

    int listen_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::vector<std::thread> connections_;  ///< only the accept thread adds; joined after it ends
    std::mutex mutex_;
    std::map<std::string, Answer> answers_;
    std::map<std::string, int> hits_;
};
