/*
 * Keeps the weapon part of the HUD in step with the firing controller and turns taps and swipes
 * into weapon changes. A gesture makes the active scheme raise an event, the panel wraps the slot
 * and hands it to ShotController, and the picture follows when the controller reports the new
 * weapon back. Separate subscription groups follow the controller, the weapon in hand and the
 * active scheme, so each can be replaced without touching the others. Init has to find a
 * ShotController before the panel hears of weapon changes at all.
 */
#include "game/battle_ui/hud_weapon_panel.h"

#include <cmath>
#include <stdexcept>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_event_listener.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_sprite.h"
#include "game/battle/combat_player.h"
#include "game/battle/player_manager.h"
#include "game/battle_ui/game_hud.h"
#include "game/profile/weapon.h"
#include "game/shop/shop_manager.h"
#include "game/soldier/cameras/soldier_camera_extension.h"
#include "game/ui/ref_remap.h"
#include "game/weapons/shooting/shot_controller.h"

namespace GameUI::HUD {
namespace {

// Ignores null and leaves an object alone when it already has the wanted state, so callers can
// pass unset references and repeat the call on every refresh.
void SetActive(engine::GameObject* go, bool active) {
    if (go && go->activeSelf() != active)
        go->SetActive(active);
}

std::string AmmoText(int32_t loaded, int32_t reserve) {
    return std::to_string(loaded) + "/" + std::to_string(reserve);
}

// A missing roster or local player counts as not being a zombie, so UpdateView then still insists
// on a weapon and an icon.
bool LocalIsZombie() {
    KXPlayerManager* roster = PlayerManager::Instance();
    CombatPlayer* local = roster ? roster->LocalPlayer() : nullptr;
    return local && local->IsZombie();
}

// A slot index wrapped into the three slots: a floating-point repeat,
// truncated, so -1 is 2 and 3 is 0.
int32_t WrapSlot(int32_t i) {
    const float n = static_cast<float>(HUDWeaponPanel::MAX_WEAPON_COUNT);
    const float v = static_cast<float>(i);
    // For -1 the quotient is about -0.33 and its floor -1, so the result is -1 + 3 = 2. The
    // integer remainder operator would give -1 there, which is no slot. For 4 the floor is 1 and
    // the result 4 - 3 = 1.
    return static_cast<int32_t>(v - std::floor(v / n) * n);
}

}  // namespace

std::string WeaponIconSprite(int32_t weaponID) {
    ShopManager* shop = ShopManager::Instance();
    if (!shop)
        return {};
    // The first catalogue entry with the id wins. An entry whose icon name is empty looks the same
    // to the caller as a missing one, and UpdateView reports both as an error.
    for (const auto& weapon : shop->Weapons())
        if (weapon && weapon->WeaponID() == weaponID)
            return weapon->IcoFileName();
    return {};
}

// [SECTION] Scheme base

void WeaponSwitchSchemeBase::SetState(bool state) {
    SetActive(gameObject(), state);
}

bool WeaponSwitchSchemeBase::GestureAllowed() {
    if (GameHUD::TutorialActive())
        return false;
    // Without a ShotController there is no taunt or throw to wait for, so the gesture passes;
    // TakeSlot then drops it for want of a controller.
    ShotController* shots = ShotController::Instance();
    return !(shots && (shots->IsTauntPlaying() || shots->IsThrowingGrenade()));
}

void WeaponSwitchSchemeBase::DispatchChangeWeaponEvent(int32_t offset) {
    if (!OnWeaponChange.Empty() && GestureAllowed())
        OnWeaponChange(offset);
}

void WeaponSwitchSchemeBase::DispatchChangeWeaponIndexEvent(int32_t index) {
    if (!OnWeaponChangeIndex.Empty() && GestureAllowed())
        OnWeaponChangeIndex(index);
}

// [SECTION] Slot buttons

void HUDWeaponSwitcherButtonsSchemeState::SetInfinityState(bool infinite) {
    if (engine::ui::UILabel* label = _wpnAmmoLabel.Get())
        SetActive(label->gameObject(), !infinite);
    SetActive(_infinityAmmoIconObj.Get(), infinite);
}

void HUDWeaponSwitcherButtonsSchemeState::SetAmmoText(const std::string& text) {
    if (engine::ui::UILabel* label = _wpnAmmoLabel.Get())
        label->SetText(text);
}

void HUDWeaponSwitcherButtonsSchemeState::SetWeaponTexture(const std::string& sprite) {
    if (engine::ui::UISprite* picture = _wpnTexture.Get())
        picture->SetSpriteName(sprite);
}

void HUDWeaponSwitcherButtonsSchemeState::SetState(bool state) {
    SetActive(gameObject(), state);
}

void HUDWeaponSwitcherButtonsSchemeState::OnCloned(const engine::CloneMap& map) {
    RemapRef(_wpnTexture, map);
    RemapRef(_wpnAmmoLabel, map);
    RemapRef(_infinityAmmoIconObj, map);
}

void HUDWeaponSwitcherButtonsSchemeItem::Init(const CombatWeapon& weapon,
                                              SelectWeaponItem onSelect) {
    _weaponIndex = weapon.Index();
    _weaponID = weapon.WeaponID();
    // The handler captures the scheme that filled this item. The item's copy constructor leaves it
    // out, so a clone ignores taps until its own scheme calls Init.
    _onSelectHandler = std::move(onSelect);
}

void HUDWeaponSwitcherButtonsSchemeItem::SetAmmo(int32_t loaded, int32_t reserve) {
    const std::string text = AmmoText(loaded, reserve);
    // Both looks are written, the hidden one too, so SetState only has to switch visibility and
    // never shows an outdated count.
    for (auto* look : {_activeState.Get(), _inactiveState.Get()})
        if (look)
            look->SetAmmoText(text);
}

void HUDWeaponSwitcherButtonsSchemeItem::SetInfinityState(bool infinite) {
    for (auto* look : {_activeState.Get(), _inactiveState.Get()})
        if (look)
            look->SetInfinityState(infinite);
}

void HUDWeaponSwitcherButtonsSchemeItem::SetWeaponTexture(const std::string& sprite) {
    for (auto* look : {_activeState.Get(), _inactiveState.Get()})
        if (look)
            look->SetWeaponTexture(sprite);
}

void HUDWeaponSwitcherButtonsSchemeItem::SetState(bool selected) {
    // The two looks are always set to opposite states, so one call both shows the right look and
    // hides the other; either reference may be missing.
    _selected = selected;
    if (auto* on = _activeState.Get())
        on->SetState(selected);
    if (auto* off = _inactiveState.Get())
        off->SetState(!selected);
}

void HUDWeaponSwitcherButtonsSchemeItem::OnSelect() {
    if (_onSelectHandler)
        _onSelectHandler(this);
}

void HUDWeaponSwitcherButtonsSchemeItem::OnCloned(const engine::CloneMap& map) {
    RemapRef(_activeState, map);
    RemapRef(_inactiveState, map);
}

void HUDWeaponSwitcherButtonsScheme::Refill(CombatWeapon* current) {
    // A grenade is not given a slot here: the scheme keeps the index it had, and the highlight
    // stays on the last ordinary weapon.
    if (!current || current->Type() == WeaponType::GRENADE)
        return;
    _currentIndex = current->Index();
    _currentID = current->WeaponID();
    ShotController* shots = ShotController::Instance();
    if (!shots)
        return;
    const auto& weapons = shots->Weapons();
    // Items and weapons are paired by position and the shorter list sets the limit: with three
    // items and two weapons, the third item keeps its former contents and has no new handler.
    for (size_t i = 0; i < _items.size() && i < weapons.size(); ++i) {
        HUDWeaponSwitcherButtonsSchemeItem* item = _items[i].Get();
        const CombatWeapon* weapon = weapons[i].get();
        if (!item || !weapon)
            continue;
        // The lambda reads the index when the tap comes, from the item itself, so it follows
        // whatever weapon the latest Init stored there.
        item->Init(*weapon, [this](HUDWeaponSwitcherButtonsSchemeItem* tapped) {
            DispatchChangeWeaponIndexEvent(tapped->WeaponIndex());
        });
        item->SetAmmo(weapon->LoadedAmmo(), weapon->AmmoReserve());
        item->SetInfinityState(!weapon->CanHaveAmmo());
        item->SetWeaponTexture(WeaponIconSprite(weapon->WeaponID()));
        item->SetState(weapon->Index() == _currentIndex);
    }
}

HUDWeaponSwitcherButtonsSchemeItem* HUDWeaponSwitcherButtonsScheme::CurrentItem() const {
    // An index of -1 means that no weapon has been taken yet, which is an ordinary state and is
    // not logged. An index past the end means that weapons and items disagree, so it is.
    if (_items.empty() || _currentIndex < 0)
        return nullptr;
    if (_currentIndex >= static_cast<int32_t>(_items.size())) {
        engine::Log::Error(
            "[HUDWeaponSwitcherButtonsScheme._CurrentItem getter] Index is out of range. "
            "Index={0}, Current wpn id={1}, schemes count={2}",
            _currentIndex, _currentID, _items.size());
        return nullptr;
    }
    return _items[static_cast<size_t>(_currentIndex)].Get();
}

void HUDWeaponSwitcherButtonsScheme::OnCombatWeaponChanged(CombatWeapon* weapon) {
    if (!weapon || weapon->Type() == WeaponType::GRENADE || weapon->Index() == _currentIndex)
        return;
    // The old item has to be deselected before _currentIndex moves, because CurrentItem finds it
    // through that index. In the other order the old slot would stay highlighted beside the new
    // one.
    if (HUDWeaponSwitcherButtonsSchemeItem* item = CurrentItem())
        item->SetState(false);
    _currentIndex = weapon->Index();
    _currentID = weapon->WeaponID();
    if (HUDWeaponSwitcherButtonsSchemeItem* item = CurrentItem())
        item->SetState(true);
}

void HUDWeaponSwitcherButtonsScheme::OnAmmoPicked() {
    ShotController* shots = ShotController::Instance();
    if (!shots)
        return;
    const auto& weapons = shots->Weapons();
    // Goes through all paired slots, unlike SetAmmo, which reaches the current item only; the
    // counts of unselected weapons are brought up to date here as well.
    for (size_t i = 0; i < _items.size() && i < weapons.size(); ++i)
        if (HUDWeaponSwitcherButtonsSchemeItem* item = _items[i].Get(); item && weapons[i]) {
            item->SetAmmo(weapons[i]->LoadedAmmo(), weapons[i]->AmmoReserve());
            item->SetInfinityState(!weapons[i]->CanHaveAmmo());
        }
}

void HUDWeaponSwitcherButtonsScheme::SetAmmo(int32_t loaded, int32_t reserve) {
    if (HUDWeaponSwitcherButtonsSchemeItem* item = CurrentItem())
        item->SetAmmo(loaded, reserve);
}

void HUDWeaponSwitcherButtonsScheme::SetAmmoLabelsState(bool state) {
    // The flag is turned round on the way: labels on means infinity off, so the count and the sign
    // are never asked for together.
    if (HUDWeaponSwitcherButtonsSchemeItem* item = CurrentItem())
        item->SetInfinityState(!state);
}

void HUDWeaponSwitcherButtonsScheme::SetWeaponTexture(const std::string& sprite) {
    if (HUDWeaponSwitcherButtonsSchemeItem* item = CurrentItem())
        item->SetWeaponTexture(sprite);
}

void HUDWeaponSwitcherButtonsScheme::Dispose() {
    for (auto& item : _items)
        if (item)
            item->Dispose();
}

void HUDWeaponSwitcherButtonsScheme::OnCloned(const engine::CloneMap& map) {
    for (auto& item : _items)
        RemapRef(item, map);
}

// [SECTION] Swipe

void HUDWeaponSwitcherSwipeScheme::Init(CombatWeapon*) {
    if (engine::ui::UILabel* label = _ammoLabel.Get())
        _bulletLabelObj = label->gameObject();
    // Earlier subscriptions go first, so a second Init does not leave two sets of handlers, which
    // would add each drag movement twice.
    _listenerEvents->Clear();
    engine::ui::UIEventListener* listener = engine::ui::UIEventListener::Get(gameObject());
    *_listenerEvents +=
        listener->onPress.Subscribe([this](engine::GameObject*, bool on) { OnPressed(on); });
    *_listenerEvents +=
        listener->onDragStart.Subscribe([this](engine::GameObject*) { OnDragStart(); });
    *_listenerEvents +=
        listener->onDrag.Subscribe([this](engine::GameObject*, glm::vec2 delta) { OnDrag(delta); });
    *_listenerEvents += listener->onDragEnd.Subscribe([this](engine::GameObject*) { OnDragEnd(); });
}

void HUDWeaponSwitcherSwipeScheme::ResetAfterRespawnOrSchemeChanging(CombatWeapon*) {
    // The label's object is taken from _ammoLabel again, since OnCloned remaps the label but not
    // this derived reference.
    if (engine::ui::UILabel* label = _ammoLabel.Get())
        _bulletLabelObj = label->gameObject();
}

void HUDWeaponSwitcherSwipeScheme::OnDragStart() {
    // Each drag starts with a zero distance and the right to one weapon change. The processed flag
    // is true before the first drag, so movement without a start changes nothing.
    _swipeXAxisDistance = 0;
    _isLastSwipeProcessed = false;
    _isProcessing = true;
}

void HUDWeaponSwitcherSwipeScheme::OnDrag(glm::vec2 delta) {
    // The distance is signed, so moving back cancels moving forward. With the default threshold of
    // 30, steps of 12, 10 and 9 add up to 31 and request +1, while a total of exactly 30 does
    // nothing yet.
    _swipeXAxisDistance += delta.x;
    if (_isLastSwipeProcessed || std::fabs(_swipeXAxisDistance) <= _swipeThreshold)
        return;
    // Marked before the event goes out, so one drag asks for one change at most, however long it
    // gets. A request that GestureAllowed refuses uses up the drag too.
    _isLastSwipeProcessed = true;
    DispatchChangeWeaponEvent(_swipeXAxisDistance > 0 ? 1 : -1);
}

void HUDWeaponSwitcherSwipeScheme::SetAmmo(int32_t loaded, int32_t reserve) {
    if (engine::ui::UILabel* label = _ammoLabel.Get())
        label->SetText(AmmoText(loaded, reserve));
}

void HUDWeaponSwitcherSwipeScheme::SetAmmoLabelsState(bool state) {
    SetActive(_bulletLabelObj.Get(), state);
}

void HUDWeaponSwitcherSwipeScheme::SetWeaponTexture(const std::string& sprite) {
    engine::ui::UISprite* picture = _weaponTexture.Get();
    // The exception is caught in UpdateView, which logs it and ends that refresh; another caller
    // would have to handle it.
    if (!picture)
        throw std::runtime_error("HUD _weaponTexture reference is missing");
    picture->SetSpriteName(sprite);
}

void HUDWeaponSwitcherSwipeScheme::Dispose() {
    _listenerEvents->Clear();
}

void HUDWeaponSwitcherSwipeScheme::OnCloned(const engine::CloneMap& map) {
    RemapRef(_ammoLabel, map);
    RemapRef(_weaponTexture, map);
}

// [SECTION] Panel

void HUDWeaponPanel::Init() {
    ShotController* shots = ShotController::Instance();
    if (!shots)
        return;
    _inited = true;
    // The default weapon may be null: FollowWeapon then only clears its subscriptions, and the
    // button scheme's Refill returns at once.
    CombatWeapon* first = shots->GetDefaultWeapon();
    FollowWeapon(first);
    _shotEvents->Clear();
    *_shotEvents +=
        shots->OnCurrentWeaponChanged.Subscribe([this](CombatWeapon*, CombatWeapon* weapon) {
            // The order matters. The scheme has to move its selection before UpdateView, because
            // the button scheme writes picture and count to its current item; otherwise the new
            // weapon's picture would land on the old slot.
            FollowWeapon(weapon);
            ShotController* now = ShotController::Instance();
            if (CombatWeapon* current = now ? now->CurrentWeapon() : nullptr)
                _curWeaponID = current->WeaponID();
            if (WeaponSwitchSchemeBase* scheme = _currentScheme.Get())
                scheme->OnCombatWeaponChanged(weapon);
            UpdateView();
        });
    *_shotEvents += shots->OnPickAmmo.Subscribe([this] {
        if (WeaponSwitchSchemeBase* scheme = _currentScheme.Get())
            scheme->OnAmmoPicked();
    });
    // Every scheme is prepared, including those not chosen, before ReinitForNewSpawn picks one by
    // the player's option and shows it.
    for (const auto& scheme : _schemes)
        if (scheme)
            scheme->Init(first);
    ReinitForNewSpawn();
}

void HUDWeaponPanel::FollowWeapon(CombatWeapon* weapon) {
    // Drops the previous weapon's events first, so a weapon put away can no longer refresh the
    // count or switch the reload button. The button goes off at OnReload and comes back at
    // OnWeaponReady.
    _weaponEvents->Clear();
    if (!weapon)
        return;
    *_weaponEvents += weapon->OnAmmoShot.Subscribe([this] { UpdateAmmo(); });
    *_weaponEvents += weapon->OnUpdateAmmo.Subscribe([this] { UpdateAmmo(); });
    *_weaponEvents += weapon->OnReload.Subscribe([this] { SetReloadEnabled(false); });
    *_weaponEvents += weapon->OnWeaponReady.Subscribe([this] {
        SetReloadEnabled(true);
        UpdateZoomButton();
    });
}

void HUDWeaponPanel::ReinitForNewSpawn() {
    ChangeSwitchScheme(OptionsManager::WeaponSwitchScheme());
    ShotController* shots = ShotController::Instance();
    if (CombatWeapon* first = shots ? shots->GetDefaultWeapon() : nullptr) {
        // The stored slot is the starting point for swipe steps, so it is put back to the default
        // weapon's; without such a weapon both values stay as they were.
        weaponIndex = first->Index();
        _curWeaponID = first->WeaponID();
    }
}

void HUDWeaponPanel::ChangeSwitchScheme(::WeaponSwitchScheme wanted) {
    // The old scheme is disconnected before the search, so only the chosen one can drive the
    // panel.
    _schemeEvents->Clear();
    // Starts from the present scheme as a fallback: if none has the wanted type, the loop hides
    // it, but it is shown and connected again below.
    WeaponSwitchSchemeBase* chosen = _currentScheme.Get();
    for (const auto& ref : _schemes) {
        WeaponSwitchSchemeBase* scheme = ref.Get();
        if (!scheme)
            continue;
        if (scheme->SchemeType() == wanted)
            chosen = scheme;
        else
            scheme->SetState(false);
    }
    _currentScheme = chosen;
    if (!chosen)
        return;
    chosen->SetState(true);
    *_schemeEvents +=
        chosen->OnWeaponChange.Subscribe([this](int32_t offset) { ChangeWeapon(offset); });
    *_schemeEvents +=
        chosen->OnWeaponChangeIndex.Subscribe([this](int32_t index) { ChangeWeaponIndex(index); });
    ShotController* shots = ShotController::Instance();
    if (CombatWeapon* current = shots ? shots->CurrentWeapon() : nullptr) {
        chosen->ResetAfterRespawnOrSchemeChanging(current);
        UpdateView();
    }
}

void HUDWeaponPanel::Refill() {
    WeaponSwitchSchemeBase* scheme = _currentScheme.Get();
    ShotController* shots = ShotController::Instance();
    CombatWeapon* current = shots ? shots->CurrentWeapon() : nullptr;
    if (!scheme || !current)
        return;
    scheme->ResetAfterRespawnOrSchemeChanging(current);
    UpdateView();
}

void HUDWeaponPanel::UpdateView() {
    WeaponSwitchSchemeBase* scheme = _currentScheme.Get();
    if (!scheme)
        return;
    ShotController* shots = ShotController::Instance();
    CombatWeapon* current = shots ? shots->CurrentWeapon() : nullptr;
    try {
        // A zombie's picture is left alone, so a missing weapon or icon is no error for one. For
        // others, a failure ends the refresh before the count, zoom and reload buttons are
        // touched.
        if (!LocalIsZombie()) {
            if (!current)
                throw std::runtime_error(
                    "You try to update weapon scheme texture, but current weapon is null!");
            const std::string icon = WeaponIconSprite(current->WeaponID());
            if (icon.empty())
                throw std::runtime_error("weapon with id " + std::to_string(current->WeaponID()) +
                                         " is null");
            scheme->SetWeaponTexture(icon);
        }
    } catch (const std::exception& e) {
        engine::Log::Error("[HUDWeaponPanel] {0}", e.what());
        return;
    }
    if (!current)
        return;
    UpdateAmmo();
    UpdateZoomButton();
    scheme->SetAmmoLabelsState(current->CanHaveAmmo());
    SetReloadEnabled(current->CanHaveAmmo());
}

void HUDWeaponPanel::UpdateAmmo() {
    WeaponSwitchSchemeBase* scheme = _currentScheme.Get();
    ShotController* shots = ShotController::Instance();
    CombatWeapon* current = shots ? shots->CurrentWeapon() : nullptr;
    if (scheme && current)
        scheme->SetAmmo(current->LoadedAmmo(), current->AmmoReserve());
}

void HUDWeaponPanel::UpdateZoomButton() {
    ShotController* shots = ShotController::Instance();
    SetActive(_zoomBtnObj.Get(), shots && shots->ZoomAllowed());
}

void HUDWeaponPanel::SetReloadEnabled(bool enabled) {
    // Changes whether the button responds, not whether it is shown; HideReloadButton and
    // ShowReloadButton control visibility separately.
    if (engine::ui::UIButton* button = _reloadBtn.Get(); button && button->isEnabled() != enabled)
        button->SetIsEnabled(enabled);
}

void HUDWeaponPanel::HideReloadButton() {
    if (engine::ui::UIButton* button = _reloadBtn.Get())
        SetActive(button->gameObject(), false);
}

void HUDWeaponPanel::ShowReloadButton() {
    if (engine::ui::UIButton* button = _reloadBtn.Get())
        SetActive(button->gameObject(), true);
}

bool HUDWeaponPanel::IsProcessing() const {
    const WeaponSwitchSchemeBase* scheme = _currentScheme.Get();
    return scheme && scheme->IsProcessing();
}

void HUDWeaponPanel::ChangeWeapon(int32_t offset) {
    // From slot 2 a step of +1 gives 3, which wraps to 0; from slot 0 a step of -1 wraps to 2.
    TakeSlot(WrapSlot(weaponIndex + offset));
}

void HUDWeaponPanel::ChangeWeaponIndex(int32_t index) {
    TakeSlot(WrapSlot(index));
}

void HUDWeaponPanel::TakeSlot(int32_t index) {
    ShotController* shots = ShotController::Instance();
    // A refused slot leaves weaponIndex unchanged, so the next swipe counts from the same place.
    if (!shots || !shots->CanSetWeapon(index))
        return;
    weaponIndex = index;
    // CanSetWeapon is given the slot from zero, SetWeapon from one: slot 0 is requested as 1 and
    // slot 2 as 3.
    shots->SetWeapon(index + 1);
}

void HUDWeaponPanel::OnReloadBtnClicked() {
    ShotController* shots = ShotController::Instance();
    if (!shots || shots->IsTauntPlaying() || shots->IsThrowingGrenade())
        return;
    // The button's state is not changed here; that happens when the weapon raises OnReload,
    // through FollowWeapon.
    shots->ReloadCurrentWeapon();
}

void HUDWeaponPanel::OnShotgunJumpBtnClicked() {
    ShotController* shots = ShotController::Instance();
    CombatWeapon* current = shots ? shots->CurrentWeapon() : nullptr;
    if (!current)
        return;
    // shots cannot be null here, since current was obtained through it. Weapons other than the two
    // types below ignore the button.
    auto* camera = shots->gameObject()->GetComponentInChildren<SoldierCameraExtension>();
    if (!camera)
        return;
    if (current->Type() == WeaponType::ROCKET_LAUNCHER)
        camera->MakeRocketJump();
    else if (current->Type() == WeaponType::SHOT_GUN)
        camera->MakeShotgunJump();
}

void HUDWeaponPanel::OnDestroy() {
    for (const auto& scheme : _schemes)
        if (scheme)
            scheme->Dispose();
    // The handlers capture this panel, so they must be gone before it is, or a later weapon event
    // would call into a destroyed object.
    _shotEvents->Clear();
    _weaponEvents->Clear();
    _schemeEvents->Clear();
}

void HUDWeaponPanel::OnCloned(const engine::CloneMap& map) {
    RemapRef(_zoomBtnObj, map);
    RemapRef(_reloadBtn, map);
    for (auto& scheme : _schemes)
        RemapRef(scheme, map);
    RemapRef(_shotgunJumpBtn, map);
}

}  // namespace GameUI::HUD
