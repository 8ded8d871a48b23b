#pragma once
// What a web API handler sees and returns. Every call is a GET or POST of
// "/ajax.php?..." whose query names the handler with "page" and "act";
// answers are JSON objects in the {result, page, code} envelope or the short
// {"error": code} form.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace backend {

using Json = nlohmann::ordered_json;
using Params = std::map<std::string, std::string, std::less<>>;

// Error codes the web API answers with.
namespace web_code {
inline constexpr int32_t kNone = 0;
inline constexpr int32_t kServerMaintenance = 50;
inline constexpr int32_t kTryAgain = 55;
inline constexpr int32_t kSystemError = 100;
}  // namespace web_code

struct WebRequest {
    std::string method;  // "GET" or "POST"
    std::string page;
    std::string act;
    Params query;  // decoded, session fragment included
    Params form;   // decoded POST fields; empty for a GET
    // The signed-in user, for a route that needs the session; 0 otherwise.
    uint32_t userId = 0;

    // The value of a query or form parameter, empty when absent.
    std::string_view Query(std::string_view name) const;
    std::string_view Form(std::string_view name) const;
};

using RouteHandler = std::function<Json(const WebRequest&)>;

struct RouteOptions {
    // The call carries "kxid=<user>&kxkey=<key>&" and is refused unless the
    // pair is an open session.
    bool needsSession = true;
    // The handler runs inside the server's action scope (WebServer::
    // SetActionScope): the state it checks and the changes it makes form one
    // transaction. Off only for routes that touch no account state.
    bool oneAction = true;
};

// Runs a route's handler (the argument) and returns its answer; what the
// owner of the state wraps around every action.
using ActionScope = std::function<Json(const std::function<Json()>& handler)>;

// An answer outside the JSON forms, given by a test control in place of the
// route's: the faults a real server or network shows (a body sent as it is,
// an empty one included, a slow answer, a dropped connection).
struct RawAnswer {
    int32_t delayMs = 0;  // wait this long first (a stop ends the wait)
    bool drop = false;    // then close the connection without answering
    // Sent as it is; none: the route answers after the delay.
    std::optional<std::string> body;
    int status = 200;
};

// One file of a multipart form post to a file route.
struct UploadedFile {
    std::string field;
    std::string fileName;
    std::string contentType;
    std::string content;
};

// A route of its own path ("/upload.php") that takes multipart form posts;
// it gets every file of the form.
using FileRouteHandler = std::function<Json(const std::vector<UploadedFile>& files)>;

// Consulted before every call's route; nothing lets the route answer.
using Interceptor = std::function<std::optional<RawAnswer>(const WebRequest&)>;

// A file served under "/<folder>/<name>": its bytes, or none for 404. The
// interceptor sees such a call as page <folder> and act <name>.
using FileHandler = std::function<std::optional<std::string>(std::string_view name)>;

// {"result": result, "page": page, "code": code}, members in that order;
// handlers add their own members after these.
Json Envelope(bool result, std::string_view page, int32_t code = web_code::kNone);

}  // namespace backend
