#pragma once
// An attachment of one part type that fits a list of weapons. Built after
// the weapons, against the catalogue's weapon list.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/profile/kx_item.h"

class Weapon;

namespace GameLogic::JSON {
struct JSON_WeaponPart : JSON_BaseItem {
    int32_t id = 0;
    int32_t wpt = 0;
    float stRa = 0, stDi = 0, stDa = 0, stDe = 0, stPo = 0;
    int32_t ord = 0;
    std::vector<std::string> wids;

    static JSON_WeaponPart Read(catalogue::Value value, const catalogue::KeyPath& at);
};
}  // namespace GameLogic::JSON

class WeaponPart final : public KXItem, public IItemWithWeaponCharacteristics {
public:
    enum class Type : int32_t {
        NONE = 0,
        OPTIC = 1,
        MUZZLE = 2,
        UNDERBARREL = 3,
        MAGAZINE = 4,
        BUTT = 5,
        SKIN = 6
    };

    // Resolves "wids" against `weapons`: a text that is not a number is
    // reported and skipped, an id no weapon has adds nothing.
    WeaponPart(const GameLogic::JSON::JSON_WeaponPart& record,
               const std::vector<std::shared_ptr<Weapon>>& weapons);

    std::string ToString() const override;
    KXItemType ItemType() const override { return KXItemType::WEAPONPART; }
    // Fitted on one of the weapons it fits (their part slots, in list order).
    bool IsEquippedToAnyWeapon() const;
    bool IsUsedByLocalUser() const override { return IsEquippedToAnyWeapon(); }

    int32_t PartID() const { return itemID; }
    Type PartType = Type::NONE;
    // Weakly: a weapon's part slot holds its parts, and the catalogue the
    // weapons.
    std::vector<std::weak_ptr<Weapon>> AllowedWeapons;
    float Rapidity() const override { return rapidity; }
    float Distance() const override { return distance; }
    float Damage() const override { return damage; }
    float Deviation() const override { return deviation; }
    float Power = 0;

private:
    float rapidity = 0, distance = 0, damage = 0, deviation = 0;
};
