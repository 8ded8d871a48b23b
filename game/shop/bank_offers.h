#pragma once
// The offers of the bank catalogue: set packs (items, blueprints and
// currency for soft or hard currency, for a range of player levels and
// perhaps a sale window, bought once), gold packs, gem packs and premium
// offers. The bank owns them; the tabs, banners and purchases refer to them.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/foundation/catalogue_reader.h"
#include "game/foundation/shop_cost.h"
#include "game/profile/duration.h"
#include "game/profile/kx_item.h"
#include "game/shop/i_bank_item_offer.h"

namespace engine {
class Texture;
}

namespace GameLogic::JSON {

struct JSON_BankItemPackageBase {
    int16_t i = 0, t = 0, l = 0, lM = 0;
    std::string sD, eD, il;
    int16_t d = 0, ord = 0;
    std::string dis;
    bool p = false;
    std::string sn;
    JSON_ShopCost sc, psc;
    static JSON_BankItemPackageBase Read(catalogue::Value value, const catalogue::KeyPath& at);
};

struct JSON_BankMoneyPackageBase {
    int16_t i = 0, l = 0, d = 0, p = 0;
    JSON_ShopCost sc, rsc, psc, prsc;
    static JSON_BankMoneyPackageBase Read(catalogue::Value value, const catalogue::KeyPath& at);
};

struct JSON_BankGemPackageBase {
    int16_t i = 0;
    std::string sn;
    int16_t e = 0, o = 0;
    int32_t d = 0;
    bool p = false;
    float rd = 0;
    JSON_ShopCost rsc, prsc;
    static JSON_BankGemPackageBase Read(catalogue::Value value, const catalogue::KeyPath& at);
};

struct JSON_BankPremium {
    int32_t i = 0;
    bool e = false;
    int32_t o = 0, d = 0;
    bool p = false;
    JSON_ShopCost sc, psc;
    static JSON_BankPremium Read(catalogue::Value value, const catalogue::KeyPath& at);
};

// The bank answer: the envelope and four lists, each absent or present.
struct JSON_BankAnswer {
    bool result = false;
    std::optional<std::vector<JSON_BankItemPackageBase>> bpack;
    std::optional<std::vector<JSON_BankMoneyPackageBase>> bmon;
    std::optional<std::vector<JSON_BankGemPackageBase>> bgem;
    std::optional<std::vector<JSON_BankPremium>> prem;
    static JSON_BankAnswer Parse(std::string_view text);
};

}  // namespace GameLogic::JSON

// A sale-window date "yyyy-MM-dd HH:mm:ss" in the server's zone (UTC), as
// unix seconds; nothing for a text that does not match (the earliest date).
std::optional<int64_t> ParseBankDate(std::string_view text);
// A date as 32-bit unix seconds (clamped); the earliest date gives the lowest value.
int32_t BankDateSeconds(const std::optional<int64_t>& date);

class BankSetPack final : public IBankItemOffer<BankSetPack>,
                          public IItemWithDuration,
                          public std::enable_shared_from_this<BankSetPack> {
public:
    enum class BankPackageItemType : int32_t {
        None = 0,
        Weapon = 1,
        Enhancer = 2,
        Wear = 3,
        Taunt = 4,
        Blueprint = 5,
        Grenade = 7,
        VCur = 20,
        RCur = 21,
    };
    struct BankSetItem {
        int32_t ID = 0;
        int32_t Type = 0;
        KXItemType ItemType = KXItemType::NONE;
        std::shared_ptr<KXItem> Item;
        BankPackageItemType BankItemType = BankPackageItemType::None;
        int32_t Count = 0;
    };

    // Builds the pack, its entries (marking their catalogue items with the
    // pack) and its sale countdown, registered with the ticker.
    static std::shared_ptr<BankSetPack> Create(
        const GameLogic::JSON::JSON_BankItemPackageBase& record);
    explicit BankSetPack(const GameLogic::JSON::JSON_BankItemPackageBase& record);

    int32_t ID = 0;
    int16_t LevelMin = 0;
    int16_t LevelMax = 0;
    int16_t Type = 0;
    std::optional<int64_t> StartDate;  // nothing: the earliest date
    std::optional<int64_t> EndDate;    // nothing: no end
    std::string DiscountStr;
    std::vector<BankSetItem> Items;
    ::ShopCost ShopCost;
    ::ShopCost PrevShopCost;
    int16_t Order = 0;
    int16_t Discount = 0;
    bool IsHit = false;
    std::string SystemName;

    std::string NameTerm() const { return "Bank/ShopSets_" + std::to_string(ID); }
    std::string SpriteName() const { return "BankSetPack_" + std::to_string(ID); }
    const std::string& IcoFileName() const { return _icoFileName; }
    std::shared_ptr<const engine::Texture> Ico();
    std::shared_ptr<const engine::Texture> IcoBig();
    void UnloadIcons();

    bool IsLocked(int32_t localUserLevel) const {
        return localUserLevel < LevelMin || localUserLevel > LevelMax;
    }
    bool IsLocked() const;
    bool IsAccessibleForLocalUserByLevel() const { return !IsLocked(); }
    bool IsExpired() const { return _duration && _duration->TotalSec() < 1; }

    bool IsMainOffer() const override { return Discount > 0; }
    int32_t CompareByMainValue(const BankSetPack& other) const override {
        return CompareValues(Discount, other.Discount);
    }
    bool IsSecondOffer() const override { return IsHit; }
    int32_t CompareTo(const BankSetPack& other) const { return Order - other.Order; }

    std::shared_ptr<Duration> GetDuration() const override { return _duration; }
    void SetDuration(std::shared_ptr<Duration> d) override { _duration = std::move(d); }
    int32_t ItemID() const override { return ID; }
    int32_t ItemIDHashCode() const override { return ID; }
    std::string ToString() const override;

private:
    void FindShopItems(const std::string& il);

    std::string _icoFileName;
    std::shared_ptr<const engine::Texture> _ico;
    std::string _icoBigFileName;
    std::shared_ptr<const engine::Texture> _icoBig;
    std::shared_ptr<Duration> _duration;
};

class BankMoneyPack final : public IBankItemOffer<BankMoneyPack> {
public:
    explicit BankMoneyPack(const GameLogic::JSON::JSON_BankMoneyPackageBase& record);
    int32_t ID = 0;
    int16_t NeedLevel = 0;
    int16_t Discount = 0;
    bool IsHit = false;
    ::ShopCost ShopCost;
    ::ShopCost RewardCost;
    ::ShopCost PrevShopCost;
    ::ShopCost PrevRewardShopCost;

    std::string NameTerm() const { return "Bank/ShopMoneyPackName_" + std::to_string(ID); }
    std::string SpriteName() const { return "ShopMoneyPack_" + std::to_string(ID); }
    // Locked while the player's level is below the pack's.
    bool IsLocked(int32_t localUserLevel) const { return localUserLevel < NeedLevel; }
    bool IsLocked() const;
    bool IsMainOffer() const override { return Discount > 0; }
    int32_t CompareByMainValue(const BankMoneyPack& other) const override {
        return CompareValues(Discount, other.Discount);
    }
    bool IsSecondOffer() const override { return IsHit; }
};

class BankGemPack final : public IBankItemOffer<BankGemPack> {
public:
    explicit BankGemPack(const GameLogic::JSON::JSON_BankGemPackageBase& record);
    int32_t ID = 0;
    std::string SystemName;
    int16_t Order = 0;
    bool IsEnable = false;
    ::ShopCost GaveCost;
    ::ShopCost PrevGaveCost;
    int32_t Discount = 0;
    bool IsHit = false;

    std::string NameTerm() const { return "Bank/ShopGemsPackName_" + std::to_string(ID); }
    std::string SpriteName() const { return "ShopGemsPack_" + std::to_string(ID); }
    bool IsMainOffer() const override { return IsEnable && Discount > 0; }
    int32_t CompareByMainValue(const BankGemPack& other) const override {
        return CompareValues(Discount, other.Discount);
    }
    bool IsSecondOffer() const override { return IsEnable && IsHit; }
};

class BankPremium final : public IBankItemOffer<BankPremium> {
public:
    explicit BankPremium(const GameLogic::JSON::JSON_BankPremium& record);
    int32_t ID = 0;
    int32_t Order = 0;
    bool Enabled = false;
    ::ShopCost Cost;
    ::ShopCost PrevCost;
    int32_t Discount = 0;
    bool IsHit = false;

    std::string NameTerm() const { return "Bank/PremiumName_" + std::to_string(ID); }
    bool IsMainOffer() const override { return Discount > 0; }
    int32_t CompareByMainValue(const BankPremium& other) const override {
        return CompareValues(Discount, other.Discount);
    }
    bool IsSecondOffer() const override { return IsHit; }
};
