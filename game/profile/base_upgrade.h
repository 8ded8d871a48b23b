#pragma once
// One level of an item's upgrade chain. Every level is a catalogue weapon
// or wear of its own; the price and blueprints of a level are those of
// leaving it for the next one. The catalogue owns the levels; items point
// to their own level, and a level points to its item weakly.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "game/foundation/catalogue_reader.h"
#include "game/foundation/shop_cost.h"

class KXItem;

namespace GameLogic::JSON::JSON_Upgrades {

struct JSON_BaseUpgrade {
    int32_t u_id = 0;
    int32_t lvl = 0;
    int32_t w_id = 0;
    int32_t nlvl = 0;
    bool ena = false;
    int32_t bid = 0;
    int32_t bcn = 0;
    std::optional<JSON_ShopCost> sc;

    static JSON_BaseUpgrade Read(catalogue::Value value, const catalogue::KeyPath& at);
};

}  // namespace GameLogic::JSON::JSON_Upgrades

class BaseUpgrade {
public:
    enum class UpgradeCurrency : int32_t { None = 0, OnlyMoney = 1, BlueprintsAndMoney = 2 };

    BaseUpgrade(const GameLogic::JSON::JSON_Upgrades::JSON_BaseUpgrade& record,
                const std::shared_ptr<KXItem>& item);
    virtual ~BaseUpgrade() = default;

    int32_t UpgradeID = 0;
    int32_t ItemID = 0;
    int32_t NeedLvl = 0;
    std::optional<ShopCost> Cost;
    int32_t BlueprintID = 0;
    int32_t BlueprintCountToUpgrade = 0;
    UpgradeCurrency Currency = UpgradeCurrency::OnlyMoney;

    int32_t Level() const { return _level; }
    bool IsEnabled() const { return _isEnabled; }
    std::shared_ptr<BaseUpgrade> FirstLevel() const { return _firstLevel.lock(); }
    std::shared_ptr<BaseUpgrade> NextLevel() const { return _nextLevel; }
    // Null when the catalogue has no item of this level's id.
    std::shared_ptr<KXItem> ShopItem() const { return _shopItem.lock(); }

    std::shared_ptr<BaseUpgrade> PrevUpgrade() const;
    bool IsAnyLevelAlreadyBought() const;
    bool IsAnyUpLevelAlreadyBought() const;
    std::shared_ptr<BaseUpgrade> LastBuyedLevel() const;
    int32_t NeededBlueprintsToNextNotBuyedUpgrade() const;

    bool IsPrevLevel(const BaseUpgrade& upg) const;
    void SetFirstLevel(const std::shared_ptr<BaseUpgrade>& first) { _firstLevel = first; }
    void SetNextLevel(std::shared_ptr<BaseUpgrade> next) { _nextLevel = std::move(next); }
    // Disables and un-owns the item of this level and every following one,
    // except the level whose item id is `exceptedItemID`.
    void DisableAll(int32_t exceptedItemID) const;
    int32_t GetLastLevel(bool onlyEnabled) const;
    virtual std::string ToString() const;

private:
    int32_t _level = 0;
    bool _isEnabled = false;
    std::weak_ptr<BaseUpgrade> _firstLevel;
    std::shared_ptr<BaseUpgrade> _nextLevel;
    std::weak_ptr<KXItem> _shopItem;
};

class WeaponUpgrade final : public BaseUpgrade {
public:
    using BaseUpgrade::BaseUpgrade;
};

class WearUpgrade final : public BaseUpgrade {
public:
    using BaseUpgrade::BaseUpgrade;
};
