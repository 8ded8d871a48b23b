/*
 * Turns a taunt's catalogue record into a Taunt and answers whether the local player has it
 * slotted. Read fills the record member by member, offering each key to the shared base first, and
 * the constructor then derives the item's texts, icon path, end time, cooldown and heal from it.
 * The slot check compares by item id, so a different object with the same id counts.
 */
#include "game/profile/taunt.h"
#include "game/profile/equipment_slots.h"
#include "game/profile/local_user.h"

#include <charconv>

namespace GameLogic::JSON {

JSON_Taunt JSON_Taunt::Read(catalogue::Value value, const catalogue::KeyPath& at) {
    JSON_Taunt r;
    catalogue::ForEachMember(
        value, at, [&](std::string_view key, catalogue::Value v, const catalogue::KeyPath& p) {
            if (r.ReadBaseMember(key, v, p))
                return;
            if (key == "t_id")
                catalogue::Read(v, r.t_id, p);
            else if (key == "ord")
                catalogue::Read(v, r.ord, p);
            else if (key == "eD")
                catalogue::Read(v, r.eD, p);
            else if (key == "dur")
                catalogue::Read(v, r.dur, p);
        });
    return r;
}

}  // namespace GameLogic::JSON

Taunt::Taunt(const GameLogic::JSON::JSON_Taunt& r) : KXItemWithDuration(r, false) {
    itemID = r.t_id;
    // Taunts take their system name from "sn" alone.
    sname = r.sn;
    // Needs itemID, as the three terms are built from it.
    SetLocalization();
    icoFileName = "GUI/Icons/Taunt/" + std::to_string(itemID);
    SetDurationFromEnd(r.eD);
    order = r.ord;
    // Milliseconds become whole seconds, the rest dropped: 1500 gives 1, 999 gives 0.
    if (r.dur > 0)
        CooldownSec = r.dur / 1000;
    int32_t heal = 0;
    // The whole text must be one number that fits: "25" heals 25, while "25hp", an empty text or
    // an overflowing number gives 0.
    auto [ptr, ec] = std::from_chars(r.val.data(), r.val.data() + r.val.size(), heal);
    HealHPCount =
        ec == std::errc() && ptr == r.val.data() + r.val.size() && !r.val.empty() ? heal : 0;
}

void Taunt::SetLocalization() {
    const std::string prefix = "Taunts/taunt_" + std::to_string(itemID);
    name = prefix + "_name";
    desc = prefix + "_desc";
    descAdditional = prefix + "_desca";
}

bool Taunt::IsUsedByLocalUser() const {
    const auto& slot = LocalUser::TauntSlot();
    return slot &&
           (Equals(slot->Taunt0.get()) || Equals(slot->Taunt1.get()) || Equals(slot->Taunt2.get()));
}
