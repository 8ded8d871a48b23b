// The equipment web calls: one GET per change with the whole state of the
// family (weapons, taunts) or the one changed slot (grenades, boosters).
// Answers are ignored; the slots changed already and report to the
// game-logic server themselves.

#include <string>

#include "game/net/ajax.h"
#include "game/net/request_keys.h"
#include "game/net/web_urls.h"
#include "game/profile/equipment_slots.h"
#include "game/profile/local_user.h"
#include "game/profile/player_view.h"
#include "game/profile/weapon_slot.h"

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

// The handlers live in the slot's own events and speak only while the slot
// is the profile's current one: a stale slot sends nothing.
void LocalUser::SendSetViewChanges() {
    const auto& view = View();
    if (!view)
        return;
    std::string url = WebUrls::USER_SET_VIEW_URL();
    url += RequestKeys::Param("&hat=", view->HatID());
    url += RequestKeys::Param("&mask=", view->MaskID());
    url += RequestKeys::Param("&gloves=", view->GlovesID());
    url += RequestKeys::Param("&shirt=", view->ShirtID());
    url += RequestKeys::Param("&pants=", view->PantsID());
    url += RequestKeys::Param("&boots=", view->BootsID());
    url += RequestKeys::Param("&backpack=", view->BackpackID());
    url += RequestKeys::Param("&other=", view->OtherID());
    url += RequestKeys::Param("&head=", view->HeadID());
    SendEquipment(std::move(url));
}

void LocalUser::WireView(LocalPlayerView& view) {
    // Only the profile's current view calls: a replaced one stays silent.
    auto send = [v = &view](auto&&...) {
        if (View().get() == v)
            SendSetViewChanges();
    };
    view.LocalViewOnDressUp += send;
    view.LocalViewOnUnDress += send;
    view.LocalViewOnAssemblageDressUp += send;
    view.LocalViewOnAssemblageUnressUp += send;
    view.LocalViewOnUndressUpAll += send;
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
