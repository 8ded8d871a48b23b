#pragma once
// What the web server was asked and how it answered, for tests and for the
// developer's console. Session credentials are masked and form values are
// never kept (they may be credentials); only the field names are.

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace backend {

enum class RequestOutcome : uint8_t {
    Answered,         // a handler answered
    UnknownRoute,     // no handler for page/act
    SessionRejected,  // the route needs a session and the pair was not open
    HandlerFailed,    // the handler threw
    Intercepted,      // a test control answered in the route's place
};

struct RequestLogEntry {
    std::string method;
    std::string target;  // path and query, credentials masked
    std::string page;
    std::string act;
    std::vector<std::string> formFields;
    int peerPort = 0;  // the client's port: one per connection
    RequestOutcome outcome = RequestOutcome::Answered;
    bool result = false;  // the answer's "result"
    int32_t code = 0;     // the answer's "code" (or "error")
};

// Keeps the most recent entries only, so a long-running server stays small.
class RequestLog {
public:
    explicit RequestLog(size_t capacity = 10000) : capacity_(capacity) {}

    void Add(RequestLogEntry entry);
    std::vector<RequestLogEntry> Entries() const;
    size_t Count() const;
    void Clear();

private:
    const size_t capacity_;
    mutable std::mutex mutex_;
    std::deque<RequestLogEntry> entries_;
};

}  // namespace backend
