#pragma once
// The catalogue item base. The shop catalogue builds one object per record
// and keeps it; the inventory, the slots, the sets, the blueprints and the
// windows all hold that same object (by shared reference), so per-player
// state (owned, enabled, new, time left) set on it is seen by every holder.
// A catalogue reload makes new objects; holders of old ones keep them.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "game/foundation/catalogue_reader.h"
#include "game/foundation/shop_cost.h"
#include "game/foundation/weapon_type.h"
#include "game/profile/additional_values.h"
#include "game/profile/duration.h"

namespace engine {
class Texture;
}
class Blueprint;
class BankSetPack;
class Assemblage;
class BaseUpgrade;

enum class KXItemType : int32_t {
    NONE = 0,
    WEAPON = 1,
    ENHANCER = 2,
    WEAR = 3,
    TAUNT = 4,
    BLUEPRINT = 5,
    GRENADE = 7,
    ASEEMBLAGE = 9,
    WEAPONPART = 10,
    BOOSTERS = 11,
};
std::string_view KXItemTypeName(KXItemType type);
std::optional<KXItemType> KXItemTypeFromName(std::string_view name);

enum class KXWearType : int32_t {
    None = 0,
    Hats = 1,
    Masks = 2,
    Gloves = 3,
    Shirts = 4,
    Pants = 5,
    Boots = 6,
    Backpacks = 7,
    Others = 8,
    Heads = 9,
};
// The member name; empty for a value without one.
std::string_view KXWearTypeName(KXWearType type);

enum class ItemStateType : int32_t {
    Disable = 0,
    Enable = 1,
    Upgrade = 2,
    OnlyInChest = 3,
    OnlyInBank = 4
};
std::string_view ItemStateTypeName(ItemStateType type);

namespace GameLogic::JSON {

// The first members of every item record of the catalogue.
struct JSON_BaseItem {
    std::string sn;
    std::string sname;
    std::string val;
    std::optional<JSON_ShopCost> sc;
    std::optional<JSON_ShopCost> psc;
    int16_t d = 0;
    bool p = false;
    int16_t rar = 0;
    int16_t ena = 0;
    uint32_t nlvl = 0;

    // Takes the member when it is one of the base's; false otherwise.
    bool ReadBaseMember(std::string_view key, catalogue::Value value, const catalogue::KeyPath& at);
};

}  // namespace GameLogic::JSON

// [SECTION] Interfaces

class IPartOfAssemblage {
public:
    virtual ~IPartOfAssemblage() = default;
    virtual bool Enabled() const = 0;
    virtual uint32_t NeedLvl() const = 0;
    virtual std::shared_ptr<Assemblage> AssemblageRel() const = 0;
    virtual void SetAssemblageRel(const std::shared_ptr<Assemblage>& set) = 0;
};

class IUpgradableKXItem {
public:
    virtual ~IUpgradableKXItem() = default;
    virtual bool CanBeUpgradedToNextLevel() const = 0;
    virtual std::shared_ptr<BaseUpgrade> Upgrade() const = 0;
    virtual void SetUpgrade(std::shared_ptr<BaseUpgrade> upgrade) = 0;
};

class IItemWithWeaponCharacteristics {
public:
    virtual ~IItemWithWeaponCharacteristics() = default;
    virtual float Damage() const = 0;
    virtual float Rapidity() const = 0;
    virtual float Distance() const = 0;
    virtual float Deviation() const = 0;
};

// [SECTION] KXItem

class KXItem : public BaseItemWithAdditionalValues, public std::enable_shared_from_this<KXItem> {
public:
    static constexpr std::string_view ERROR_ICON_PATH = "Gui/Icons/errorIcon";

    // Not from a record: empty texts, order 9999, no price, no modifiers.
    KXItem();
    // The common part of a record; with `readValues` unset the modifiers are
    // not read (a kind without modifiers).
    explicit KXItem(const GameLogic::JSON::JSON_BaseItem& record, bool readValues = true);
    KXItem(const KXItem&) = default;
    ~KXItem() override = default;

    // [SECTION] Virtual operations.
    virtual std::string ToString() const;
    std::string GetName() const override { return name; }
    virtual std::string ResourcesModelPath() const { return {}; }
    virtual bool IsDefault() const { return itemID == 0; }
    virtual int32_t ItemID() const { return itemID; }
    virtual uint32_t NeedLvl() const { return nlvl; }
    virtual bool Enabled() const { return enabled; }
    virtual KXItemType ItemType() const { return KXItemType::NONE; }
    // The kinds that can be in use answer; the base throws
    // "KXItem.IsUsedByLocalUser() have not implemented."
    virtual bool IsUsedByLocalUser() const;
    // The base throws "KXItem.EquipToLocalUser() have not implemented."
    virtual void EquipToLocalUser();
    virtual void SetLocalization() {}

    // [SECTION] Properties.
    bool IsNewAdded() const { return newAdded; }
    void ChangeNewAddedStatus(bool value) { newAdded = value; }
    const std::string& Name() const { return name; }
    const std::string& SystemName() const { return sname; }
    const std::string& Desc() const { return desc; }
    const std::string& DescAdditional() const { return descAdditional; }
    const std::string& IcoFileName() const { return icoFileName; }
    // Loaded on first use; the error icon when the item's path has none.
    std::shared_ptr<const engine::Texture> Ico();
    // Releases the icon to the resource store; the next use loads it again.
    void UnloadIco();
    // Null when the item has no price record.
    const ShopCost* Shop_Cost() const { return shop_cost ? &*shop_cost : nullptr; }
    const ShopCost* PrevShop_Cost() const { return prev_shop_cost ? &*prev_shop_cost : nullptr; }
    // The player's level below the item's required level?
    bool IsLocked(int32_t localUserLevel) const;
    bool IsLocked() const;
    void SetEnabled() { enabled = true; }
    void SetEnabled(bool value) { enabled = value; }
    int32_t Order() const { return order; }
    ItemRarityType RarityType() const { return rarityType; }
    void SetRarityType(ItemRarityType r) { rarityType = r; }
    ItemStateType State() const { return state; }
    void SetState(ItemStateType s) { state = s; }
    int16_t Discount() const { return discount; }
    bool IsHit() const { return isHit; }
    std::shared_ptr<Blueprint> BlueprintRel() const { return blueprintRel.lock(); }
    void SetBlueprintRel(const std::shared_ptr<Blueprint>& bp) { blueprintRel = bp; }
    std::shared_ptr<BankSetPack> BankSetRel() const { return bankSetRel.lock(); }
    void SetBankSetRel(const std::shared_ptr<BankSetPack>& pack) { bankSetRel = pack; }
    bool IsContainedInAnyBankSet() const { return !bankSetRel.expired(); }

    // A shallow copy of the item.
    static std::shared_ptr<KXItem> Clone(const KXItem& item);

    // Owned by the player; set by the inventory, purchases and drops.
    bool IsBuyed = false;

protected:
    bool newAdded = false;
    int32_t itemID = 0;
    std::string name;
    std::string sname;
    std::string desc;
    std::string descAdditional;
    std::string icoFileName;
    std::shared_ptr<const engine::Texture> ico;
    std::optional<ShopCost> shop_cost;
    std::optional<ShopCost> prev_shop_cost;
    uint32_t nlvl = 0;
    bool enabled = false;
    std::weak_ptr<Blueprint> blueprintRel;
    int32_t order = 9999;
    ItemRarityType rarityType = ItemRarityType::Common;
    ItemStateType state = ItemStateType::Disable;
    std::weak_ptr<BankSetPack> bankSetRel;
    int16_t discount = 0;
    bool isHit = false;
};

// An item that may be timed: no Duration means permanent.
class KXItemWithDuration : public KXItem, public IItemWithDuration {
public:
    KXItemWithDuration() = default;
    explicit KXItemWithDuration(const GameLogic::JSON::JSON_BaseItem& record,
                                bool readValues = true)
        : KXItem(record, readValues) {}

    std::shared_ptr<Duration> GetDuration() const override { return _duration; }
    void SetDuration(std::shared_ptr<Duration> duration) override {
        _duration = std::move(duration);
    }
    int32_t ItemID() const override { return itemID; }
    int32_t ItemIDHashCode() const override { return itemID; }
    std::string ToString() const override { return KXItem::ToString(); }
    // The stable hash of the name term plus the id (wrapping), XOR the
    // duration's hash when timed: the stored identity of expiry markers.
    int32_t GetHashCode() const;

protected:
    // A Duration from a record's end time against the inventory's server time.
    void SetDurationFromEnd(int64_t endUnixSeconds);

    std::shared_ptr<Duration> _duration;
};

// Walks the wear kinds Hats to Heads.
class KXWearTypeIterator {
public:
    static constexpr KXWearType FIRST_ENUMERATOR_TYPE = KXWearType::None;
    static constexpr KXWearType LAST_ENUMERATOR_TYPE = KXWearType::Heads;

    bool MoveNext() {
        _currentEnumeratorType =
            static_cast<KXWearType>(static_cast<int32_t>(_currentEnumeratorType) + 1);
        return static_cast<int32_t>(_currentEnumeratorType) < 10;
    }
    KXWearType Current() const { return _currentEnumeratorType; }
    void Reset() { _currentEnumeratorType = FIRST_ENUMERATOR_TYPE; }
    void Dispose() {}

private:
    KXWearType _currentEnumeratorType = FIRST_ENUMERATOR_TYPE;
};

class ItemLocalization {
public:
    // "Wear/Hats" ... "Wear/Heads"; "unkown" otherwise.
    static std::string GetName(KXWearType type);
    // "Weapon/" + member name for the hand weapons 1-11 and 15; "unkown" otherwise.
    static std::string GetName(WeaponType type);
};
