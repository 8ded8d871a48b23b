/*
 * Finds the player's region in the settings or, failing that, through one web request, and hands
 * it to a single callback. GetPlayerRegion answers from the stored value or parks the handler in
 * OnComplete and sends the request. Success and failure both arrive in InitServer_OnResponse,
 * which parses the text, stores a non-empty region and then calls the handler.
 */
#include "game/net/player_region.h"

#include "engine/http/url_mask.h"
#include "engine/json/json_read.h"
#include "engine/settings/settings.h"
#include "game/foundation/exception_analytic.h"
#include "game/net/ajax.h"
#include "game/net/request_keys.h"
#include "game/net/web_urls.h"

std::optional<PlayerRegion::RegionResponse> PlayerRegion::RegionResponse::FromText(
    std::string_view text) {
    namespace json = engine::json;
    auto answer = json::TryParseObject(text);
    if (!answer)
        return std::nullopt;
    const json::Context ctx("the region answer");
    RegionResponse r;
    r.ReadEnvelope(*answer, ctx);
    r.region = json::ReadOr(*answer, "region", "", ctx);
    r.url = json::ReadOr(*answer, "url", "", ctx);
    return r;
}

std::shared_ptr<PlayerRegion> PlayerRegion::Create() {
    // make_shared cannot reach the private constructor. The object has to be owned by a shared_ptr
    // for shared_from_this to work later.
    return std::shared_ptr<PlayerRegion>(new PlayerRegion());
}

void PlayerRegion::GetPlayerRegion(std::function<void(const std::string&)> handler) {
    if (engine::Settings::HasKey(_userRegionKey)) {
        const std::string stored = engine::Settings::GetString(_userRegionKey);
        if (handler)
            handler(stored);
        return;
    }
    // There is one slot, so a second call made before the answer replaces the first handler.
    OnComplete = std::move(handler);
    // The country is left to the server, which knows the caller's address.
    auto request = std::make_shared<AjaxRequest>(WebUrls::GET_REGION_URL() +
                                                 RequestKeys::Param("&country=", ""));
    // Both callbacks hold this strong reference, which keeps the object alive after the caller's
    // temporary pointer from Create() is gone.
    auto self = shared_from_this();
    request->OnComplete +=
        [self](const AjaxResult& r, AjaxRequest& q) { self->InitServer_OnResponse(r, q); };
    request->OnFail +=
        [self](const AjaxResult& r, AjaxRequest& q) { self->InitServer_OnResponse(r, q); };
    Ajax::Request(request);
}

void PlayerRegion::InitServer_OnResponse(const AjaxResult& result, AjaxRequest&) {
    std::string region;
    const std::string text = result.ToString();
    try {
        if (const auto answer = RegionResponse::FromText(text)) {
            // An answer with a false "result" is not reported; the region just stays empty.
            if (answer->result)
                region = answer->region;
        } else {
            const std::string quoted = text.size() <= 64 ? text : text.substr(0, 64) + "...";
            ExceptionAnalytic::Instance()->AddException(
                "[RegionManager] InitServer_OnResponse: the answer is not a JSON object: " +
                engine::http::MaskUrl(quoted));
        }
    } catch (const engine::json::Error& e) {
        ExceptionAnalytic::Instance()->AddException(
            std::string("[RegionManager] InitServer_OnResponse: ") + e.what());
    }
    // An empty region is never stored, so the next lookup asks the server again.
    if (!region.empty()) {
        engine::Settings::SetString(_userRegionKey, region);
        engine::Settings::Save();
    }
    if (OnComplete) {
        // Called once; the lookup object may go once this returns.
        auto handler = std::move(OnComplete);
        // The slot is emptied before the call, so a handler that starts another lookup on this
        // object does not have its new handler wiped afterwards.
        OnComplete = nullptr;
        handler(region);
    }
}
