/*
 * Declares the step classes the runner drives and the records they pass between them. The runner
 * calls Execute with the previous step's result, and the step answers through its done handler,
 * possibly many frames later. Results travel as std::any, so giver and receiver must agree on the
 * exact type. Steps that subscribe to events derive from WindowWaitingStep, whose Dispose ends the
 * subscriptions; the two others derive directly from the base class.
 */
#pragma once
// The ten steps of the menu tutorial, in running order, and what they hand
// on. Each lays a copy of the one real button to press above the dim and
// waits for the event that proves the action happened; a step whose player
// state does not fit (nothing dropped, already owned or worn, not
// affordable, no such window in the menu) skips itself.

#include <any>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/object.h"
#include "game/tutorial/menu_tutorial_controller.h"

// Forward declarations suffice for the pointers and Refs below; the step sources include the full
// types.
class Weapon;

namespace GameUI {
class WindowBase;
class TabViewBase;
}  // namespace GameUI

namespace MenuTutorial {

// {window, tab}: what steps 0, 1 and 7 hand on.
struct WindowWithTab {
    engine::Ref<GameUI::WindowBase> Window;
    // Null when the tab was not found: step 1 then has nothing to claim, and step 8 skips.
    engine::Ref<GameUI::TabViewBase> Tab;
};
// {dropped weapon id, weapons window}: what step 3 hands on.
struct DroppedWeapon {
    // -1 stands for no weapon, and step 4 passes on empty data for it.
    int32_t WeaponId = -1;
    engine::Ref<GameUI::WindowBase> Window;
};

// The quest ID goes to step 1 and the armour ID to step 8. The caller owns the steps, while all of
// them share the one baseData.
std::vector<std::unique_ptr<BaseMenuTutorialStep>> MakeMenuTutorialSteps(
    const std::shared_ptr<BaseMenuTutorialStep::BaseData>& baseData, int32_t tutorQuestID,
    int32_t armorID);

// A step that waits for windows shown through the fader.
class WindowWaitingStep : public BaseMenuTutorialStep {
public:
    using BaseMenuTutorialStep::BaseMenuTutorialStep;
    // An override must call this one, or its subscriptions stay alive after the step has finished.
    void Dispose() override;

protected:
    // The callbacks held here capture a raw this, so they must not outlive the step.
    engine::Subscriptions _events;
};

class OpenContractsWindowStep final : public WindowWaitingStep {
public:
    using WindowWaitingStep::WindowWaitingStep;
    std::string Name() const override { return "OpenContractsWindowStep"; }
    // Completes the term "TutorialLoc/OpenContractsWindow". Steps that do not override StepLocKey
    // have an empty term.
    std::string StepLocKey() const override { return "OpenContractsWindow"; }
    void Execute(std::any additionalData, StepDone onStepDoneHandler) override;
};

class TakeTutorialContractRewardStep final : public WindowWaitingStep {
public:
    TakeTutorialContractRewardStep(std::shared_ptr<BaseData> baseData, int32_t tutorQuestID)
        : WindowWaitingStep(std::move(baseData)), _tutorQuestID(tutorQuestID) {}
    std::string Name() const override { return "TakeTutorialContractRewardStep"; }
    void Execute(std::any additionalData, StepDone onStepDoneHandler) override;

private:
    // Ends the step on both paths, with the chests tab shown.
    void Finish();
    int32_t _tutorQuestID;
    // The contracts window from step 0, kept for Finish.
    engine::Ref<GameUI::WindowBase> _window;
};

class OpenTutorChestStep final : public WindowWaitingStep {
public:
    using WindowWaitingStep::WindowWaitingStep;
    std::string Name() const override { return "OpenTutorChestStep"; }
    void Execute(std::any additionalData, StepDone onStepDoneHandler) override;
    void Dispose() override;

private:
    // Offers the unlock button if needed, then the open button; takes a Ref since the slot may
    // vanish between frames.
    engine::Task OfferChest(engine::Ref<engine::Component> slot);
};

class OpenWeaponsWindowStep final : public WindowWaitingStep {
public:
    using WindowWaitingStep::WindowWaitingStep;
    std::string Name() const override { return "OpenWeaponsWindowStep"; }
    std::string StepLocKey() const override { return "OpenWeaponsWindow"; }
    void Execute(std::any additionalData, StepDone onStepDoneHandler) override;
};

class EquipDroppedMachineGunStep final : public BaseMenuTutorialStep {
public:
    using BaseMenuTutorialStep::BaseMenuTutorialStep;
    std::string Name() const override { return "EquipDroppedMachineGunStep"; }
    void Execute(std::any additionalData, StepDone onStepDoneHandler) override;

private:
    // Takes its record by value, as the coroutine outlives Execute's argument.
    engine::Task SelectAndOffer(DroppedWeapon dropped);
};

class OpenUpgradeWindowStep final : public WindowWaitingStep {
public:
    using WindowWaitingStep::WindowWaitingStep;
    std::string Name() const override { return "OpenUpgradeWindowStep"; }
    void Execute(std::any additionalData, StepDone onStepDoneHandler) override;

private:
    // Holds the weapon from Execute until the upgrade window appears.
    std::shared_ptr<Weapon> _droppedWpn;
};

class UpgradeMachineGunStep final : public WindowWaitingStep {
public:
    using WindowWaitingStep::WindowWaitingStep;
    std::string Name() const override { return "UpgradeMachineGunStep"; }
    void Execute(std::any additionalData, StepDone onStepDoneHandler) override;
    // Returns to the home window, also when the step skips.
    void Dispose() override;

private:
    std::shared_ptr<Weapon> _droppedWpn;
};

class OpenEquipmentWindowStep final : public WindowWaitingStep {
public:
    using WindowWaitingStep::WindowWaitingStep;
    std::string Name() const override { return "OpenEquipmentWindowStep"; }
    std::string StepLocKey() const override { return "OpenEquipmentWindow"; }
    void Execute(std::any additionalData, StepDone onStepDoneHandler) override;

private:
    // Waits for the tab to exist, shows it and finishes the step, with a null tab if the tries run
    // out.
    engine::Task FindOthersTab(engine::Ref<GameUI::WindowBase> window);
};

class BuyAndEquipArmorStep final : public WindowWaitingStep {
public:
    BuyAndEquipArmorStep(std::shared_ptr<BaseData> baseData, int32_t armorID)
        : WindowWaitingStep(std::move(baseData)), _armorID(armorID) {}
    std::string Name() const override { return "BuyAndEquipArmorStep"; }
    void Execute(std::any additionalData, StepDone onStepDoneHandler) override;
    void Dispose() override;

private:
    // Selects the armour in the window, then offers one button: buy when the flag is set, equip
    // otherwise.
    engine::Task SelectAndOffer(engine::Ref<GameUI::WindowBase> window, bool buy);
    void OfferBuy();
    void OfferEquip();
    // Used to find the armour in the shop, to select it in the window and to recognise its
    // purchase.
    int32_t _armorID;
};

class PressBattleButtonStep final : public BaseMenuTutorialStep {
public:
    using BaseMenuTutorialStep::BaseMenuTutorialStep;
    std::string Name() const override { return "PressBattleButtonStep"; }
    std::string StepLocKey() const override { return "PressBattleButton"; }
    void Execute(std::any additionalData, StepDone onStepDoneHandler) override;
};

}  // namespace MenuTutorial
