/*
 * Turns a catalogue record into a wear item, deriving its text keys and icon path from the wear
 * kind and sname. Questions about dressing, and the dressing itself, go to the local user's view.
 */
#include "game/profile/wear.h"

#include "game/profile/local_user.h"
#include "game/profile/player_view.h"

#include "game/profile/base_upgrade.h"

namespace GameLogic::JSON {

JSON_Wear JSON_Wear::Read(catalogue::Value value, const catalogue::KeyPath& at) {
    JSON_Wear r;
    catalogue::ForEachMember(
        value, at, [&](std::string_view key, catalogue::Value v, const catalogue::KeyPath& p) {
            // The shared item fields get the first look at each key; only what they do not take is
            // compared with the wear's own keys.
            if (r.ReadBaseMember(key, v, p))
                return;
            if (key == "w_id")
                catalogue::Read(v, r.w_id, p);
            else if (key == "wt")
                catalogue::Read(v, r.wt, p);
            else if (key == "ord")
                catalogue::Read(v, r.ord, p);
        });
    return r;
}

}  // namespace GameLogic::JSON

Wear::Wear(const GameLogic::JSON::JSON_Wear& r) : KXItem(r) {
    itemID = r.w_id;
    wt = static_cast<KXWearType>(r.wt);
    // wt must be set by now, because the text keys and the icon path both contain the kind's name.
    SetLocalization();
    icoFileName = "GUI/Icons/Items/" + std::string(KXWearTypeName(wt)) + "/" + sname;
    order = r.ord;
}

std::string Wear::ResourcesModelPath() const {
    return wt == KXWearType::Others ? "Wears/" + sname : std::string();
}

void Wear::SetLocalization() {
    const std::string prefix = "Wears/wear_" + std::string(KXWearTypeName(wt)) + "_" + sname;
    name = prefix + "_name";
    desc = prefix + "_desc";
    descAdditional = prefix + "_desca";
}

bool Wear::CanBeUpgradedToNextLevel() const {
    if (!upgrade)
        return false;
    // At the last level there is no next one, and the answer is false.
    auto next = upgrade->NextLevel();
    return next && next->IsEnabled();
}

bool Wear::IsUsedByLocalUser() const {
    const auto& view = LocalUser::View();
    return view && view->IsDressed(this);
}

void Wear::EquipToLocalUser() {
    // shared_from_this needs the wear to be owned by a shared_ptr already. Without a view nothing
    // happens.
    if (const auto& view = LocalUser::View())
        view->DressUp(std::static_pointer_cast<Wear>(shared_from_this()));
}
