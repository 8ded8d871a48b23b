/*
 * Turns a catalogue record into a booster item and tracks how many the player has. Ownership
 * follows from the count, so ChangeCount updates both together. Whether the booster is in use is
 * asked of the local user's booster slot and not stored here.
 */
#include "game/profile/booster.h"

#include "game/foundation/composite_format.h"
#include "game/profile/equipment_slots.h"
#include "game/profile/local_user.h"

namespace GameLogic::JSON {

JSON_Booster JSON_Booster::Read(catalogue::Value value, const catalogue::KeyPath& at) {
    JSON_Booster r;
    catalogue::ForEachMember(
        value, at, [&](std::string_view key, catalogue::Value v, const catalogue::KeyPath& p) {
            // The base record gets each key first; a key it accepts never reaches the branches
            // below.
            if (r.ReadBaseMember(key, v, p))
                return;
            if (key == "id")
                catalogue::Read(v, r.id, p);
            else if (key == "bt")
                catalogue::Read(v, r.bt, p);
            else if (key == "bv")
                catalogue::Read(v, r.bv, p);
            else if (key == "bti")
                catalogue::Read(v, r.bti, p);
            else if (key == "bc")
                catalogue::Read(v, r.bc, p);
            else if (key == "bs")
                catalogue::Read(v, r.bs, p);
            else if (key == "ord")
                catalogue::Read(v, r.ord, p);
        });
    return r;
}

}  // namespace GameLogic::JSON

Booster::Booster(const GameLogic::JSON::JSON_Booster& r) : KXItem(r) {
    itemID = r.id;
    order = r.ord;
    Slot = r.bs;
    CooldownMillisec = r.bc;
    Value = r.bv;
    BoosterType = static_cast<Type>(r.bt);
    // Has to come after itemID is set, since the text keys are built from it: id 7 gives
    // "Booster/b_7_name".
    SetLocalization();
}

std::string Booster::ToString() const {
    return game::FormatComposite("[Booster] ItemID={0}, Order={1}, base={2}", itemID, order,
                                 KXItem::ToString());
}

void Booster::SetLocalization() {
    const std::string prefix = "Booster/b_" + std::to_string(itemID);
    name = prefix + "_name";
    desc = prefix + "_desc";
    descAdditional = prefix + "_desca";
}

void Booster::ChangeCount(int16_t value, bool add) {
    // The sum is made on unsigned values and cut back to 16 bits, so a negative value subtracts: 5
    // and -3 give 65538, which becomes 2. Going past 32767 wraps to a negative count, which then
    // reads as not owned.
    count = add ? static_cast<int16_t>(static_cast<uint16_t>(count) + static_cast<uint16_t>(value))
                : value;
    IsBuyed = count > 0;
}

bool Booster::IsUsedByLocalUser() const {
    const auto& slot = LocalUser::BoosterSlot();
    // Without a booster slot the answer is false.
    return slot && slot->IsSet(this);
}
