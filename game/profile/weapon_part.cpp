/*
 * Builds weapon attachments from catalogue records and ties each to the weapons it fits. Read
 * collects the weapon ids as texts, and the constructor turns them into weak links by searching
 * the given weapon list, which therefore has to be filled beforehand. Whether a part is fitted is
 * not stored here: the question goes to the part slots of the allowed weapons.
 */
#include "game/profile/weapon_part.h"

#include <charconv>
#include <string>

#include "game/foundation/composite_format.h"
#include "game/foundation/exception_analytic.h"
#include "game/foundation/rounding.h"
#include "game/profile/weapon.h"
#include "game/profile/weapon_part_slot.h"

namespace GameLogic::JSON {

JSON_WeaponPart JSON_WeaponPart::Read(catalogue::Value value, const catalogue::KeyPath& at) {
    JSON_WeaponPart r;
    catalogue::ForEachMember(
        value, at, [&](std::string_view key, catalogue::Value v, const catalogue::KeyPath& p) {
            if (r.ReadBaseMember(key, v, p))
                return;
            if (key == "id")
                catalogue::Read(v, r.id, p);
            else if (key == "wpt")
                catalogue::Read(v, r.wpt, p);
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
            else if (key == "wids")
                catalogue::ForEachElement(v, p,
                                          [&](catalogue::Value e, const catalogue::KeyPath& ep) {
                                              // The entry is added first and then read in place,
                                              // so the ids keep the record's order.
                                              catalogue::Read(e, r.wids.emplace_back(), ep);
                                          });
        });
    return r;
}

}  // namespace GameLogic::JSON

WeaponPart::WeaponPart(const GameLogic::JSON::JSON_WeaponPart& r,
                       const std::vector<std::shared_ptr<Weapon>>& weapons)
    : KXItem(r) {
    itemID = r.id;
    // The record names no term: one per id, as the weapons have.
    name = "WeaponParts/wp_" + std::to_string(itemID) + "_name";
    // The number is not checked against the enum. One outside the slot range is kept as it is, and
    // WeaponPartSlot::SlotOf later gives it no slot.
    PartType = static_cast<Type>(r.wpt);
    order = r.ord;
    rapidity = static_cast<float>(game::RoundHalfToEven(r.stRa));
    distance = r.stDi;
    damage = r.stDa;
    deviation = r.stDe;
    Power = r.stPo;
    for (const std::string& text : r.wids) {
        int32_t id = 0;
        auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
        // The whole text must be a number: for "12a" parsing stops at the "a", short of the end,
        // so the text is reported and the loop goes on to the next id.
        if (ec != std::errc() || ptr != text.data() + text.size() || text.empty()) {
            ExceptionAnalytic::Instance()->AddException(
                "[WeaponPart(JSON_WeaponPart)] PartID={0}: weapon id \"{1}\" is not a number",
                itemID, text);
            continue;
        }
        for (const auto& weapon : weapons) {
            // The first weapon with the id wins and the search ends, so one text adds at most one
            // link. An id listed twice is linked twice.
            if (weapon->ItemID() == id) {
                AllowedWeapons.push_back(weapon);
                break;
            }
        }
    }
}

// PartSlot makes a weapon's slot object on first use, so merely asking may create one for each
// live weapon visited. IsSet compares part ids within the slot of this part's type, and the first
// match ends the search.
bool WeaponPart::IsEquippedToAnyWeapon() const {
    for (const auto& weak : AllowedWeapons)
        if (const auto weapon = weak.lock(); weapon && weapon->PartSlot().IsSet(this))
            return true;
    return false;
}

std::string WeaponPart::ToString() const {
    std::string allowed;
    // Weapons that are gone are skipped; ids 3 and 7 print as [3,7], and no live weapon prints as
    // [].
    for (const auto& weak : AllowedWeapons)
        if (const auto w = weak.lock())
            allowed += (allowed.empty() ? "" : ",") + std::to_string(w->WeaponID());
    return game::FormatComposite(
        "[WeaponPart] PartID={0}, PartType={1}, AllowedWeapons={2}, base={3}, Rapidity={4}, "
        "Distance={5}, Damage={6}, Deviation={7}, Power={8}, IsEquippedToAnyWeapon={9}",
        itemID, static_cast<int32_t>(PartType), "[" + allowed + "]", KXItem::ToString(), rapidity,
        distance, damage, deviation, Power, IsEquippedToAnyWeapon());
}
