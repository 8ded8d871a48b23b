#pragma once
// Test controls of the web API: planned faults that answer calls in their
// routes' place, so tests can make the server answer with an error code, the
// short {"error": N} form, an empty or any other body, a delay, or a dropped
// connection. Faults are matched by page and act and taken in the order they
// were added. Safe from any thread.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>

#include "backend/web/web_route.h"

namespace backend {

struct WebFault {
    enum class Kind : uint8_t {
        ErrorCode,   // {"result": false, "page": page, "code": code}
        ShortError,  // {"error": code}, padded with blanks to `size` bytes when larger
        Body,        // `body` exactly as given (an empty one included)
        Delay,       // wait `delayMs`, then the route answers
        Drop,        // wait `delayMs`, then close the connection without an answer
        Status,      // the HTTP status `code` with `body`
    };
    Kind kind = Kind::Body;
    int32_t code = 0;
    size_t size = 0;
    int32_t delayMs = 0;
    std::string body;

    static WebFault ErrorCode(int32_t code) { return {.kind = Kind::ErrorCode, .code = code}; }
    static WebFault ShortError(int32_t code, size_t size = 0) {
        return {.kind = Kind::ShortError, .code = code, .size = size};
    }
    static WebFault EmptyBody() { return {.kind = Kind::Body}; }
    static WebFault Body(std::string body) { return {.kind = Kind::Body, .body = std::move(body)}; }
    static WebFault Delay(int32_t ms) { return {.kind = Kind::Delay, .delayMs = ms}; }
    static WebFault Drop(int32_t afterMs = 0) { return {.kind = Kind::Drop, .delayMs = afterMs}; }
    static WebFault Status(int32_t httpStatus, std::string body = "error") {
        return {.kind = Kind::Status, .code = httpStatus, .body = std::move(body)};
    }
};

class WebFaults {
public:
    static constexpr int kAlways = -1;

    // The fault answers the next `times` calls of page and act (kAlways: every
    // call until cleared); an empty page or act matches any.
    void Add(std::string page, std::string act, WebFault fault, int times = 1);
    void Clear();
    // Planned answers not yet given (an endless fault counts once).
    size_t Pending() const;

    // The interceptor of the web server: the answer of the first matching
    // fault, used up by one call.
    std::optional<RawAnswer> Take(const WebRequest& request);

    // The exact body of a fault (tests compare sizes with it).
    static std::string BodyOf(const WebFault& fault, std::string_view page);

private:
    struct Planned {
        std::string page;
        std::string act;
        WebFault fault;
        int left;
    };
    mutable std::mutex mutex_;
    std::deque<Planned> planned_;
};

}  // namespace backend
