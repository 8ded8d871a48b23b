#pragma once
// The ability catalogue and the player's owned levels: the list to show
// (the owned level of each owned ability and the first level of each other
// one, linked to its next level) and the list of owned levels. Buying a
// level is a web call whose success is reported to the game-logic server.
//
//   AbilityManager::Instance()->InitBaseList(baseLists["abil"]);
//   AbilityManager::Instance()->Init(baseData["abi"]);

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/event.h"
#include "game/foundation/initial_load_manager.h"
#include "game/profile/ability.h"

class AjaxRequest;
class AjaxResult;

class AbilityManager final : public InitialLoadManager {
public:
    using AbilityPtr = std::shared_ptr<GameLogic::Ability::Ability>;
    using AbilityManagerHandler = engine::Event<const AbilityPtr&>;

    static constexpr int32_t NOT_ENOUGH_CURRENCY_CODE = 101;
    static constexpr int16_t LAST_LINKED_LEVEL = 4;

    static AbilityManager* Instance();
    AbilityManager();
    ~AbilityManager() override;

    // Raised after a purchase with the shown record of the bought ability.
    static AbilityManagerHandler& OnBuyAbility();
    // The purchase's analytics event (id, level), filled by the analytics
    // service; empty: nothing is sent.
    static std::function<void(uint32_t abilityId, int16_t level)>& BuyAnalyticsSlot();

    // The base lists' "abil" records, one per level. Throws when there are
    // none or a record cannot be read, failing the base-lists load.
    void InitBaseList(const nlohmann::json& records);
    // The base data's "abi" records; reports completion, or a load failure
    // of kind Ability.
    void Init(const nlohmann::json& records);

    const std::vector<AbilityPtr>& ShowedList() const { return _showedList; }
    const std::vector<AbilityPtr>& LocalUserAbilities() const { return _localUserAbilities; }
    const std::vector<AbilityPtr>& BaseList() const { return _baseList; }
    // The first value of the ammunition ability (id 7) when it is enabled
    // and bought; nothing otherwise. The weapons' ammunition total reads it.
    std::optional<int32_t> AmmoAbilityValue() const;

    // Buys the given level (normally a shown record's NextLevel).
    void Buy(const AbilityPtr& level);
    // Unloads every record's icon (loading it first when it was not).
    void UnloadResource();

private:
    std::string_view LoaderName() const override { return "AbilityManager"; }
    void RebuildLists();
    void OnBought(const AjaxResult& answer, AjaxRequest& request);

    std::vector<AbilityPtr> _baseList;
    std::map<uint32_t, int32_t> _userAbility;
    std::vector<AbilityPtr> _showedList;
    std::vector<AbilityPtr> _localUserAbilities;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};
