#pragma once
// The base lists of start-up ("page=shop&act=base", through the catalogue
// cache): the achievement, ability, daily-contract and map catalogues and
// the front configuration, handed to their owners in that order. One loader
// per pass of the main loading chain.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "game/foundation/initial_load_manager.h"
#include "game/net/json_response.h"

namespace GameLogic::JSON {

// The base-lists answer; each list as received, for its owner to read.
struct JSON_ShopBase : JSON_Response {
    nlohmann::json ach = nlohmann::json::array();
    nlohmann::json abil = nlohmann::json::array();
    nlohmann::json dquest = nlohmann::json::array();
    nlohmann::json maps = nlohmann::json::array();
    std::optional<nlohmann::json> cnf;  // absent: the configuration stays

    // Nothing when the text is not a JSON object; an engine::json::Error
    // for a mistyped member.
    static std::optional<JSON_ShopBase> FromText(std::string_view text);
};

}  // namespace GameLogic::JSON

class BaseJsonLoadManager final : public InitialLoadManager,
                                  public std::enable_shared_from_this<BaseJsonLoadManager> {
public:
    static std::shared_ptr<BaseJsonLoadManager> Create();

    // Both ask the catalogue cache for the base lists.
    void StartLoading();
    void StartFromBeginning() { StartLoading(); }

    // Applies the lists; false (after reporting the failure) when they cannot
    // all be applied. Lists applied before a failure stay applied.
    bool OnBaseLists(const std::string& json);

protected:
    std::string_view LoaderName() const override { return "BaseJsonLoadManager"; }

private:
    BaseJsonLoadManager() = default;
};
