#pragma once
// A loopback TCP listener that misbehaves on purpose: it answers nothing, or
// never accepts at all, or sends one fixed reply, or sends a reply and then
// one byte every 100 ms for ever. For tests of time-outs and of plain-HTTP
// transfers.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace test {

class RawServer {
public:
    enum class Mode {
        Silent,    // accepts and never writes
        NoAccept,  // accept queue full: new connections never complete
        Reply,     // reads a request head, writes `reply`, keeps the socket
        Trickle,   // as Reply, then a byte of body every 100 ms
    };

    explicit RawServer(Mode mode, std::string reply = {}) : mode_(mode), reply_(std::move(reply)) {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t len = sizeof addr;
        getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        if (mode_ == Mode::NoAccept) {
            // Backlog 0 holds one connection; fill it so that the next SYN is dropped.
            listen(listener_, 0);
            filler_ = socket(AF_INET, SOCK_STREAM, 0);
            connect(filler_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
            pollfd p{listener_, POLLIN, 0};
            poll(&p, 1, 2000);  // the filler is queued once the listener reads ready
            return;
        }
        listen(listener_, 64);
        thread_ = std::thread([this] { Run(); });
    }

    ~RawServer() {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        for (const Client& c : clients_)
            close(c.fd);
        if (filler_ >= 0)
            close(filler_);
        close(listener_);
    }

    RawServer(const RawServer&) = delete;
    RawServer& operator=(const RawServer&) = delete;

    int port() const { return port_; }
    std::string Url(const std::string& scheme, const std::string& pathAndQuery = "/") const {
        return scheme + "://127.0.0.1:" + std::to_string(port_) + pathAndQuery;
    }
    int accepted() const { return accepted_; }

private:
    struct Client {
        int fd;
        std::string head;
        std::chrono::steady_clock::time_point lastWrite{};
    };

    void Run() {
        std::vector<pollfd> fds;
        while (!stop_) {
            if (mode_ == Mode::Trickle) {
                const auto now = std::chrono::steady_clock::now();
                for (Client& c : clients_) {
                    if (c.fd < 0 || c.head.find("\r\n\r\n") == std::string::npos ||
                        now - c.lastWrite < std::chrono::milliseconds(100))
                        continue;
                    (void)!send(c.fd, "x", 1, MSG_NOSIGNAL);  // the client may be gone
                    c.lastWrite = now;
                }
            }
            fds.assign(1, pollfd{listener_, POLLIN, 0});
            for (const Client& c : clients_)
                fds.push_back({c.fd, POLLIN, 0});
            if (poll(fds.data(), fds.size(), 20) <= 0)
                continue;
            for (size_t i = 1; i < fds.size(); ++i) {
                if (!(fds[i].revents & (POLLIN | POLLHUP)))
                    continue;
                Client& c = clients_[i - 1];
                char buf[4096];
                const ssize_t n = read(c.fd, buf, sizeof buf);
                if (n <= 0) {  // the client went away
                    close(c.fd);
                    c.fd = -1;
                    continue;
                }
                if (mode_ != Mode::Reply && mode_ != Mode::Trickle)
                    continue;
                const bool had = c.head.find("\r\n\r\n") != std::string::npos;
                c.head.append(buf, static_cast<size_t>(n));
                if (!had && c.head.find("\r\n\r\n") != std::string::npos) {
                    (void)!write(c.fd, reply_.data(), reply_.size());
                    c.lastWrite = std::chrono::steady_clock::now();
                }
            }
            std::erase_if(clients_, [](const Client& c) { return c.fd < 0; });
            if (fds[0].revents & POLLIN) {
                const int fd = accept(listener_, nullptr, nullptr);
                if (fd >= 0) {
                    clients_.push_back({fd, {}});
                    ++accepted_;
                }
            }
        }
    }

    Mode mode_;
    std::string reply_;
    int listener_ = -1;
    int filler_ = -1;
    int port_ = 0;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<int> accepted_{0};
    std::vector<Client> clients_;
};

}  // namespace test
