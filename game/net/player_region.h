#pragma once
// The region whose web API the player belongs to: the stored "uReg" when
// there is one, else one lookup without a session whose non-empty answer is
// stored, so later starts need no request. Every failure ends in the
// handler getting an empty region.
//
//   PlayerRegion::Create()->GetPlayerRegion([](const std::string& region) {
//       WebUrls::SetCurrentRegion(region);
//   });

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "game/net/json_response.h"

class AjaxResult;
class AjaxRequest;

class PlayerRegion : public std::enable_shared_from_this<PlayerRegion> {
public:
    static constexpr std::string_view _userRegionKey = "uReg";

    // The answer of the lookup.
    struct RegionResponse : GameLogic::JSON::JSON_Response {
        std::string region;
        std::string url;  // sent by the server, not read
        // Nothing when the text is not a JSON object; an
        // engine::json::Error for a mistyped member.
        static std::optional<RegionResponse> FromText(std::string_view text);
    };

    // A lookup object; it stays alive until its answer has been handled.
    static std::shared_ptr<PlayerRegion> Create();

    // Delivers the region: at once when stored, else once the web API has
    // answered or failed. Without a handler the lookup still stores what it
    // learns.
    void GetPlayerRegion(std::function<void(const std::string&)> handler);
    // The runner's completion and final-failure handler.
    void InitServer_OnResponse(const AjaxResult& result, AjaxRequest& request);

    std::function<void(const std::string&)> OnComplete;

private:
    PlayerRegion() = default;
};
