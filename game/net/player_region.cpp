#include "game/net/player_region.h"

#include "engine/http/url_mask.h"
#include "engine/settings/settings.h"
#include "game/foundation/exception_analytic.h"
#include "game/net/ajax.h"
#include "game/net/json_fields.h"
#include "game/net/request_keys.h"
#include "game/net/web_urls.h"

std::optional<PlayerRegion::RegionResponse> PlayerRegion::RegionResponse::FromText(
    std::string_view text) {
    auto answer = GameLogic::JSON::ParseObject(text);
    if (!answer)
        return std::nullopt;
    RegionResponse r;
    r.ReadEnvelope(*answer);
    r.region = GameLogic::JSON::ReadString(*answer, "region");
    r.url = GameLogic::JSON::ReadString(*answer, "url");
    return r;
}

std::shared_ptr<PlayerRegion> PlayerRegion::Create() {
    return std::shared_ptr<PlayerRegion>(new PlayerRegion());
}

void PlayerRegion::GetPlayerRegion(std::function<void(const std::string&)> handler) {
    if (engine::Settings::HasKey(_userRegionKey)) {
        const std::string stored = engine::Settings::GetString(_userRegionKey);
        if (handler)
            handler(stored);
        return;
    }
    OnComplete = std::move(handler);
    // The country is left to the server, which knows the caller's address.
    auto request = std::make_shared<AjaxRequest>(WebUrls::GET_REGION_URL() +
                                                 RequestKeys::Param("&country=", ""));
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
    if (const auto answer = RegionResponse::FromText(text)) {
        if (answer->result)
            region = answer->region;
    } else {
        const std::string quoted = text.size() <= 64 ? text : text.substr(0, 64) + "...";
        ExceptionAnalytic::Instance()->AddException(
            "[RegionManager] InitServer_OnResponse: the answer is not a JSON object: " +
            engine::http::MaskUrl(quoted));
    }
    if (!region.empty()) {
        engine::Settings::SetString(_userRegionKey, region);
        engine::Settings::Save();
    }
    if (OnComplete) {
        // Called once; the lookup object may go once this returns.
        auto handler = std::move(OnComplete);
        OnComplete = nullptr;
        handler(region);
    }
}
