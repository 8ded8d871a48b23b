#pragma once
// The info panel of a weapon or weapon part: name, characteristic labels,
// modifier icons, the objects shown only when the item is usable at the
// player's level, and the item's model in the menu's 3D viewer (shown while
// the panel is enabled). BaseWeaponInfo adds power, maximum power, the
// ammunition and critical chance.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "game/equipment_ui/additional_values_panel.h"
#include "game/equipment_ui/characteristic_labels.h"
#include "game/profile/kx_item.h"
#include "game/profile/weapon.h"

namespace engine::ui {
class UILabel;
class UILocalize;
class UILocalizeParams;
}  // namespace engine::ui

namespace GameUI {

// What the panel does without knowing the item's exact kind.
class KXItemInfoPanelBase : public engine::Component {
public:
    KXItemInfoPanelBase() = default;
    KXItemInfoPanelBase(const KXItemInfoPanelBase&) = default;

    engine::Ref<engine::ui::UILocalize> _nameLoc;
    engine::Ref<Additional::AmmoCharacteristicLabel> _ammoLabel;
    engine::Ref<Additional::CharacteristicLabel> _firerateLabel;
    engine::Ref<Additional::CharacteristicLabel> _critChanceLabel;
    engine::Ref<Additional::CharacteristicLabel> _movementSpeed;  // may be absent
    engine::Ref<Additional::CharacteristicLabel> _rangeLabel;
    engine::Ref<Additional::CharacteristicLabel> _damageLabel;
    engine::Ref<Additional::CharacteristicLabel> _accuracyLabel;
    std::vector<engine::Ref<engine::GameObject>> _showItOnlyForUnlockedByLevel;
    engine::Ref<AdditionalValuesPanel> _additionalValuesPanel;

    Additional::AmmoCharacteristicLabel* AmmoLabel() const { return _ammoLabel.Get(); }
    Additional::CharacteristicLabel* CritChanceLabel() const { return _critChanceLabel.Get(); }
    Additional::CharacteristicLabel* MovementSpeed() const { return _movementSpeed.Get(); }
    Additional::CharacteristicLabel* DamageLabel() const { return _damageLabel.Get(); }
    Additional::CharacteristicLabel* FirerateLabel() const { return _firerateLabel.Get(); }
    Additional::CharacteristicLabel* RangeLabel() const { return _rangeLabel.Get(); }
    Additional::CharacteristicLabel* AccuracyLabel() const { return _accuracyLabel.Get(); }

    // The visibility rule of the level-gated objects; no item changes nothing.
    static void UpdateCharacteristicPanelsStates(
        const KXItem* item, const std::vector<engine::Ref<engine::GameObject>>& objects);

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnCloned(const engine::CloneMap& map) override;

    // The steps of Fill on the shown item, in order.
    void FillSteps(const std::shared_ptr<KXItem>& item,
                   const IItemWithWeaponCharacteristics& characteristics);
    virtual void FillName(const KXItem& item);
    virtual void FillLeftPanel(const KXItem& item);
    virtual void FillRightPanel(const IItemWithWeaponCharacteristics& item);
    void FillMovementSpeedCharacteristic(const KXItem& item);
    void FillAimPanel(const KXItem& item);
};

template <class T>
class BaseKXItemInfoPanel : public KXItemInfoPanelBase {
public:
    using BuyCallback = std::function<void(const std::shared_ptr<T>&)>;

    BaseKXItemInfoPanel() = default;
    BaseKXItemInfoPanel(const BaseKXItemInfoPanel&) = default;

    std::shared_ptr<T> CurrentKXItem;
    BuyCallback _onBuyBtnClicked;

    // [SECTION] Virtual operations, in slot order.
    virtual void InitCallbacks(BuyCallback buy) { _onBuyBtnClicked = std::move(buy); }
    virtual void Init(const std::shared_ptr<T>& item) { CurrentKXItem = item; }
    virtual void Fill() {
        if (CurrentKXItem)
            FillSteps(CurrentKXItem, *CurrentKXItem);
    }

    void OnBuyBtnClicked() {
        if (_onBuyBtnClicked && CurrentKXItem)
            _onBuyBtnClicked(CurrentKXItem);
    }
};

class BaseWeaponInfo : public BaseKXItemInfoPanel<Weapon> {
public:
    static constexpr const char* MAX_POWER_ACHIEVED_TERM = "Gui/txtMaxPowAchieved";
    static constexpr const char* MAX_POWER_VALUE_TERM = "Gui/txtMaxPowValue";

    BaseWeaponInfo() = default;
    BaseWeaponInfo(const BaseWeaponInfo&) = default;

    engine::Ref<engine::ui::UILabel> _powerLabel;
    engine::Ref<engine::GameObject> _maxPowerPanelGO;
    engine::Ref<engine::ui::UILabel> _maxPowerLabel;
    engine::Ref<engine::ui::UILocalize> _maxPowerLoc;
    engine::Ref<engine::ui::UILocalizeParams> _maxPowerValue;
    std::function<void(const std::shared_ptr<Weapon>&)> _onUpgradeClicked;

    const std::shared_ptr<Weapon>& CurrentWeapon() const { return CurrentKXItem; }

    void Fill() override;
    void FillPower();
    void FillMaxPowerLabel(int32_t current, int32_t maximum);
    void FillMaxPowerWithNotLocalizedText(const std::string& text);
    void SetMaxPowerPanelState(bool shown);

protected:
    void FillLeftPanel(const KXItem& item) override;
    void OnCloned(const engine::CloneMap& map) override;
};

}  // namespace GameUI
