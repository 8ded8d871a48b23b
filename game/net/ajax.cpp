/*
 * Runs web requests as tasks on one persistent component and starts failed ones again. Request
 * puts the retry handler behind the caller's error handlers and starts ILoad; a failure comes back
 * through OnError to OnRequestError, which either schedules RetryLater or ends the request with
 * ProcessFail. The attempt count lives in the request itself, so the runner keeps no count of its
 * own. DecodeUtf stands apart from this path and works only on the text it is given.
 */
#include "game/net/ajax.h"

#include "engine/core/game_object.h"
#include "engine/core/hex.h"
#include "engine/core/log.h"
#include "engine/core/singleton.h"
#include "engine/core/utf8.h"
#include "engine/http/url_mask.h"
#include "game/foundation/utils.h"
#include "game/net/data_cache_manager.h"
#include "game/ui/popup_manager.h"

namespace {

// The code of a "\uXXXX" escape at `at`, or nothing.
std::optional<uint32_t> EscapeAt(std::string_view text, size_t at) {
    // The length test comes first because `at` may lie at or past the end: DecodeUtf looks for a
    // low surrogate right behind an escape that may close the text.
    if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u')
        return std::nullopt;
    uint32_t code = 0;
    for (size_t i = at + 2; i < at + 6; ++i) {
        const int digit = engine::HexDigitValue(text[i]);
        if (digit < 0)
            return std::nullopt;
        code = code << 4 | static_cast<uint32_t>(digit);
    }
    return code;
}

// `what` must not be empty. The search goes on behind the inserted text, so a replacement is not
// searched again.
void ReplaceAll(std::string& text, std::string_view what, std::string_view with, size_t from) {
    for (size_t at = text.find(what, from); at != std::string::npos;
         at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

}  // namespace

Ajax* Ajax::Instance() {
    return engine::LazyPersistentComponent<Ajax>("Ajax");
}

void Ajax::Start() {
    DataCacheManager::Instance()->Init();
}

void Ajax::Request(const std::shared_ptr<AjaxRequest>& request) {
    Ajax* runner = Instance();
    if (!request->UseCache() && request->HasRun())
        request->ReleaseTransfer();
    std::lock_guard lock(runner->_lock);
    // Attached once, after the caller's own error handlers.
    request->OnError -= engine::Bind(runner, &Ajax::OnRequestError);
    // Without the removal above, a request started twice would carry two retry handlers, and each
    // would schedule its own rerun.
    request->OnError += engine::Bind(runner, &Ajax::OnRequestError);
    runner->StartTask(AjaxRequest::ILoad(request));
}

std::shared_ptr<AjaxRequest> Ajax::Request(std::string url,
                                           AjaxRequest::AjaxHandler::Handler onComplete) {
    auto request = std::make_shared<AjaxRequest>(std::move(url));
    request->OnComplete += std::move(onComplete);
    Request(request);
    return request;
}

std::shared_ptr<AjaxRequest> Ajax::Request(std::string url,
                                           AjaxRequest::AjaxHandler::Handler onComplete,
                                           AjaxRequest::AjaxHandler::Handler onError) {
    auto request = std::make_shared<AjaxRequest>(std::move(url));
    request->OnComplete += std::move(onComplete);
    // Runs on each failed attempt, not just the last one; the final outcome after all retries goes
    // to OnFail.
    request->OnError += std::move(onError);
    Request(request);
    return request;
}

std::shared_ptr<AjaxRequest> Ajax::Request(std::string url,
                                           AjaxRequest::AjaxHandler::Handler onComplete,
                                           AjaxRequest::DataType type) {
    auto request = type == AjaxRequest::DataType::Text
                       ? std::make_shared<AjaxRequest>(std::move(url))
                       : std::make_shared<AjaxRequest>(std::move(url), type);
    request->OnComplete += std::move(onComplete);
    Request(request);
    return request;
}

void Ajax::OnRequestError(const AjaxResult& reason, AjaxRequest& request) {
    const std::string why = reason.IsNone() ? std::string("try again") : reason.ToString();
    engine::Log::Warning("[Ajax] attempt {} of {} failed: {}", request.Attempt,
                         engine::http::MaskUrl(request.Url()), engine::http::MaskUrl(why));
    // RetryLater adds one per rerun. Counting from 0, the failures at 0 to 4 each schedule a rerun
    // and the one at 5 ends the request, after six transfers.
    if (request.Attempt >= ERROR_ATTEMPT) {
        request.ProcessFail();
        return;
    }
    // The shared pointer keeps the request alive through the wait even if the caller has dropped
    // its own.
    StartTask(RetryLater(request.shared_from_this()));
}

engine::Task Ajax::RetryLater(std::shared_ptr<AjaxRequest> request) {
    co_await engine::Seconds(ERROR_WAIT_SEC);
    request->ReleaseTransfer();
    ++request->Attempt;
    co_await AjaxRequest::ILoad(request);
}

void Ajax::ShowMaintenancePopup() {
    GameUI::PopupManager::Instance()->ShowErrorPopup(
        ErrorInfo::CODE::SERVER_MAINTENANCE, [](const std::any&) { Utils::CloseApplication(); });
}

std::string Ajax::DecodeUtf(std::string_view input) {
    std::string text(input);
    size_t from = 0;
    // The loop ends because each pass either moves `from` forward or shortens the text: 6 or 12
    // characters give way to at most 4 bytes.
    while (true) {
        const size_t at = text.find("\\u", from);
        if (at == std::string::npos)
            return text;
        const auto code = EscapeAt(text, at);
        if (!code) {
            from = at + 1;  // not an escape: search on behind it
            continue;
        }
        std::string character;
        size_t length = 6;
        if (*code >= 0xD800 && *code <= 0xDBFF) {
            const auto low = EscapeAt(text, at + 6);
            if (low && *low >= 0xDC00 && *low <= 0xDFFF) {
                // For D83D DE00 this is 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                engine::utf8::Append(character,
                                     0x10000 + ((*code - 0xD800) << 10) + (*low - 0xDC00));
                length = 12;
            }
        }
        if (character.empty())
            engine::utf8::Append(character, *code);  // a lone surrogate becomes U+FFFD
        const std::string escape = text.substr(at, length);
        ReplaceAll(text, escape, character, at);
        from = at;
    }
}
