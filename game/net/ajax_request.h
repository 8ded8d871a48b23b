#pragma once
// One web request: a URL from the endpoint table, an optional form (which
// makes it a POST), the kind of result wanted, the caller's tag and three
// multicast handlers. Requests are run by Ajax::Request and shared: the
// runner keeps a request alive while a transfer or a retry wait is pending.
//
//   auto request = std::make_shared<AjaxRequest>(WebUrls::USER_INVENTORY(), tag);
//   request->OnComplete += [](const AjaxResult& answer, AjaxRequest& r) { ... };
//   request->OnFail += [](const AjaxResult& reason, AjaxRequest& r) { ... };
//   Ajax::Request(request);

#include <any>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/task.h"
#include "engine/http/form.h"
#include "engine/http/transfer.h"

namespace engine {
class Texture;
}

// What a handler receives: the answer as text, bytes or a texture, a failure
// text, or nothing (a try-again answer).
class AjaxResult {
public:
    AjaxResult() = default;
    static AjaxResult Text(std::string text);
    static AjaxResult Bytes(std::vector<uint8_t> bytes);
    static AjaxResult Image(std::shared_ptr<const engine::Texture> texture);

    bool IsNone() const { return std::holds_alternative<std::monostate>(value_); }
    // Null when the result is not of that kind.
    const std::string* text() const { return std::get_if<std::string>(&value_); }
    const std::vector<uint8_t>* bytes() const { return std::get_if<std::vector<uint8_t>>(&value_); }
    std::shared_ptr<const engine::Texture> texture() const;
    // The text form: the text itself, the bytes as text, empty otherwise.
    std::string ToString() const;

private:
    std::variant<std::monostate, std::string, std::vector<uint8_t>,
                 std::shared_ptr<const engine::Texture>>
        value_;
};

class AjaxRequest : public std::enable_shared_from_this<AjaxRequest> {
public:
    enum class DataType : int32_t { Text = 1, Image = 2, Binary = 3 };
    // (result, request): OnComplete gets the answer by Type, OnError the
    // transfer's error text or nothing, OnFail "Max attemt".
    using AjaxHandler = engine::Event<const AjaxResult&, AjaxRequest&>;

    static constexpr std::string_view MAX_ATTEMPT_TEXT = "Max attemt";

    explicit AjaxRequest(std::string url);
    AjaxRequest(std::string url, std::any tag);
    AjaxRequest(std::string url, DataType type);
    AjaxRequest(std::string url, engine::http::Form form);
    AjaxRequest(std::string url, std::any tag, engine::http::Form form);

    AjaxHandler OnComplete;
    AjaxHandler OnError;
    AjaxHandler OnFail;

    const std::string& Url() const { return _url; }
    void SetUrl(std::string url) { _url = std::move(url); }
    const std::any& Tag() const { return _tag; }
    void SetTag(std::any tag) { _tag = std::move(tag); }
    bool UseCache() const { return _useCache; }
    void SetUseCache(bool useCache) { _useCache = useCache; }
    DataType Type() const { return _type; }
    const std::optional<engine::http::Form>& Form() const { return _form; }
    // Retries made so far.
    int32_t Attempt = 0;
    bool HasRun() const { return _hasRun; }

    // The current transfer's download progress, 0 before the first.
    float Progress() const;
    const engine::http::TransferPtr& CurrentTransfer() const { return _transfer; }

    // A new transfer: a POST of the form when there is one, else a GET; the
    // pinned server key validates it.
    static engine::http::TransferPtr GetWebRequest(const std::string& url,
                                                   const std::optional<engine::http::Form>& form);
    // The task of one transfer (run on the runner, which the request outlives
    // only while the task holds it).
    static engine::Task ILoad(std::shared_ptr<AjaxRequest> request);
    // OnFail with "Max attemt", when anyone listens.
    void ProcessFail();
    // Ends the current transfer, if any.
    void ReleaseTransfer();

    // "url:{0}\ntag:{1}", with the session fragment of the URL masked.
    std::string ToString() const;

    // The readers of an answer. The code a short answer carries: TRY_AGAIN
    // for an empty body, else the whole number in "error" of a JSON object;
    // nothing for any other body.
    static std::optional<int64_t> AnswerErrorCode(std::string_view body);
    // An image answer's texture: its size from the PNG header (signature,
    // then the IHDR chunk), named after the URL's last part; null for any
    // other content.
    static std::shared_ptr<const engine::Texture> DecodeTexture(std::span<const uint8_t> data,
                                                                const std::string& url);

private:
    void Finish(const engine::http::Transfer& transfer);
    void Complete(const engine::http::Transfer& transfer);

    engine::http::TransferPtr _transfer;
    std::string _url;
    std::optional<engine::http::Form> _form;
    DataType _type = DataType::Text;
    bool _useCache = true;
    std::any _tag;
    bool _hasRun = false;
};
