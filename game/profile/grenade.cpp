/*
 * Turns a catalogue record into a grenade item and keeps its count and owned flag.
 * JSON_Grenade::Read collects the fields, the constructor copies them and derives text keys, icon
 * path and delay, and ChangeCount later sets the number held. Whether the grenade is in use is
 * asked of the local user's grenade slots, not stored here.
 */
#include "game/profile/grenade.h"
#include "game/profile/equipment_slots.h"
#include "game/profile/local_user.h"

namespace GameLogic::JSON {

JSON_Grenade JSON_Grenade::Read(catalogue::Value value, const catalogue::KeyPath& at) {
    JSON_Grenade r;
    catalogue::ForEachMember(
        value, at, [&](std::string_view key, catalogue::Value v, const catalogue::KeyPath& p) {
            // Shared item fields are tried first; a key taken there never reaches the chain below.
            if (r.ReadBaseMember(key, v, p))
                return;
            if (key == "id")
                catalogue::Read(v, r.id, p);
            else if (key == "wt")
                catalogue::Read(v, r.wt, p);
            else if (key == "ws")
                catalogue::Read(v, r.ws, p);
            else if (key == "ord")
                catalogue::Read(v, r.ord, p);
            else if (key == "ammo")
                catalogue::Read(v, r.ammo, p);
            else if (key == "stRa")
                catalogue::Read(v, r.stRa, p);
            else if (key == "stDa")
                catalogue::Read(v, r.stDa, p);
            else if (key == "stDi")
                catalogue::Read(v, r.stDi, p);
            else if (key == "stDe")
                catalogue::Read(v, r.stDe, p);
            else if (key == "lt")
                catalogue::Read(v, r.lt, p);
        });
    return r;
}

}  // namespace GameLogic::JSON

Grenade::Grenade(const GameLogic::JSON::JSON_Grenade& r) : KXItem(r) {
    itemID = r.id;
    // Grenades take their system name from "sname" alone.
    sname = r.sname;
    wt = static_cast<::WeaponType>(static_cast<uint8_t>(r.wt));
    ws = r.ws;
    ammo = r.ammo;
    starRapidity = r.stRa;
    starDistance = r.stDi;
    starDamage = r.stDa;
    starDeviation = r.stDe;
    order = r.ord;
    // Needs itemID, which is set above: id 12 gives "Grenades/g_12_name".
    SetLocalization();
    icoFileName = "GUI/Icons/Items/Grenades/" + sname;
    // Integer division drops the rest: 3500 becomes 3.
    delay = r.lt / 1000;
}

void Grenade::SetLocalization() {
    const std::string prefix = "Grenades/g_" + std::to_string(itemID);
    name = prefix + "_name";
    desc = prefix + "_desc";
    descAdditional = prefix + "_desca";
}

// Adds to the count or replaces it. The sum wraps at 16 bits: 32767 plus 1 gives -32768, which
// clears IsBuyed.
void Grenade::ChangeCount(int16_t value, bool add) {
    count = add ? static_cast<int16_t>(static_cast<uint16_t>(count) + static_cast<uint16_t>(value))
                : value;
    IsBuyed = count > 0;
}

bool Grenade::IsUsedByLocalUser() const {
    const auto& slot = LocalUser::GrenadeSlot();
    return slot && slot->IsSet(this);
}
