#pragma once
// The HUD's weapon panel: the current weapon's picture and ammunition, the
// reload, aim and weapon-jump buttons, and the two ways of switching
// weapons the player chooses in the options (one button per slot, or a
// swipe over the current weapon). A scheme only asks for a weapon; the
// panel checks the slot with the firing controller and takes it there.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/event.h"
#include "engine/core/object.h"
#include "game/battle_ui/base_hud_object.h"
#include "game/battle_ui/fresh.h"
#include "game/foundation/options_manager.h"

namespace engine::ui {
class UIButton;
class UILabel;
class UISprite;
}  // namespace engine::ui

class CombatWeapon;
class ShotController;

namespace GameUI::HUD {

class WeaponSwitchSchemeBase : public BaseHUDObject {
public:
    WeaponSwitchSchemeBase() = default;
    WeaponSwitchSchemeBase(const WeaponSwitchSchemeBase& other) : BaseHUDObject(other) {}

    engine::Event<int32_t> OnWeaponChange;       // a step of +1 or -1
    engine::Event<int32_t> OnWeaponChangeIndex;  // a slot index

    // A gesture on the scheme is under way: the controls are blocked.
    bool IsProcessing() const { return _isProcessing; }

    virtual ::WeaponSwitchScheme SchemeType() const = 0;
    virtual void Init(CombatWeapon* current) = 0;
    virtual void ResetAfterRespawnOrSchemeChanging(CombatWeapon* current) = 0;
    virtual void Refill(CombatWeapon* current) = 0;
    virtual void SetState(bool state);
    virtual void OnCombatWeaponChanged(CombatWeapon* weapon) = 0;
    virtual void SetAmmo(int32_t loaded, int32_t reserve) = 0;
    virtual void SetAmmoLabelsState(bool state) = 0;
    virtual void SetWeaponTexture(const std::string& sprite) = 0;
    virtual void OnAmmoPicked() {}
    virtual void Dispose() {}

    // For buttons bound in the template.
    void Forward() { DispatchChangeWeaponEvent(1); }
    void Backward() { DispatchChangeWeaponEvent(-1); }
    // Dropped without a listener, in the tutorial, during a taunt or a
    // grenade throw.
    void DispatchChangeWeaponEvent(int32_t offset);
    void DispatchChangeWeaponIndexEvent(int32_t index);

protected:
    static bool GestureAllowed();
    void OnDestroy() override { Dispose(); }

    bool _isProcessing = false;
};

// One look of a slot button: selected or not.
class HUDWeaponSwitcherButtonsSchemeState final : public BaseHUDObject {
public:
    HUDWeaponSwitcherButtonsSchemeState() = default;
    HUDWeaponSwitcherButtonsSchemeState(const HUDWeaponSwitcherButtonsSchemeState&) = default;

    engine::Ref<engine::ui::UISprite> _wpnTexture;
    engine::Ref<engine::ui::UILabel> _wpnAmmoLabel;
    engine::Ref<engine::GameObject> _infinityAmmoIconObj;
    glm::vec2 _maxWeaponSpriteSize{560.0f, 180.0f};

    // True: the no-ammunition sign in place of the count.
    void SetInfinityState(bool infinite);
    void SetAmmoText(const std::string& text);
    void SetWeaponTexture(const std::string& sprite);
    void SetState(bool state);

protected:
    void OnCloned(const engine::CloneMap& map) override;
};

class HUDWeaponSwitcherButtonsSchemeItem final : public BaseHUDObject {
public:
    using SelectWeaponItem = std::function<void(HUDWeaponSwitcherButtonsSchemeItem*)>;

    HUDWeaponSwitcherButtonsSchemeItem() = default;
    HUDWeaponSwitcherButtonsSchemeItem(const HUDWeaponSwitcherButtonsSchemeItem& other)
        : BaseHUDObject(other),
          _activeState(other._activeState),
          _inactiveState(other._inactiveState) {}

    engine::Ref<HUDWeaponSwitcherButtonsSchemeState> _activeState, _inactiveState;

    // The slot's weapon (its index and id) and what a tap calls.
    void Init(const CombatWeapon& weapon, SelectWeaponItem onSelect);
    int32_t WeaponIndex() const { return _weaponIndex; }
    int32_t WeaponID() const { return _weaponID; }
    bool Selected() const { return _selected; }
    void SetAmmo(int32_t loaded, int32_t reserve);
    void SetInfinityState(bool infinite);
    void SetWeaponTexture(const std::string& sprite);
    void SetState(bool selected);
    // Bound to the item's button.
    void OnSelect();
    void Dispose() { _onSelectHandler = nullptr; }

protected:
    void OnCloned(const engine::CloneMap& map) override;

private:
    SelectWeaponItem _onSelectHandler;
    int32_t _weaponIndex = -1;
    int32_t _weaponID = -1;
    bool _selected = false;
};

class HUDWeaponSwitcherButtonsScheme final : public WeaponSwitchSchemeBase {
public:
    HUDWeaponSwitcherButtonsScheme() = default;
    HUDWeaponSwitcherButtonsScheme(const HUDWeaponSwitcherButtonsScheme&) = default;

    // Item i shows slot i.
    std::vector<engine::Ref<HUDWeaponSwitcherButtonsSchemeItem>> _items;

    ::WeaponSwitchScheme SchemeType() const override { return ::WeaponSwitchScheme::Buttons; }
    void Init(CombatWeapon* current) override { Refill(current); }
    void ResetAfterRespawnOrSchemeChanging(CombatWeapon* current) override { Refill(current); }
    void Refill(CombatWeapon* current) override;
    void OnCombatWeaponChanged(CombatWeapon* weapon) override;
    void SetAmmo(int32_t loaded, int32_t reserve) override;
    void SetAmmoLabelsState(bool state) override;
    void SetWeaponTexture(const std::string& sprite) override;
    void OnAmmoPicked() override;
    void Dispose() override;

    // The item of the selected weapon's slot; null without one (an index
    // beyond the items is reported).
    HUDWeaponSwitcherButtonsSchemeItem* CurrentItem() const;
    int32_t CurrentIndex() const { return _currentIndex; }

protected:
    void OnCloned(const engine::CloneMap& map) override;

private:
    int32_t _currentIndex = -1;
    int32_t _currentID = -1;
};

class HUDWeaponSwitcherSwipeScheme final : public WeaponSwitchSchemeBase {
public:
    HUDWeaponSwitcherSwipeScheme() = default;
    HUDWeaponSwitcherSwipeScheme(const HUDWeaponSwitcherSwipeScheme&) = default;

    float _swipeThreshold = 30.0f;
    engine::Ref<engine::ui::UILabel> _ammoLabel;
    engine::Ref<engine::ui::UISprite> _weaponTexture;
    glm::vec2 _maxWeaponSpriteSize{560.0f, 180.0f};

    ::WeaponSwitchScheme SchemeType() const override { return ::WeaponSwitchScheme::Swipe; }
    void Init(CombatWeapon* current) override;
    void ResetAfterRespawnOrSchemeChanging(CombatWeapon* current) override;
    void Refill(CombatWeapon*) override {}
    void OnCombatWeaponChanged(CombatWeapon*) override {}
    void SetAmmo(int32_t loaded, int32_t reserve) override;
    void SetAmmoLabelsState(bool state) override;
    // Throws std::runtime_error without its picture.
    void SetWeaponTexture(const std::string& sprite) override;
    void Dispose() override;

    // The gesture, as the toolkit's listener reports it.
    void OnPressed(bool pressed) { _isProcessing = pressed; }
    void OnDragStart();
    void OnDrag(glm::vec2 delta);
    void OnDragEnd() { _isProcessing = false; }

protected:
    void OnCloned(const engine::CloneMap& map) override;

private:
    engine::Ref<engine::GameObject> _bulletLabelObj;
    float _swipeXAxisDistance = 0;
    bool _isLastSwipeProcessed = true;
    Fresh<engine::Subscriptions> _listenerEvents;
};

class HUDWeaponPanel final : public BaseHUDObject {
public:
    static constexpr int32_t MAX_WEAPON_COUNT = 3;

    HUDWeaponPanel() = default;
    HUDWeaponPanel(const HUDWeaponPanel& other)
        : BaseHUDObject(other),
          _zoomBtnObj(other._zoomBtnObj),
          _reloadBtn(other._reloadBtn),
          _schemes(other._schemes),
          _shotgunJumpBtn(other._shotgunJumpBtn) {}

    // [SECTION] Set in the HUD template.
    engine::Ref<engine::GameObject> _zoomBtnObj;
    engine::Ref<engine::ui::UIButton> _reloadBtn;
    std::vector<engine::Ref<WeaponSwitchSchemeBase>> _schemes;
    engine::Ref<engine::ui::UIButton> _shotgunJumpBtn;

    // [SECTION] What the HUD controller calls.
    // Needs the firing controller; without one it waits for a later call.
    void Init();
    bool Inited() const { return _inited; }
    void ReinitForNewSpawn();
    void ChangeSwitchScheme(::WeaponSwitchScheme scheme);
    void SetScheme(::WeaponSwitchScheme scheme) { ChangeSwitchScheme(scheme); }
    void Refill();
    void HideReloadButton();
    void ShowReloadButton();
    bool IsProcessing() const;
    int32_t CurrentWeaponID() const { return _curWeaponID; }
    int32_t WeaponIndex() const { return weaponIndex; }
    WeaponSwitchSchemeBase* CurrentScheme() const { return _currentScheme.Get(); }

    // [SECTION] Buttons bound in the template.
    // Not during a taunt or a grenade throw.
    void OnReloadBtnClicked();
    void OnShotgunJumpBtnClicked();

protected:
    void OnCloned(const engine::CloneMap& map) override;
    void OnDestroy() override;

private:
    void FollowWeapon(CombatWeapon* weapon);
    // Picture, ammunition, aim button, labels and reload button; a missing
    // weapon or catalogue entry ends the update with an error.
    void UpdateView();
    void UpdateAmmo();
    void UpdateZoomButton();
    void SetReloadEnabled(bool enabled);
    void ChangeWeapon(int32_t offset);
    void ChangeWeaponIndex(int32_t index);
    void TakeSlot(int32_t index);

    engine::Ref<WeaponSwitchSchemeBase> _currentScheme;
    int32_t _curWeaponID = 0;
    int32_t weaponIndex = 0;
    bool _inited = false;
    Fresh<engine::Subscriptions> _shotEvents;
    Fresh<engine::Subscriptions> _weaponEvents;
    Fresh<engine::Subscriptions> _schemeEvents;
};

// The catalogue weapon's icon for a battle weapon id; empty without one.
std::string WeaponIconSprite(int32_t weaponID);

}  // namespace GameUI::HUD

namespace GameUI {

class HUDController;

// Adds the weapon panel with both schemes under the HUD's root and gives it
// to its controller.
void BuildWeaponPanel(engine::GameObject* hud, HUDController* ctrl);

}  // namespace GameUI
