#pragma once
// The web request runner: every call of the client to the web API goes
// through Ajax::Request. A request's transfer runs as a task on the runner's
// persistent object; the reply is sorted into completion, a retryable
// failure (a transfer error, an empty body or a short try-again answer) or
// server maintenance (a popup whose OK closes the app). Failed transfers are
// retried ERROR_WAIT_SEC apart, at most ERROR_ATTEMPT times after the first;
// then OnFail gets "Max attemt". Main thread only.
//
// Answers are parsed as JSON by their callers; DecodeUtf is never run over a
// whole answer before parsing, since an escaped quote in a player-written
// name would then change the answer's structure. The JSON reader decodes
// escapes itself.

#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "engine/core/component.h"
#include "game/net/ajax_request.h"

class Ajax final : public engine::Component {
public:
    static constexpr int32_t ERROR_ATTEMPT = 5;
    static constexpr float ERROR_WAIT_SEC = 2.0f;

    // The runner, created on first use on a persistent object "Ajax".
    static Ajax* Instance();

    // Starts the request; the outcome arrives through its handlers on a
    // later frame. The runner's retry handler runs after the caller's own
    // error handlers.
    static void Request(const std::shared_ptr<AjaxRequest>& request);
    // A text request with the runner's retries and the caller's handlers.
    static std::shared_ptr<AjaxRequest> Request(std::string url,
                                                AjaxRequest::AjaxHandler::Handler onComplete);
    static std::shared_ptr<AjaxRequest> Request(std::string url,
                                                AjaxRequest::AjaxHandler::Handler onComplete,
                                                AjaxRequest::AjaxHandler::Handler onError);
    static std::shared_ptr<AjaxRequest> Request(std::string url,
                                                AjaxRequest::AjaxHandler::Handler onComplete,
                                                AjaxRequest::DataType type);

    // Replaces every "\uXXXX" escape (four hex digits, either case) by its
    // character; other backslashes stay. A surrogate pair becomes one
    // character, a lone surrogate U+FFFD.
    static std::string DecodeUtf(std::string_view text);

    // The maintenance popup: the error popup of SERVER_MAINTENANCE, whose OK
    // closes the application.
    static void ShowMaintenancePopup();

    void Start() override;

private:
    // The retry handler attached to every request.
    void OnRequestError(const AjaxResult& reason, AjaxRequest& request);
    static engine::Task RetryLater(std::shared_ptr<AjaxRequest> request);

    std::mutex _lock;  // guards attaching the handlers and starting the task
};
