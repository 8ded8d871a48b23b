// [SECTION] results      what handlers receive, and the texture decoding
// [SECTION] request      construction, the transfer task and its reply rules

#include "game/net/ajax_request.h"

#include <algorithm>
#include <span>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/http/url_mask.h"
#include "engine/resources/asset.h"
#include "game/foundation/error_info.h"
#include "game/net/accept_all_certificates_signed_with_a_specific_key_public_key.h"
#include "game/net/ajax.h"

namespace {

// A body of this many bytes or more always goes to completion: only short
// bodies can be the {"error": code} form.
constexpr size_t kShortAnswerLimit = 500;

// The largest texture side a device loads; a PNG claims up to 2^31 - 1.
constexpr uint32_t kMaxImageSide = 16384;

}  // namespace

// The size from a PNG header (signature, then the IHDR chunk); null for any
// other content and for a size no texture can have.
std::shared_ptr<const engine::Texture> AjaxRequest::DecodeTexture(std::span<const uint8_t> data,
                                                                  const std::string& url) {
    static constexpr uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // 24 bytes reach exactly to the end of the height: 8 of signature, 4 of chunk length, 4 of
    // chunk type, 4 of width and 4 of height. The pixel data behind them is not looked at.
    if (data.size() < 24 ||
        !std::equal(std::begin(kSignature), std::end(kSignature), data.begin()) ||
        std::string_view(reinterpret_cast<const char*>(data.data()) + 12, 4) != "IHDR")
        return nullptr;
    auto be32 = [&](size_t at) {
        // PNG stores numbers with the high byte first: 00 00 01 00 is 256. The casts come before
        // the shifts because a byte would otherwise be promoted to a signed int, and 0x80 or more
        // shifted by 24 would reach its sign bit.
        return uint32_t(data[at]) << 24 | uint32_t(data[at + 1]) << 16 |
               uint32_t(data[at + 2]) << 8 | uint32_t(data[at + 3]);
    };
    const uint32_t width = be32(16);
    const uint32_t height = be32(20);
    // The upper limit also keeps both sides within int32_t for the casts below.
    if (width == 0 || height == 0 || width > kMaxImageSide || height > kMaxImageSide)
        return nullptr;
    const std::string path = engine::http::MaskUrl(url);
    const size_t slash = path.find_last_of('/');
    // The texture is named after the last path segment: "icons/a.png" gives "a.png", and a path
    // without a slash is used whole.
    return std::make_shared<engine::Texture>(
        slash == std::string::npos ? path : path.substr(slash + 1), path,
        static_cast<int32_t>(width), static_cast<int32_t>(height));
}

namespace {

std::string TagText(const std::any& tag) {
    if (!tag.has_value())
        return {};
    // The pointer form of any_cast gives null on a mismatch instead of throwing, and it matches
    // the exact type only: a uint32_t tag falls through to "object".
    if (const auto* s = std::any_cast<std::string>(&tag))
        return *s;
    if (const auto* s = std::any_cast<const char*>(&tag))
        return *s ? *s : "";
    if (const auto* i = std::any_cast<int32_t>(&tag))
        return std::to_string(*i);
    if (const auto* i = std::any_cast<int64_t>(&tag))
        return std::to_string(*i);
    return "object";
}

}  // namespace

// [SECTION] results

AjaxResult AjaxResult::Text(std::string text) {
    AjaxResult r;
    r.value_ = std::move(text);
    return r;
}

AjaxResult AjaxResult::Bytes(std::vector<uint8_t> bytes) {
    AjaxResult r;
    r.value_ = std::move(bytes);
    return r;
}

AjaxResult AjaxResult::Image(std::shared_ptr<const engine::Texture> texture) {
    AjaxResult r;
    r.value_ = std::move(texture);
    return r;
}

std::shared_ptr<const engine::Texture> AjaxResult::texture() const {
    const auto* t = std::get_if<std::shared_ptr<const engine::Texture>>(&value_);
    // Null has two meanings here: the result holds something other than an image, or it is an
    // image whose decoding failed.
    return t ? *t : nullptr;
}

std::string AjaxResult::ToString() const {
    if (const auto* t = text())
        return *t;
    if (const auto* b = bytes())
        return std::string(b->begin(), b->end());
    return {};
}

// [SECTION] request

AjaxRequest::AjaxRequest(std::string url) : _url(std::move(url)) {}
// Almost any second argument converts to std::any, but a DataType or a Form picks its own overload
// below, since an exact match beats a conversion.
AjaxRequest::AjaxRequest(std::string url, std::any tag)
    : _url(std::move(url)), _tag(std::move(tag)) {}
AjaxRequest::AjaxRequest(std::string url, DataType type) : _url(std::move(url)), _type(type) {}
AjaxRequest::AjaxRequest(std::string url, engine::http::Form form)
    : _url(std::move(url)), _form(std::move(form)) {}
AjaxRequest::AjaxRequest(std::string url, std::any tag, engine::http::Form form)
    : _url(std::move(url)), _form(std::move(form)), _tag(std::move(tag)) {}

float AjaxRequest::Progress() const {
    return _transfer ? _transfer->progress() : 0.0f;
}

engine::http::TransferPtr AjaxRequest::GetWebRequest(
    const std::string& url, const std::optional<engine::http::Form>& form) {
    // The transfer reads the pinned key when it is sent.
    return form ? engine::http::Transfer::Post(url, *form) : engine::http::Transfer::Get(url);
}

void AjaxRequest::ReleaseTransfer() {
    if (_transfer) {
        // The member is given up before Release runs, so the request no longer refers to the
        // transfer being released.
        engine::http::TransferPtr old = std::move(_transfer);
        old->Release();
    }
}

// The shared pointer is taken by value so that the task itself keeps the request alive while it is
// suspended.
engine::Task AjaxRequest::ILoad(std::shared_ptr<AjaxRequest> request) {
    // Asked again on every run. A refusal goes through OnError like a transfer failure, so the
    // retry handler reruns it too, and a key set in the meantime lets a later attempt through.
    if (auto refusal =
            AcceptAllCertificatesSignedWithASpecificKeyPublicKey::Refusal(request->_url)) {
        // Like a rejected key: a failed transfer, seen on a later frame.
        co_await engine::NextFrame();
        request->_hasRun = true;
        request->OnError(AjaxResult::Text(*refusal), *request);
        co_return;
    }
    engine::http::TransferPtr transfer = GetWebRequest(request->_url, request->_form);
    // The local copy stays with this run. A rerun replaces the member, and the state test below
    // must look at the transfer that this task sent.
    request->_transfer = transfer;
    transfer->Send();
    co_await engine::Operation(transfer);
    // A rerun of the request released this transfer: the rerun reports.
    if (transfer->state() == engine::http::Transfer::State::Released)
        co_return;
    // Set before any handler is called, so a handler that requests again finds this run marked as
    // done.
    request->_hasRun = true;
    request->Finish(*transfer);
}

std::optional<int64_t> AjaxRequest::AnswerErrorCode(std::string_view body) {
    if (body.empty())
        return static_cast<int64_t>(ErrorInfo::CODE::TRY_AGAIN);
    // A cheap test that spares most answers the JSON parse; the word may still occur elsewhere in
    // the body, so the real check follows.
    if (body.find("error") == std::string_view::npos)
        return std::nullopt;
    // With exceptions switched off, malformed JSON yields a discarded value, which is not an
    // object. Such a body therefore has no error code and goes on to completion.
    const auto answer = nlohmann::json::parse(body, nullptr, false);
    if (!answer.is_object())
        return std::nullopt;
    auto it = answer.find("error");
    // {"error": 7} gives 7, while {"error": "7"} gives nothing.
    if (it == answer.end() || !it->is_number_integer())
        return std::nullopt;
    return it->get<int64_t>();
}

// The short-answer check comes before the data type matters, so a small binary or image reply is
// tested for an error code as well.
void AjaxRequest::Finish(const engine::http::Transfer& transfer) {
    if (transfer.Failed()) {
        OnError(AjaxResult::Text(transfer.error()), *this);
        return;
    }
    if (transfer.downloadedBytes() >= kShortAnswerLimit) {
        Complete(transfer);
        return;
    }
    const std::optional<int64_t> code = AnswerErrorCode(transfer.text());
    // An empty optional equals no code, so an answer without one passes both tests. So does any
    // other error code: it reaches OnComplete, and the caller has to handle it.
    if (code == static_cast<int64_t>(ErrorInfo::CODE::SERVER_MAINTENANCE)) {
        // The popup's OK closes the app; the request ends here, unanswered.
        engine::Log::Warning("[Ajax] server maintenance: {}", engine::http::MaskUrl(_url));
        Ajax::ShowMaintenancePopup();
        return;
    }
    if (code == static_cast<int64_t>(ErrorInfo::CODE::TRY_AGAIN)) {
        // The empty result is what the retry handler logs as "try again".
        OnError(AjaxResult(), *this);
        return;
    }
    Complete(transfer);
}

void AjaxRequest::Complete(const engine::http::Transfer& transfer) {
    switch (_type) {
        case DataType::Text:
            OnComplete(AjaxResult::Text(transfer.text()), *this);
            return;
        case DataType::Binary:
            OnComplete(AjaxResult::Bytes({transfer.data().begin(), transfer.data().end()}), *this);
            return;
        case DataType::Image:
            // An image that cannot be decoded still counts as complete and is not retried; the
            // handler gets a null texture and must check for it.
            OnComplete(AjaxResult::Image(DecodeTexture(transfer.data(), _url)), *this);
            return;
    }
}

// Reached from the retry handler, so the caller's own error handlers have already seen the last
// failure by then.
void AjaxRequest::ProcessFail() {
    if (!OnFail.Empty())
        OnFail(AjaxResult::Text(std::string(MAX_ATTEMPT_TEXT)), *this);
}

std::string AjaxRequest::ToString() const {
    return "url:" + engine::http::MaskUrl(_url) + "\ntag:" + TagText(_tag);
}
