#pragma once
// A hand weapon of one weapon type that goes into one of the weapon slots:
// magazine, star ratings, power, critical value, its upgrade chain and the
// parts that fit it. Ids below 10 are the default weapons, usable without
// being owned.

#include <cstdint>
#include <memory>
#include <vector>

#include "game/profile/kx_item.h"

class WeaponPart;
class LocalWeaponPartSlot;
struct WeekItem;

namespace GameLogic::JSON {
struct JSON_Weapon : JSON_BaseItem {
    int32_t w_id = 0;
    int16_t wt = 0;
    int16_t ws = 0;
    uint32_t ammo = 0;
    uint32_t ammo_tot = 0;
    float stRa = 0, stDi = 0, stDa = 0, stDe = 0, stPo = 0;
    int16_t ord = 0;
    int64_t eD = 0;
    int32_t krit = 0;

    static JSON_Weapon Read(catalogue::Value value, const catalogue::KeyPath& at);
};
}  // namespace GameLogic::JSON

class Weapon final : public KXItemWithDuration,
                     public IPartOfAssemblage,
                     public IUpgradableKXItem,
                     public IItemWithWeaponCharacteristics {
public:
    explicit Weapon(const GameLogic::JSON::JSON_Weapon& record);
    // A display record (rating rows, kill feed): id, type, system name and
    // name terms only; not a catalogue object.
    Weapon(int32_t id, ::WeaponType type, std::string systemName);

    // [SECTION] KXItem
    std::string ToString() const override;
    std::string ResourcesModelPath() const override;
    bool IsDefault() const override { return _isDefault; }
    KXItemType ItemType() const override { return KXItemType::WEAPON; }
    void SetLocalization() override;
    int32_t ItemID() const override { return itemID; }
    uint32_t NeedLvl() const override { return nlvl; }
    bool Enabled() const override { return enabled; }

    // [SECTION] Weapon
    int32_t WeaponID() const { return itemID; }
    // What the weapon slots store: 0 for a default weapon.
    int32_t GetWeaponIDForSlot() const { return _isDefault ? 0 : itemID; }
    ::WeaponType WeaponType() const { return wt; }
    int32_t WeaponSlot() const { return ws; }
    uint32_t Ammo() const { return ammo; }
    uint32_t AmmoTotal() const { return ammo_tot; }
    float Rapidity() const override { return starRapidity; }
    float Distance() const override { return starDistance; }
    float Damage() const override { return starDamage; }
    float Deviation() const override { return starDeviation; }
    int32_t Crit = 0;
    float Power = 0;

    bool CanBeUpgradedToNextLevel() const override;
    std::shared_ptr<BaseUpgrade> Upgrade() const override { return upgrade; }
    void SetUpgrade(std::shared_ptr<BaseUpgrade> u) override { upgrade = std::move(u); }
    // The last enabled level reached from this weapon's level; null without a chain.
    std::shared_ptr<BaseUpgrade> LastUpgradeLevel() const;
    // The power of the last level's weapon, or this weapon's own.
    float MaxPower() const;

    std::shared_ptr<Assemblage> AssemblageRel() const override { return _assemblageRel.lock(); }
    void SetAssemblageRel(const std::shared_ptr<Assemblage>& set) override { _assemblageRel = set; }
    std::shared_ptr<const WeekItem> WeekItemRel() const { return weekItem; }
    void SetWeekItemRel(std::shared_ptr<const WeekItem> item) { weekItem = std::move(item); }

    void AddPossibleWeaponPart(const std::shared_ptr<WeaponPart>& part);
    // The parts that fit, in the order they were added.
    std::vector<std::shared_ptr<WeaponPart>> PossibleParts() const;

    // The magazine and the reserve the weapon windows show.
    void GetWpnAmmo(uint32_t& magazine, uint32_t& reserve) const;
    // The total ammunition raised by an ammunition ability of value v, in
    // single precision: total + floor(v * 0.01 * total).
    static uint32_t AmmoTotalWithAbility(uint32_t ammoTotal, int32_t v);

    bool Equals(const Weapon* other) const { return other && other->itemID == itemID; }

    // The player's parts on this weapon, made on first use and kept.
    LocalWeaponPartSlot& PartSlot();
    // Into the signed-in player's weapon slots; in them?
    void EquipToLocalUser() override;
    bool IsUsedByLocalUser() const override;

private:
    ::WeaponType wt = ::WeaponType::NONE;
    int32_t ws = 0;
    uint32_t ammo = 0;
    uint32_t ammo_tot = 0;
    bool _isDefault = false;
    float starRapidity = 0, starDistance = 0, starDamage = 0, starDeviation = 0;
    std::weak_ptr<Assemblage> _assemblageRel;
    std::shared_ptr<const WeekItem> weekItem;
    std::shared_ptr<BaseUpgrade> upgrade;
    // Parts hold their weapons; weapons know their parts weakly.
    std::vector<std::weak_ptr<WeaponPart>> _possibleWeaponParts;
    std::shared_ptr<LocalWeaponPartSlot> _partSlot;
};
