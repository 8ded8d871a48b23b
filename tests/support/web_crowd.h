#pragma once
// WebCrowd: many clients of a web server at once, each on its own thread
// with one kept-alive HTTPS connection, sending the same GET again and again
// from a common start. Records how long each waited for its first answer.
//
//   test::WebCrowd crowd(server.Port(), 256, "/ajax.php?page=account&act=region");
//   crowd.WaitForAll(std::chrono::seconds(60));
//   crowd.FirstAnswerSeconds();  // one per answered client
//
// Header-only: a user links cpp-httplib with its TLS support.

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace test {

class WebCrowd {
public:
    WebCrowd(uint16_t port, int clients, std::string target)
        : target_(std::move(target)), firstAnswer_(static_cast<size_t>(clients), -1.0) {
        for (int i = 0; i < clients; ++i)
            threads_.emplace_back([this, port, i] { Run(port, static_cast<size_t>(i)); });
        {
            std::lock_guard lock(mutex_);
            start_ = std::chrono::steady_clock::now();
            started_ = true;
        }
        wake_.notify_all();
    }
    ~WebCrowd() { Stop(); }
    WebCrowd(const WebCrowd&) = delete;
    WebCrowd& operator=(const WebCrowd&) = delete;

    // True once every client has had an answer; false when `limit` passed first.
    bool WaitForAll(std::chrono::milliseconds limit) {
        std::unique_lock lock(mutex_);
        return wake_.wait_for(lock, limit, [this] { return answered_ == firstAnswer_.size(); });
    }
    void Stop() {
        stop_ = true;
        wake_.notify_all();
        for (auto& t : threads_)
            if (t.joinable())
                t.join();
    }
    size_t Answered() const {
        std::lock_guard lock(mutex_);
        return answered_;
    }
    size_t Requests() const { return requests_; }
    // Seconds from the start to each answered client's first answer, sorted.
    std::vector<double> FirstAnswerSeconds() const {
        std::lock_guard lock(mutex_);
        std::vector<double> out;
        for (double s : firstAnswer_)
            if (s >= 0)
                out.push_back(s);
        std::sort(out.begin(), out.end());
        return out;
    }

private:
    void Run(uint16_t port, size_t index) {
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return started_ || stop_.load(); });
        }
        httplib::SSLClient client("127.0.0.1", port);
        client.enable_server_certificate_verification(false);
        client.set_keep_alive(true);
        client.set_connection_timeout(60);
        client.set_read_timeout(60);
        bool first = true;
        while (!stop_) {
            auto answer = client.Get(target_.c_str());
            if (!answer || answer->status != 200)
                continue;
            ++requests_;
            if (!first)
                continue;
            first = false;
            std::lock_guard lock(mutex_);
            firstAnswer_[index] =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
            if (++answered_ == firstAnswer_.size())
                wake_.notify_all();
        }
    }

    const std::string target_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::chrono::steady_clock::time_point start_;
    bool started_ = false;
    std::atomic<bool> stop_{false};
    std::atomic<size_t> requests_{0};
    size_t answered_ = 0;
    std::vector<double> firstAnswer_;
    std::vector<std::thread> threads_;
};

}  // namespace test
