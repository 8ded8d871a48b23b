/*
 * Builds weapons from catalogue records and answers what the menus ask of them: upgrade reach,
 * best power, ammunition, fitting parts and whether the local player carries them. The constructor
 * copies the record and derives texts and the optic marker; upgrades and possible parts are
 * attached later through setters. Upgrade questions walk the chain of BaseUpgrade levels, and
 * equipping goes through LocalUser's weapon slots.
 */
#include "game/profile/weapon.h"

#include <cmath>

#include "game/foundation/composite_format.h"
#include "game/foundation/rounding.h"
#include "game/profile/ability_manager.h"
#include "game/profile/base_upgrade.h"
#include "game/profile/local_user.h"
#include "game/profile/weapon_part.h"
#include "game/profile/weapon_part_slot.h"
#include "game/profile/weapon_slot.h"

namespace GameLogic::JSON {

JSON_Weapon JSON_Weapon::Read(catalogue::Value value, const catalogue::KeyPath& at) {
    JSON_Weapon r;
    catalogue::ForEachMember(
        value, at, [&](std::string_view key, catalogue::Value v, const catalogue::KeyPath& p) {
            if (r.ReadBaseMember(key, v, p))
                return;
            if (key == "w_id")
                catalogue::Read(v, r.w_id, p);
            else if (key == "wt")
                catalogue::Read(v, r.wt, p);
            else if (key == "ws")
                catalogue::Read(v, r.ws, p);
            else if (key == "ammo")
                catalogue::Read(v, r.ammo, p);
            else if (key == "ammo_tot")
                catalogue::Read(v, r.ammo_tot, p);
            else if (key == "stRa")
                catalogue::Read(v, r.stRa, p);
            else if (key == "stDi")
                catalogue::Read(v, r.stDi, p);
            else if (key == "stDa")
                catalogue::Read(v, r.stDa, p);
            else if (key == "stDe")
                catalogue::Read(v, r.stDe, p);
            else if (key == "stPo")
                catalogue::Read(v, r.stPo, p);
            else if (key == "ord")
                catalogue::Read(v, r.ord, p);
            else if (key == "eD")
                catalogue::Read(v, r.eD, p);
            else if (key == "krit")
                catalogue::Read(v, r.krit, p);
        });
    return r;
}

}  // namespace GameLogic::JSON

Weapon::Weapon(const GameLogic::JSON::JSON_Weapon& r) : KXItemWithDuration(r) {
    itemID = r.w_id;
    // The cast through uint8_t keeps only the low byte of the record's number: 258 would become 2.
    wt = static_cast<::WeaponType>(static_cast<uint8_t>(r.wt));
    ws = r.ws;
    // Id 9 is a default weapon, id 10 is not. GetWeaponIDForSlot relies on this flag.
    _isDefault = itemID < 10;
    ammo = r.ammo;
    ammo_tot = r.ammo_tot;
    // Of the star ratings only rapidity is rounded to a whole number, a half going to the even
    // neighbour: 2.5 gives 2, 3.5 gives 4.
    starRapidity = static_cast<float>(game::RoundHalfToEven(r.stRa));
    starDistance = r.stDi;
    starDamage = r.stDa;
    starDeviation = r.stDe;
    Power = r.stPo;
    SetDurationFromEnd(r.eD);
    icoFileName = "GUI/Icons/Items/Weapon/" + sname;
    SetLocalization();
    order = r.ord;
    Crit = r.krit;
    // A weapon without an optic modifier is marked as having none, so the
    // summary can tell the two apart.
    if (auto* values = Values()) {
        // The list is searched to its end before the marker is added, since emplace_back inside
        // the loop could invalidate its iterators.
        bool hasOptic = false;
        for (const auto& v : values->List())
            hasOptic |= v.ValueType() == KXItemData::ValueType::WeaponOptic;
        if (!hasOptic)
            values->List().emplace_back(KXItemData::EstimateType::Point,
                                        KXItemData::ValueType::WeaponNoOptic, 0);
    }
}

// The other fields keep their defaults, _isDefault among them: a display record with id 5 answers
// false to IsDefault, and GetWeaponIDForSlot gives 5, not 0.
Weapon::Weapon(int32_t id, ::WeaponType type, std::string systemName) {
    itemID = id;
    wt = type;
    sname = std::move(systemName);
    SetLocalization();
}

std::string Weapon::ToString() const {
    auto next = upgrade ? upgrade->NextLevel() : nullptr;
    return game::FormatComposite(
        "[Weapon] ItemID={0}, WeaponType={1}, IsDefault={2}, IsBuyed={3}, State={4}, Upgrade={5}, "
        "NextUpgrade={6}, PartSlot={7}",
        itemID, WeaponTypeName(wt), _isDefault, IsBuyed, ItemStateTypeName(state),
        upgrade ? upgrade->ToString() : std::string("null"),
        next ? next->ToString() : std::string("null"),
        _partSlot ? _partSlot->ToString() : std::string("null"));
}

std::string Weapon::ResourcesModelPath() const {
    return "Weapons/WeaponView/" + sname;
}

void Weapon::SetLocalization() {
    const std::string prefix = "Weapons/w_" + std::to_string(itemID);
    name = prefix + "_name";
    desc = prefix + "_desc";
    descAdditional = prefix + "_desca";
}

// Looks one step ahead only: a weapon without a chain, at its end, or before a disabled level
// answers false.
bool Weapon::CanBeUpgradedToNextLevel() const {
    if (!upgrade)
        return false;
    auto next = upgrade->NextLevel();
    return next && next->IsEnabled();
}

// Stops before the first disabled level, even if enabled ones follow: from A, with B enabled, C
// disabled and D enabled, the result is B. The starting level itself is taken without asking
// whether it is enabled. The chain must end, or the loop would not.
std::shared_ptr<BaseUpgrade> Weapon::LastUpgradeLevel() const {
    std::shared_ptr<BaseUpgrade> level = upgrade;
    while (level) {
        auto next = level->NextLevel();
        if (!next || !next->IsEnabled())
            break;
        level = next;
    }
    return level;
}

float Weapon::MaxPower() const {
    auto last = LastUpgradeLevel();
    if (!last)
        return Power;
    // A level whose weapon the catalogue lacks gives no power of its own.
    auto item = std::dynamic_pointer_cast<Weapon>(last->ShopItem());
    return item ? item->Power : Power;
}

// Adding the same part twice keeps one entry. An expired entry locks to null, so it matches no
// live part.
void Weapon::AddPossibleWeaponPart(const std::shared_ptr<WeaponPart>& part) {
    for (const auto& known : _possibleWeaponParts)
        if (known.lock() == part)
            return;
    _possibleWeaponParts.push_back(part);
}

// Parts that no longer exist are left out, so the result can be shorter than the stored list.
std::vector<std::shared_ptr<WeaponPart>> Weapon::PossibleParts() const {
    std::vector<std::shared_ptr<WeaponPart>> parts;
    parts.reserve(_possibleWeaponParts.size());
    for (const auto& p : _possibleWeaponParts)
        if (auto part = p.lock())
            parts.push_back(std::move(part));
    return parts;
}

uint32_t Weapon::AmmoTotalWithAbility(uint32_t ammoTotal, int32_t v) {
    // Single precision, left to right, as the menu has always shown it.
    float product = static_cast<float>(v);
    // Each step rounds to float before the floor, so another order or double precision could shift
    // the result by one. With a total of 90 and v 15 the product is about 13.5, floored to 13, and
    // the answer is 103.
    product *= 0.01f;
    product *= static_cast<float>(ammoTotal);
    return ammoTotal + static_cast<uint32_t>(std::floor(product));
}

void Weapon::GetWpnAmmo(uint32_t& magazine, uint32_t& reserve) const {
    if (ammo == 0 && ammo_tot == 0) {
        magazine = 0;
        reserve = 0;
        return;
    }
    uint32_t total = ammo_tot;
    if (auto v = AbilityManager::Instance()->AmmoAbilityValue())
        total = AmmoTotalWithAbility(ammo_tot, *v);
    magazine = ammo;
    // The total counts the loaded magazine, so that is taken off. With 30 loaded of 90 the reserve
    // is 60; an ability of 15 raises the total to 103 and the reserve to 73, while the magazine
    // stays 30.
    reserve = total - ammo;
}

// The slot object is built with this weapon and refers back to it for its id and slot, while the
// weapon owns it.
LocalWeaponPartSlot& Weapon::PartSlot() {
    if (!_partSlot)
        _partSlot = std::make_shared<LocalWeaponPartSlot>(*this);
    return *_partSlot;
}

// The weapon must already be held by a shared_ptr, or shared_from_this throws. Without weapon
// slots in LocalUser nothing happens.
void Weapon::EquipToLocalUser() {
    if (const auto& slot = LocalUser::WeaponSlot())
        slot->Set(std::static_pointer_cast<Weapon>(shared_from_this()));
}

bool Weapon::IsUsedByLocalUser() const {
    const auto& slot = LocalUser::WeaponSlot();
    return slot && slot->IsEquip(*this);
}
