// The equipment web calls: one GET per change with the whole state of the
// family (weapons, taunts, worn items) or the one changed slot (grenades,
// boosters). Answers are ignored but one: the slots changed already and
// report to the game-logic server themselves, and an undress the web API
// refuses puts the wear back on.

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"

#include "game/net/ajax.h"
#include "game/net/json_helper.h"
#include "game/net/request_keys.h"
#include "game/net/web_urls.h"
#include "game/profile/equipment_slots.h"
#include "game/profile/local_user.h"
#include "game/profile/player_view.h"
#include "game/profile/weapon_slot.h"
#include "game/profile/wear.h"

namespace {

void ViewOnChanged(const AjaxResult&, AjaxRequest&) {}

void SendEquipment(std::string url) {
    Ajax::Request(std::move(url), &ViewOnChanged);
}

std::string SlotKey(std::string_view key, int32_t slot) {
    return std::string(key) + std::to_string(slot) + "=";
}

}  // namespace

void LocalUser::WeaponOnSet(const std::shared_ptr<Weapon>&, const std::shared_ptr<Weapon>&,
                            bool isChangeIds) {
    WeaponOnChange(isChangeIds);
}

void LocalUser::WeaponOnChange(bool isChangeIds) {
    const auto& slot = WeaponSlot();
    if (!isChangeIds || !slot)
        return;
    std::string url = WebUrls::USER_SET_WEAPON_URL();
    for (int32_t n = 1; n <= WeaponSlot::SLOTS_COUNT; ++n)
        url += RequestKeys::Param("&i" + std::to_string(n) + "=", slot->WeaponID(n));
    SendEquipment(std::move(url));
}

void LocalUser::SendTaunts(const LocalTauntSlot& slot) {
    std::string url = WebUrls::USER_SET_TAUNT_URL();
    for (int32_t n = 0; n < 3; ++n) {
        const auto& taunt = slot.SlotField(n);
        const int32_t id = !taunt || taunt->IsDefault() ? 0 : slot.TauntID(n);
        url += RequestKeys::Param("&i" + std::to_string(n + 1) + "=", id);
    }
    SendEquipment(std::move(url));
}

void LocalUser::TauntOnSet() {
    if (const auto& slot = TauntSlot())
        SendTaunts(*slot);
}

void LocalUser::OnGrenadeSet(const std::shared_ptr<Grenade>& newG) {
    if (!newG)
        return;
    SendEquipment(
        WebUrls::SET_GRENADE_URL() +
        RequestKeys::Param(SlotKey(RequestKeys::GrenadeSlot, newG->Slot()), newG->ItemID()));
}

void LocalUser::OnBoosterSet(const std::shared_ptr<Booster>& newB) {
    if (!newB)
        return;
    SendEquipment(
        WebUrls::SET_BOOSTER_URL() +
        RequestKeys::Param(SlotKey(RequestKeys::BoosterSlot, newB->Slot), newB->ItemID()));
}

namespace {

std::string SetViewUrl(const LocalPlayerView& view) {
    std::string url = WebUrls::USER_SET_VIEW_URL();
    url += RequestKeys::Param("&hat=", view.HatID());
    url += RequestKeys::Param("&mask=", view.MaskID());
    url += RequestKeys::Param("&gloves=", view.GlovesID());
    url += RequestKeys::Param("&shirt=", view.ShirtID());
    url += RequestKeys::Param("&pants=", view.PantsID());
    url += RequestKeys::Param("&boots=", view.BootsID());
    url += RequestKeys::Param("&backpack=", view.BackpackID());
    url += RequestKeys::Param("&other=", view.OtherID());
    url += RequestKeys::Param("&head=", view.HeadID());
    return url;
}

}  // namespace

// The handlers live in the slot's own events and speak only while the slot
// is the profile's current one: a stale slot sends nothing.
void LocalUser::SendSetViewChanges() {
    if (const auto& view = View())
        SendEquipment(SetViewUrl(*view));
}

void LocalUser::WireView(LocalPlayerView& view) {
    // Only the profile's current view calls: a replaced one stays silent.
    auto send = [v = &view](auto&&...) {
        if (View().get() == v)
            SendSetViewChanges();
    };
    view.LocalViewOnDressUp += send;
    view.LocalViewOnAssemblageDressUp += send;
    view.LocalViewOnAssemblageUnressUp += send;
    view.LocalViewOnUndressUpAll += send;
    // A refused undress puts the wear back through the view, so the
    // game-logic server and the web API hear it again; a kind dressed
    // meanwhile stays as it is. A failed connection is the runner's to retry.
    view.LocalViewOnUnDress += [v = &view](const std::shared_ptr<Wear>& taken) {
        if (View().get() != v)
            return;
        Ajax::Request(SetViewUrl(*v), [v, taken](const AjaxResult& result, AjaxRequest&) {
            const nlohmann::json answer = nlohmann::json::parse(result.ToString(), nullptr, false);
            if (JSONHelper::IsResultTrue(answer) || View().get() != v || !taken ||
                v->IsTypeDressed(taken->WearType()))
                return;
            engine::Log::Warning("[LocalUser] the undress of wear {} was refused: {}",
                                 taken->ItemID(), result.ToString());
            v->DressUp(taken);
        });
    };
}

void LocalUser::WireWeaponSlot(LocalWeaponSlot& slot) {
    auto current = [s = &slot] { return WeaponSlot().get() == s; };
    slot.OnSet +=
        [current](const std::shared_ptr<Weapon>& n, const std::shared_ptr<Weapon>& p, bool c) {
            if (current())
                WeaponOnSet(n, p, c);
        };
    slot.OnSlotFullySet += [current](const LocalWeaponSlot::Weapons&, bool c) {
        if (current())
            WeaponOnChange(c);
    };
    slot.OnUnset += [current](const std::shared_ptr<Weapon>&, bool c) {
        if (current())
            WeaponOnChange(c);
    };
}

void LocalUser::WireTauntSlot(LocalTauntSlot& slot) {
    auto current = [s = &slot] { return TauntSlot().get() == s; };
    slot.OnSet += [current](const TauntSlot::TauntPtr&, const TauntSlot::TauntPtr&, int32_t) {
        if (current())
            TauntOnSet();
    };
    slot.OnUnSet += [current](const TauntSlot::TauntPtr&, int32_t) {
        if (current())
            TauntOnSet();
    };
}

void LocalUser::WireGrenadeSlot(LocalGrenadeSlot& slot) {
    // Taking a grenade out is not told to the web API.
    slot.OnSet +=
        [s = &slot](const std::shared_ptr<Grenade>& g, const std::shared_ptr<Grenade>&, bool) {
            if (GrenadeSlot().get() == s)
                OnGrenadeSet(g);
        };
}

void LocalUser::WireBoosterSlot(LocalBoosterSlot& slot) {
    slot.OnSet +=
        [s = &slot](const std::shared_ptr<Booster>& b, const std::shared_ptr<Booster>&, bool) {
            if (BoosterSlot().get() == s)
                OnBoosterSet(b);
        };
}
