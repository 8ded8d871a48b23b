#pragma once
// A chest: a kind of the catalogue and, as an owned copy, a chest in an
// inventory slot (0 the video chest, 1-4 the chest slots, 99 one just
// bought) with its unlock countdown, draws left and undrawn drops. The
// first owned chest of an id is the catalogue object itself; further ones
// are clones.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "game/foundation/catalogue_reader.h"
#include "game/foundation/shop_cost.h"
#include "game/net/json_response.h"
#include "game/profile/duration.h"
#include "game/profile/json_inventory.h"
#include "game/shop/i_bank_item_offer.h"

namespace engine {
class Texture;
}

// [SECTION] Drops

class ChestResult {
public:
    enum class DropType : int32_t {
        VCUR = 1,
        RCUR = 2,
        EXP = 3,
        ENHANCER = 10,
        TAUNT = 11,
        BLUEPRINT_WEAR = 20,
        BLUEPRINT_WEAPON = 21,
        WEAPON = 22,
        WEAR = 23,
        GRENADE = 24,
        WEAPON_TEMPORAL = 25,
    };
    // The member name; the number for a value without one.
    static std::string DropTypeName(DropType type);

    struct Item {
        DropType DType = DropType::VCUR;
        int32_t ItemID = 0;
        int32_t Value = 0;
        bool IsTempItem() const {
            return DType == DropType::ENHANCER || DType == DropType::TAUNT ||
                   DType == DropType::WEAPON_TEMPORAL;
        }
        // Adds the other's value when both are of the same kind.
        void AddItemValue(const Item& other);
        // "[Item] DType={0}, ItemID={1}, Value={2}"
        std::string ToString() const;
    };

    ChestResult() = default;
    // From an answer's drop list ("items"): [{"t", "i", "v", "num"}, ...].
    explicit ChestResult(const nlohmann::json& answer);
    virtual ~ChestResult() = default;

    std::vector<Item> Items;

    // Drops of one kind and item id after the first add their values to it.
    void GroupIdenticalItems();
    virtual std::string ToString() const;
};

class VideoChestResult final : public ChestResult {
public:
    explicit VideoChestResult(const nlohmann::json& answer);
    int32_t currentVideoChestID = 0;
    std::string ToString() const override;
};

namespace GameLogic::JSON {

// A chest kind of the catalogue ("ch.items").
struct JSON_Chest {
    int32_t i = 0, t = 0, oM = 0, rC = 0, ena = 0, d = 0;
    bool p = false;
    JSON_ShopCost sc;
    JSON_ShopCost rsc;
    std::optional<JSON_ShopCost> psc;
    int32_t iS = 0;
    static JSON_Chest Read(catalogue::Value value, const catalogue::KeyPath& at);
};

// The chest answers' own members beside the envelope.
struct JSON_ChestPurchaseResult : JSON_Response {
    int32_t sl = 0;
    std::optional<std::vector<int32_t>> shopChests;  // "sh.ch"
    std::string req;
    // "[JSON_ChestPurchaseResult] sl={0}, req={1}, sh.ch={2}" with the
    // signed text masked.
    std::string ToString() const override;
};

}  // namespace GameLogic::JSON

// [SECTION] Chest

class Chest final : public IItemWithDuration,
                    public IBankItemOffer<Chest>,
                    public std::enable_shared_from_this<Chest> {
public:
    enum class ChestType : int32_t {
        NONE = 0,
        VIDEO = 1,
        IRON = 2,
        SILVER = 3,
        GOLD = 4,
        ELITE = 5,
        RANG = 6,
        WEAPONS = 7,
        BLUEPRINTS = 8,
        BATTLE = 9,
        TUTORIAL = 10,
        Type_11 = 11,
        Type_12 = 12,
        Type_13 = 13,
        Type_14 = 14,
        Type_15 = 15,
        FREE_GOLD = 16,
    };
    enum class ChestState : int32_t { None = 0, Locked = 1, Unlocking = 2, Unlocked = 3 };

    static std::string ChestTypeName(ChestType type);
    // Letter case ignored.
    static std::optional<ChestType> ChestTypeFromName(std::string_view name);
    static std::string_view ChestStateName(ChestState state);

    explicit Chest(const GameLogic::JSON::JSON_Chest& record);

    int32_t ID = 0;
    ChestType Type = ChestType::NONE;
    int32_t OpenMins = 0;
    bool IsShop = false;
    bool Enabled = false;
    int32_t CanBeRolled = 0;
    int32_t Discount = 0;
    bool IsHit = false;
    std::shared_ptr<const ShopCost> Cost;
    std::shared_ptr<const ShopCost> RollCost;
    std::shared_ptr<const ShopCost> PrevShopCost;  // null without "psc"
    int32_t Slot = 0;
    int64_t OpeningUNIXTime = 0;
    int32_t RollPossibilityCount = 0;
    std::shared_ptr<ChestResult> Result;

    // [SECTION] IItemWithDuration, IBankItemOffer
    std::string ToString() const override;
    std::shared_ptr<Duration> GetDuration() const override { return _duration; }
    void SetDuration(std::shared_ptr<Duration> d) override { _duration = std::move(d); }
    int32_t ItemID() const override { return ID; }
    int32_t ItemIDHashCode() const override;
    bool IsMainOffer() const override { return Enabled && Discount > 0; }
    int32_t CompareByMainValue(const Chest& other) const override {
        return CompareValues(Discount, other.Discount);
    }
    bool IsSecondOffer() const override { return Enabled && IsHit; }

    // [SECTION] State
    ChestState State() const;
    // The hard-currency price of buying off the countdown; 0 without one.
    int16_t ForceUnlockPrice() const;
    bool NewAdded() const { return newAdded; }
    void SetNewAdded(bool value) { newAdded = value; }
    void ChangeAddedStatus(bool value) { newAdded = value; }

    void UpdateByInventoryData(const GameLogic::JSON::JSON_InventoryChest& record);
    void PrepareDuration();
    void OnUnlocked(int64_t opTime);
    void OnOpened(std::shared_ptr<ChestResult> result);
    void OnRolled(std::shared_ptr<ChestResult> result);
    void OnCompleted();
    // A copy without drops and countdown, sharing the prices.
    std::shared_ptr<Chest> Clone() const;

    // [SECTION] Terms of the kind
    std::string NameTerm() const { return GetNameTerm(Type); }
    std::string DescTerm() const { return GetDescTerm(Type); }
    std::string SpriteName() const { return GetSpriteName(Type); }
    std::string PossibleDropTerm() const { return GetPossibleDropTerm(Type); }
    std::string RewardCountTerm() const { return GetRewardCountTerm(Type); }
    static std::string GetNameTerm(ChestType type);
    static std::string GetDescTerm(ChestType type);
    static std::string GetSpriteName(ChestType type);
    static std::string GetPossibleDropTerm(ChestType type);
    static std::string GetRewardCountTerm(ChestType type);

private:
    bool newAdded = false;
    std::shared_ptr<Duration> _duration;
};

// [SECTION] Possible drops of the chest info popup

class ChestInfoParser {
public:
    static constexpr std::string_view RES_ICONS_PATH = "Gui/Icons/FakeChestDropItems/";

    enum class FakeChestDrop : int32_t {
        VCUR = 1,
        RCUR = 2,
        EXP = 3,
        ENHANCER = 10,
        TAUNT = 11,
        BLUEPRINT_WEAR = 20,
        BLUEPRINT_WEAPON = 21,
        WEAPON = 22,
        WEAR = 23,
        GRENADE = 24,
        WEAPON_TEMPORAL = 25,
        FAKE_MASKS = 100,
        FAKE_ARMOR = 101,
        FAKE_WEAPON = 102,
        FAKE_BLUEPRINT_WEAPON = 103,
        FAKE_BLUEPRINT_WEAR = 104,
        FAKE_WEAPON_TEMPORAL = 105,
        FAKE_BLUEPRINT_SHIRT = 106,
        FAKE_BLUEPRINT_ARMOR = 107,
    };
    static std::string FakeChestDropName(FakeChestDrop kind);

    struct ParsedItem {
        int32_t ID = 0;
        FakeChestDrop DropType = FakeChestDrop::VCUR;
        std::string Name;
        std::shared_ptr<const engine::Texture> Texture;
        ItemRarityType Rarity = ItemRarityType::Common;
        bool IsRealItem() const;
    };

    // The translated possible-drop text of a chest kind; nothing when it is
    // not JSON or has no "items" list.
    std::optional<std::vector<ParsedItem>> Parse(std::string_view json) const;
};

enum class ChestEventTypes : int32_t { Open_first = 0, Open_second = 1, Loot = 2 };

class ChestEventSounds {
public:
    // "ChestSounds/" and the event's clip name.
    static std::string GetSoundByType(ChestEventTypes type);
};
