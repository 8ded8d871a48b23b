#pragma once
// One web transfer: a GET, or a POST of a form, of a URL sent exactly as
// given, with no headers of ours. Every transfer runs in one shared libcurl
// multi handle that the PollIO frame phase drives; results are seen on the
// main thread, never inside the call that sends the transfer.
//
//   auto t = engine::http::Transfer::Get(url);
//   t->completed += [](engine::AsyncOperation& op) { ... };
//   t->Send();
//
// A transfer fails (error() not empty) on a connection failure, a time-out,
// a rejected server key or a non-2xx status; the body is kept either way.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/core/async_operation.h"
#include "engine/http/form.h"

namespace engine::http {

namespace detail {
class Driver;
}

// The one file of a multipart form post.
struct FilePart {
    std::string field;  // the form field's name
    std::string fileName;
    std::string contentType;
    std::string bytes;
};

class Transfer : public AsyncOperation, public std::enable_shared_from_this<Transfer> {
public:
    enum class Method : uint8_t { Get, Post };
    enum class State : uint8_t { Created, Running, Done, Released };

    static std::shared_ptr<Transfer> Get(std::string url);
    static std::shared_ptr<Transfer> Post(std::string url, Form form);
    // A multipart/form-data POST of one file; sent once, like every transfer.
    static std::shared_ptr<Transfer> PostFile(std::string url, FilePart file);

    ~Transfer() override;
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    // Starts the transfer; only the first call of a created transfer counts.
    // The transfer keeps itself alive while it runs.
    void Send();
    // Aborts a running transfer (it then completes with an error, raising
    // `completed` inside this call) and frees the body.
    void Release();

    // [SECTION] request
    const std::string& url() const { return url_; }
    // A body larger than this fails the transfer; 0 (the default) keeps the
    // process-wide limit, which a smaller value can only tighten. Read when
    // the transfer is sent.
    void SetMaxBodyBytes(size_t bytes) { maxBodyBytes_ = bytes; }
    Method method() const { return method_; }
    const Form& form() const { return form_; }
    const std::optional<FilePart>& file() const { return file_; }
    State state() const { return state_; }

    // [SECTION] result
    // The HTTP status of the answer; 0 when none arrived.
    long responseCode() const { return responseCode_; }
    size_t downloadedBytes() const { return body_.size(); }
    const std::string& text() const { return body_; }
    std::span<const uint8_t> data() const {
        return {reinterpret_cast<const uint8_t*>(body_.data()), body_.size()};
    }

private:
    friend class detail::Driver;
    struct Key {};

public:
    Transfer(Key, Method method, std::string url, Form form);

private:
    Method method_;
    std::string url_;
    Form form_;
    std::optional<FilePart> file_;
    State state_ = State::Created;
    long responseCode_ = 0;
    size_t maxBodyBytes_ = 0;
    std::string body_;
};

using TransferPtr = std::shared_ptr<Transfer>;

// True for a URL of the https scheme (in any letter case).
bool IsHttpsUrl(std::string_view url);

// Runs the transfers one step: what the PollIO hook does each frame.
void Poll();
// Blocks up to `timeoutMs` until a running transfer's socket has activity;
// returns at once when nothing runs. For tests, benchmarks and idle loops.
void WaitForActivity(int timeoutMs);
// Transfers sent and not yet finished.
size_t RunningCount();

}  // namespace engine::http
