#pragma once
// The player's base data of start-up ("page=pl&act=bd"): the bank set packs
// bought, the achievement progress and the owned ability levels. One loader
// per pass of the main loading chain, kept from the base-data step to the
// ability step, which read what it holds.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "game/foundation/initial_load_manager.h"
#include "game/net/json_response.h"

class AjaxResult;
class AjaxRequest;

namespace GameLogic::JSON {

struct JSON_BaseData : JSON_Response {
    std::string bpa;  // bought bank pack ids, decimal, comma-separated
    nlohmann::json uach = nlohmann::json::array();  // {"i", "v", "c", "r"}
    nlohmann::json abi = nlohmann::json::array();   // {"i", "l"}

    // Nothing when the text is not a JSON object; an engine::json::Error
    // for a mistyped member.
    static std::optional<JSON_BaseData> FromText(std::string_view text);
};

}  // namespace GameLogic::JSON

class BaseDataJsonLoadManager final : public InitialLoadManager,
                                      public std::enable_shared_from_this<BaseDataJsonLoadManager> {
public:
    static std::shared_ptr<BaseDataJsonLoadManager> Create();

    // Both send the base-data request.
    void Init();
    void StartFromBeginning() { Init(); }

    void OnLoadItems(const AjaxResult& result, AjaxRequest& request);

    const std::vector<int32_t>& BoughtBankPacksIDs() const { return _boughtBankPacksIDs; }
    const nlohmann::json& UserAchievements() const { return _userAchievements; }
    const nlohmann::json& Abilities() const { return _abilities; }

    // The ids of "bpa": "" gives none; any piece that is not a decimal int32
    // (an empty one included) throws std::invalid_argument.
    static std::vector<int32_t> ParseBoughtPacks(std::string_view bpa);

protected:
    std::string_view LoaderName() const override { return "BaseDataJsonLoadManager"; }

private:
    BaseDataJsonLoadManager() = default;
    void Apply(const std::string& text);

    std::vector<int32_t> _boughtBankPacksIDs;
    nlohmann::json _userAchievements = nlohmann::json::array();
    nlohmann::json _abilities = nlohmann::json::array();
};
