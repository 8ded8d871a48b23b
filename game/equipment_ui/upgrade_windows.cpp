/*
 * Fills the upgrade windows of weapons and wears, where an owned item is compared with one level
 * of its chain. Showing a window fills its row of levels, and selecting a level hands the owned
 * and the selected item to the info panel, whose FillCommon displays what UpgradeOfferFor decides.
 * A press runs the panel's own checks, then reaches the window, which asks ShopManager to buy; the
 * bought event refills the window with the new item. The cost, player level and blueprints needed
 * to reach a level are stored on the level before it, so code that prices a target reads its
 * PrevUpgrade.
 */
#include "game/equipment_ui/upgrade_windows.h"

// [SECTION] panels      the upgrade block, button helper, blueprint counts
// [SECTION] level views
// [SECTION] info panels the offer, the shared steps, weapon and wear forms
// [SECTION] windows

#include <cmath>
#include <string>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/localization/localization.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_grid.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_localize.h"
#include "engine/ui/ui_scroll_view.h"
#include "engine/ui/ui_sprite.h"
#include "game/equipment_ui/kx_item_ui_utils.h"
#include "game/menu/main_menu_character_previewer.h"
#include "game/profile/local_user.h"
#include "game/shop/shop_manager.h"
#include "game/shop/windows/shop_window.h"
#include "game/ui/popup_manager.h"
#include "game/ui/prompt_popup.h"
#include "game/ui/ref_remap.h"
#include "game/ui/ui_sounds.h"
#include "game/ui/windows_manager.h"

namespace GameUI {
namespace {

const IUpgradableKXItem* Upgradable(const KXItem& item) {
    return dynamic_cast<const IUpgradableKXItem*>(&item);
}

// Null both for an item that cannot be upgraded and for one without a level, so callers have a
// single case to test.
std::shared_ptr<BaseUpgrade> LevelOf(const KXItem& item) {
    const IUpgradableKXItem* upgradable = Upgradable(item);
    return upgradable ? upgradable->Upgrade() : nullptr;
}

bool NeedsBlueprints(const BaseUpgrade& level) {
    return level.Currency == BaseUpgrade::UpgradeCurrency::BlueprintsAndMoney;
}

// The stack an upgrade step spends: the catalogue blueprint of its kind.
std::shared_ptr<Blueprint> StepBlueprint(const BaseUpgrade& step) {
    return ShopManager::Instance()->GetBlueprintByID(step.BlueprintID);
}

// A level below a bought one counts as owned even when its own item is not marked as bought.
bool OwnedOrPassed(const KXItem& item, const BaseUpgrade& level) {
    return item.IsBuyed || level.IsAnyUpLevelAlreadyBought();
}

}  // namespace

// [SECTION] panels

namespace Additional {

// The return value names the branch taken. A null level hides the whole panel; a timed item
// changes only the caption and leaves the panel and its two child objects as the last call set
// them.
UpgradeWithMoneyPanelView::State UpgradeWithMoneyPanelView::Fill(const BaseUpgrade* upg,
                                                                 int64_t secondsLeft) {
    if (!upg) {
        UpdateUpgradeBtnLocLabel(false);
        SetPanelState(false);
        return State::Unavailable;
    }
    if (secondsLeft > 0) {
        UpdateUpgradeBtnLocLabel(false);
        return State::TempWpn;
    }
    SetPanelState(true);
    // Exactly one of the mark and the button is shown: level 5 of a chain ending at 5 gets the
    // mark, level 4 gets the button.
    const bool last = upg->Level() == upg->GetLastLevel(true);
    UpdateUpgradeBtnLocLabel(last);
    SetObjectState(_maxPanelObj.Get(), last);
    SetObjectState(_upgradeBtnObj.Get(), !last);
    return last ? State::MaxLevel : State::Upgrade;
}

void UpgradeWithMoneyPanelView::SetPanelState(bool shown) {
    SetObjectState(gameObject(), shown);
}

void UpgradeWithMoneyPanelView::UpdateUpgradeBtnLocLabel(bool isMaxLevel) {
    if (auto* caption = _upgradeBtnLocLabel.Get())
        caption->SetTerm(isMaxLevel ? "Gui/txtUpgradedToLastLvlBtn" : "Gui/btnUpdate");
}

// The sound plays even when no callback is set. FillCommon binds the callback to the info panel's
// press handler, which repeats the checks before anything is bought.
void UpgradeWithMoneyPanelView::OnUpgradeBtnClicked() {
    UISounds::PlaySoundByEvent(UIEventTypes::BtnMoney);
    if (_onUpgradeBtnClicked)
        _onUpgradeBtnClicked();
}

void UpgradeWithMoneyPanelView::OnCloned(const engine::CloneMap& map) {
    RemapRef(_maxPanelObj, map);
    RemapRef(_upgradeBtnObj, map);
    RemapRef(_upgradeBtnLocLabel, map);
}

}  // namespace Additional

BlueprintBtnUIHelper::BlueprintBtnUIHelper(engine::ui::UIButton* button,
                                           engine::ui::UISprite* sprite, glm::vec4 normal,
                                           glm::vec4 disabled, std::string titleTerm)
    : _button(button),
      _sprite(sprite),
      _normal(normal),
      _disabled(disabled),
      _titleTerm(std::move(titleTerm)) {}

// The tween target is cleared before the colour is set, otherwise the button's own hover and press
// colours could overwrite the tint. The tint says nothing about whether a press is accepted; that
// is decided by SetIsEnabled and the checks made on the press.
void BlueprintBtnUIHelper::UpdateCraftBtnColor(bool can) {
    if (auto* button = _button.Get())
        button->SetTweenTarget(nullptr);
    if (auto* sprite = _sprite.Get())
        sprite->SetColor(can ? _normal : _disabled);
}

// Does nothing when there is no popup manager or it gives no popup. The title differs per helper,
// while the message is shared.
void BlueprintBtnUIHelper::ShowAndProcessNotEnoughBlueprintsPopup(int32_t needed) const {
    auto* popups = PopupManager::Instance();
    auto* popup = popups ? popups->ShowPopup<PromptPopup>(PopupType::PromptPopup,
                                                          PopupPriority::Normal, true, false)
                         : nullptr;
    if (!popup)
        return;
    popup->SetMainBtn(true);
    popup->FillButtonsWithLocalization("Gui/btnYes", "Gui/btnNo");
    std::string message = engine::Localization::GetText("Popups/txtCraftNotificationDrawing");
    const std::string value = std::to_string(needed);
    // Replaces every {value} mark, 7 being the length of the mark. The search resumes behind the
    // inserted digits: with 30 put in at position 5 it goes on from 7, so inserted text is not
    // scanned again.
    for (size_t at = message.find("{value}"); at != std::string::npos;
         at = message.find("{value}", at + value.size()))
        message.replace(at, 7, value);
    popup->FillWithText(engine::Localization::GetText(_titleTerm), message);
    // The listener captures nothing, so it does not depend on this helper or its panel still
    // existing when the popup closes. A result other than yes is ignored.
    popup->AddDestroyEventListener([](const std::string& result) {
        if (result == PromptPopup::YES_BTN_CLICKED)
            OpenShop(ShopTab::Chests);
    });
}

// With 10, 20 and 30 blueprints stored on levels 1, 2 and 3, none of those steps paid and 50 held,
// the view of level 4 gets 50 - 20 - 10 = 20. Level 3's own 30 is not subtracted, because it is
// the total the bar is measured against. Holding 25 would give -5, which becomes 0.
int32_t BlueprintsLeftForLevel(const BaseUpgrade& level, int32_t held) {
    int64_t left = held;
    const auto prev = level.PrevUpgrade();
    // The steps below the previous one that nobody paid yet come first.
    for (auto step = prev ? prev->PrevUpgrade() : nullptr; step; step = step->PrevUpgrade())
        if (!step->IsAnyUpLevelAlreadyBought() && NeedsBlueprints(*step))
            left -= step->BlueprintCountToUpgrade;
    return static_cast<int32_t>(std::max<int64_t>(0, left));
}

// [SECTION] level views

namespace upgrade_detail {

// Each of the three widgets may be null and is then skipped. The caption tests level 1 first, so
// the base level reads as the base rank even when it is owned.
void FillLevelView(const BaseUpgrade& upg, const KXItem& item, const IUpgradableKXItem& upgradable,
                   engine::ui::UILocalize* name, Additional::RankPanel* rank,
                   Additional::BlueprintUpgradeProgressPanel* bar) {
    const bool owned = OwnedOrPassed(item, upg);
    if (name) {
        const char* term = upg.Level() == 1 ? "Gui/txtUpgradeBaseRank"
                           : owned          ? "Gui/txtUpgradeAlreadyBought"
                                            : nullptr;
        SetObjectState(name->gameObject(), term != nullptr);
        if (term)
            name->SetTerm(term);
    }
    // The false asks for the marks on unbought levels too, since the row shows the whole chain.
    if (rank)
        rank->FillRank(item, upgradable, false);
    if (!bar)
        return;
    // The bar belongs to the step leading into this level, so it needs a previous level paid with
    // blueprints that the catalogue holds. It is hidden for an owned level because that step is
    // already behind the player.
    const auto prev = upg.PrevUpgrade();
    const auto bp = prev && NeedsBlueprints(*prev) ? StepBlueprint(*prev) : nullptr;
    if (upg.Level() == 1 || owned || !bp) {
        bar->SetState(false);
        return;
    }
    // Continuing the example of 50 held, level 4 shows 20 of 30. The previous level is known to
    // exist here, since the blueprint was found through it.
    bar->Fill(BlueprintsLeftForLevel(upg, bp->CurrentCount()), prev->BlueprintCountToUpgrade);
    bar->SetState(true);
}

// The views are switched off, not destroyed. The null test sits in the loop condition, so a
// missing content simply ends the loop.
void HideRow(engine::Transform* content) {
    for (size_t i = 0; content && i < content->childCount(); ++i)
        SetObjectState(content->GetChild(i)->gameObject(), false);
}

}  // namespace upgrade_detail

// [SECTION] info panels

UpgradeOffer UpgradeOfferFor(const KXItem& current, const KXItem& target) {
    // The checks run from the broadest to the narrowest, and each early return leaves the later
    // flags false. Thus priced implies a target level with a previous one, buttonEnabled implies
    // priced, and payable implies buttonEnabled; FillCommon relies on the first of these.
    UpgradeOffer offer;
    offer.available = true;
    const auto own = LevelOf(current);
    const auto aimed = LevelOf(target);
    const auto step = aimed ? aimed->PrevUpgrade() : nullptr;
    // The owned level, a lower one or a chain start: nothing to buy.
    if (!own || !aimed || &current == &target || own->IsPrevLevel(*aimed) || !step)
        return offer;
    // The player level needed for the target is stored on the step before it. This test precedes
    // the pricing, so a locked level shows its lock and no price.
    if (int64_t{LocalUser::Level()} < int64_t{step->NeedLvl}) {
        offer.available = false;
        return offer;
    }
    // A higher level keeps its price even when it cannot be bought yet. With level 2 owned, target
    // 3 has level 2 as its step and goes on, while target 4 has level 3 as its step and stops with
    // the button disabled. The items are compared by address, so current must be the very object
    // the chain refers to.
    offer.priced = true;
    // Only the step from the owned level itself is sold.
    if (step->ShopItem().get() != &current || !current.IsBuyed)
        return offer;
    // The button stays enabled when the blueprints are short, so that a press can still bring up
    // the prompt; only payable, and with it the tint, reflects the shortage.
    offer.buttonEnabled = true;
    if (NeedsBlueprints(*step)) {
        const auto bp = StepBlueprint(*step);
        // Holding exactly the needed count is enough. A blueprint absent from the catalogue makes
        // the step unpayable.
        offer.payable = bp && bp->CurrentCount() >= step->BlueprintCountToUpgrade;
    } else {
        offer.payable = ShopManager::CanBuyCheck(step->Cost ? &*step->Cost : nullptr, false);
    }
    return offer;
}

// Built on first use and then kept, so it holds the button, sprite and colours as they were at
// that moment; later changes to those fields do not reach it.
UpgradeBtnUIHelper& BaseUpgradeInfoCommon::ButtonHelper() {
    if (!_helper)
        _helper = std::make_shared<UpgradeBtnUIHelper>(
            _upgBtn.Get(), _upgBtnSprite.Get(), _normalCraftBtnColor, _disabledCraftBtnColor);
    return *_helper;
}

void BaseUpgradeInfoCommon::OnCancelBtnClicked() {
    if (_onCancelBtnClicked)
        _onCancelBtnClicked();
}

// At most one of the two blocks is shown. An unowned level above the first shows neither, and so
// does an item without a level.
void BaseUpgradeInfoCommon::SetUpgradedState(const KXItem& target) {
    const auto level = LevelOf(target);
    const bool base = level && level->Level() == 1;
    SetObjectState(_baseLevelPanelObj.Get(), base);
    SetObjectState(_upgradedLevelPanelObj.Get(), level && !base && OwnedOrPassed(target, *level));
}

// The offer is computed once and then drives the lock, price, panel and button together, so these
// cannot contradict each other within one fill.
void BaseUpgradeInfoCommon::FillCommon(const KXItem& current, const KXItem& target,
                                       std::function<void()> upgrade) {
    const auto aimed = LevelOf(target);
    if (auto* rank = _rankText.Get())
        rank->Fill(aimed.get());
    SetUpgradedState(target);
    const UpgradeOffer offer = UpgradeOfferFor(current, target);
    SetObjectState(_unlockedPanelObj.Get(), offer.available);
    SetObjectState(_lockedPanelObj.Get(), !offer.available);
    if (!offer.available) {
        // The target level and its previous one need no null test: the offer is unavailable only
        // after both were found.
        if (auto* params = _lockLevelParams.Get())
            params->SetParameterValue("VALUE", std::to_string(aimed->PrevUpgrade()->NeedLvl));
    }
    // From here a null step stands for "nothing to price": the price view is given null and the
    // upgrade panel is hidden.
    const auto step = offer.priced ? aimed->PrevUpgrade() : nullptr;
    if (auto* price = _upgradePriceView.Get())
        price->Fill(step && step->Cost ? &*step->Cost : nullptr, false, false);
    if (auto* panel = _upgradePanel.Get()) {
        if (step) {
            panel->InitCallbacks(std::move(upgrade));
            // Passing 0 seconds keeps Fill out of its timed branch, so the panel is shown here.
            panel->Fill(aimed.get(), 0);
        } else {
            panel->SetPanelState(false);
        }
    }
    // A disabled button is one: it cannot be pressed, whatever it looks like.
    if (auto* button = _upgBtn.Get())
        button->SetIsEnabled(offer.buttonEnabled);
    ButtonHelper().UpdateCraftBtnColor(offer.buttonEnabled && offer.payable);
}

// Reads the count again at the press, since it may have changed after the panel was filled. True
// covers a missing step and a step paid without blueprints as well, so it does not mean that the
// upgrade is on offer; OnUpgradeBtnClicked asks UpgradeOfferFor for that next.
bool BaseUpgradeInfoCommon::CheckBlueprintsOnPress(const KXItem& target) const {
    const auto aimed = LevelOf(target);
    const auto step = aimed ? aimed->PrevUpgrade() : nullptr;
    if (!step || !NeedsBlueprints(*step))
        return true;
    const auto bp = StepBlueprint(*step);
    // Without a catalogue entry there is nothing to count or prompt for, so the press is logged
    // and stopped.
    if (!bp) {
        engine::Log::Error(
            "[BaseUpgradeInfo] the step to {} names blueprint {} the catalogue "
            "does not hold",
            target.SystemName(), step->BlueprintID);
        return false;
    }
    if (bp->CurrentCount() >= step->BlueprintCountToUpgrade)
        return true;
    // The cast is needed because ButtonHelper may create the helper, while this check is const.
    // The prompt names the full count of the step, not the shortfall: with 12 of 30 held it says
    // 30.
    const_cast<BaseUpgradeInfoCommon*>(this)->ButtonHelper().ShowAndProcessNotEnoughBlueprintsPopup(
        step->BlueprintCountToUpgrade);
    return false;
}

void BaseUpgradeInfoCommon::OnCloned(const engine::CloneMap& map) {
    RemapRef(_rankText, map);
    RemapRef(_upgradePanel, map);
    RemapRef(_upgradePriceView, map);
    RemapRef(_lockedPanelObj, map);
    RemapRef(_unlockedPanelObj, map);
    RemapRef(_baseLevelPanelObj, map);
    RemapRef(_upgradedLevelPanelObj, map);
    RemapRef(_lockLevelParams, map);
    RemapRef(_upgBtnSprite, map);
    RemapRef(_upgBtn, map);
    // The copied pointer would still share the source's helper, which refers to the source's
    // button and sprite. Dropping it makes ButtonHelper build a new one from the references
    // remapped above.
    _helper.reset();
}

// The inner panel takes a copy before the base moves the callback away. In the reverse order it
// would copy a moved-from function.
void WeaponUpgradeInfo::InitCallbacks(std::function<void()> cancel, UpgradeCallback upgrade) {
    if (auto* info = _baseWeaponInfo.Get())
        info->_onUpgradeClicked = upgrade;
    BaseUpgradeInfo<Weapon>::InitCallbacks(std::move(cancel), std::move(upgrade));
}

// Writes the plain values of the owned item. The base Fill calls this before the two side panels,
// which then overwrite the labels with values and changes, or leave them alone when the item is
// compared with itself.
void WeaponUpgradeInfo::Init(const std::shared_ptr<Weapon>& weapon) {
    if (auto* info = _baseWeaponInfo.Get()) {
        info->Init(weapon);
        info->Fill();
    }
}

void WeaponUpgradeInfo::FillLeftPanel(const Weapon& current, const Weapon& target) {
    BaseWeaponInfo* info = _baseWeaponInfo.Get();
    if (!info || &current == &target)
        return;
    // The counts are unsigned, so they are cast before subtracting: a magazine going from 30 to 25
    // gives -5 instead of wrapping to a huge number.
    uint32_t mag = 0, reserve = 0, tMag = 0, tReserve = 0;
    current.GetWpnAmmo(mag, reserve);
    target.GetWpnAmmo(tMag, tReserve);
    if (auto* ammo = info->AmmoLabel())
        ammo->Fill(static_cast<int32_t>(mag),
                   static_cast<int32_t>(tMag) - static_cast<int32_t>(mag),
                   static_cast<int32_t>(reserve),
                   static_cast<int32_t>(tReserve) - static_cast<int32_t>(reserve));
    if (auto* crit = info->CritChanceLabel())
        crit->Fill(static_cast<float>(current.Crit),
                   static_cast<float>(target.Crit) - static_cast<float>(current.Crit));
    // The power line: the whole change, signed; none for less than one.
    const auto change = static_cast<int32_t>(target.Power - current.Power);
    // The cast above cuts any fraction towards zero, so a change of 12.7 arrives here as 12.
    info->FillMaxPowerWithNotLocalizedText(KXItemUIUtils::AddNumSign(change));
}

void WeaponUpgradeInfo::FillRightPanel(const Weapon& current, const Weapon& target) {
    BaseWeaponInfo* info = _baseWeaponInfo.Get();
    if (!info || &current == &target)
        return;
    // Rounds the change to two decimals to keep float noise off the labels: 1.25 to 1.4 gives
    // 0.15. The current value itself is passed unrounded.
    auto change = [](float from, float to) { return std::round((to - from) * 100.0f) / 100.0f; };
    if (auto* l = info->DamageLabel())
        l->Fill(current.Damage(), change(current.Damage(), target.Damage()));
    if (auto* l = info->FirerateLabel())
        l->Fill(current.Rapidity(), change(current.Rapidity(), target.Rapidity()));
    if (auto* l = info->RangeLabel())
        l->Fill(current.Distance(), change(current.Distance(), target.Distance()));
    if (auto* l = info->AccuracyLabel())
        l->Fill(current.Deviation(), change(current.Deviation(), target.Deviation()));
}

void WeaponUpgradeInfo::OnCloned(const engine::CloneMap& map) {
    BaseUpgradeInfoCommon::OnCloned(map);
    RemapRef(_baseWeaponInfo, map);
}

namespace Wears {

void WearUpgradeInfo::Init(const std::shared_ptr<Wear>& wear) {
    if (auto* info = _wearInfo.Get())
        info->Init(wear);
}

// Both items must be non-null, as the base form dereferences them; SelectUpg checks this before
// calling. The base fill has already run Init and FillRightPanel, and an item compared with itself
// gets its characteristics written again after the second Init.
void WearUpgradeInfo::Fill(const std::shared_ptr<Wear>& current,
                           const std::shared_ptr<Wear>& target) {
    BaseUpgradeInfo<Wear>::Fill(current, target);
    if (auto* info = _wearInfo.Get()) {
        info->Init(current);
        if (current == target)
            info->FillItemCharacteristics();
    }
    if (auto* panel = _additionalValuesPanelViewed.Get())
        panel->Fill(current->Values());
}

void WearUpgradeInfo::FillRightPanel(const Wear& current, const Wear& target) {
    BaseWearInfo* info = _wearInfo.Get();
    if (!info)
        return;
    // All value labels go off first, so lines from the previously selected level do not linger;
    // the loop turns on only those it fills.
    info->SetItemsValuesLabelsState(false);
    if (&current == &target) {
        info->FillItemCharacteristics();
        return;
    }
    const KXItemData::AdditionalValues* values = current.Values();
    if (!values)
        return;
    const KXItemData::AdditionalValues* targetValues = target.Values();
    // The owned item's list decides which lines appear. Each is matched by type to the first such
    // entry of the target: 15 against 20 shows 15 with a change of 5, and without a match the
    // change stays 0.
    for (const KXItemData::AdditionalValue& modifier : values->List()) {
        auto* label = info->GetAdditionalCharacteristicLabel(modifier);
        if (!label)
            continue;
        float change = 0.0f;
        if (targetValues)
            for (const KXItemData::AdditionalValue& other : targetValues->List())
                if (other.EqualsByTypes(&modifier)) {
                    change = static_cast<float>(other.Value() - modifier.Value());
                    break;
                }
        label->SetActiveState(true);
        label->Fill(static_cast<float>(modifier.Value()), change);
    }
}

void WearUpgradeInfo::OnCloned(const engine::CloneMap& map) {
    BaseUpgradeInfoCommon::OnCloned(map);
    RemapRef(_wearInfo, map);
    RemapRef(_additionalValuesPanelViewed, map);
}

}  // namespace Wears

// [SECTION] windows

std::shared_ptr<BaseUpgrade> BaseUpgradeWindowCommon::TargetOf(
    const std::shared_ptr<BaseUpgrade>& owned) {
    if (!owned)
        return nullptr;
    // Owning level 3 of 5 aims at 4, and owning 5 aims at 5 itself. Returning the same pointer
    // matters, because the window's Fill finds the view to select by comparing pointers.
    auto next = owned->NextLevel();
    return next ? next : owned;
}

void BaseUpgradeWindowCommon::OnCancelBtnClicked() {
    UISounds::PlaySoundByEvent(UIEventTypes::BtnCancel);
    if (WindowsManager* wm = WindowsManager::Instance())
        wm->ShowPrevWindow();
}

// Takes the owned level, not the target, because the count for the next step is stored on the
// level it starts from. With 30 stored there and 12 held, the text gets 12 and 30. It is hidden
// when that step does not use blueprints.
void BaseUpgradeWindowCommon::FillTopCount(const KXItem&, const BaseUpgrade* level) {
    auto* params = _blueprintProgressLocText.Get();
    if (!params)
        return;
    const auto bp = level && NeedsBlueprints(*level) ? StepBlueprint(*level) : nullptr;
    SetObjectState(params->gameObject(), bp != nullptr);
    if (!bp)
        return;
    params->SetParameterValue("CURRENT", std::to_string(bp->CurrentCount()), false);
    params->SetParameterValue("TOTAL", std::to_string(level->BlueprintCountToUpgrade));
}

void BaseUpgradeWindowCommon::PlaceRow(engine::Component* selected, int32_t levelNumber,
                                       bool springTo) {
    engine::ui::UIScrollView* scroll = _bottomScrollView.Get();
    // A click on a view passes false, so the row stays where the player scrolled it; Fill and
    // FindAndSelect pass true. With the default of 4 visible items, level 3 returns the row to its
    // start and level 4 springs to its view.
    if (!springTo || !scroll || !selected)
        return;
    if (SpringsTo(levelNumber))
        GUIHelper::SpringTo(std::vector<engine::Component*>{selected}, selected, scroll, 5);
    else
        scroll->ResetPosition();
}

void BaseUpgradeWindowCommon::OnCloned(const engine::CloneMap& map) {
    SimpleWindowBase::OnCloned(map);
    RemapRef(_blueprintProgressLocText, map);
    RemapRef(_bottomGrid, map);
    RemapRef(_bottomScrollView, map);
    RemapRef(_bottomScrollPanel, map);
}

// Init only stores the item, so it has to run before the window is shown for this fill to use it.
void WeaponUpgradeWindow::OnEnable() {
    SimpleWindowBase::OnEnable();
    if (_itemModel)
        Fill(_itemModel);
    // OnDisable clears these subscriptions; otherwise each showing would add another handler, and
    // one holding this window could outlive it. OnBought ignores upgrades of other items.
    _events += ShopManager::Instance()->OnBoughtWeaponUpgrade.Subscribe(
        [this](const auto& newItem, const auto& oldItem) { OnBought(newItem, oldItem); });
}

// Receives the owned weapon, not the selected level, so the purchase is always the step up from
// what the player has.
void WeaponUpgradeWindow::OnUpgradeBtnClicked(const std::shared_ptr<Weapon>& weapon) {
    if (weapon && weapon->Upgrade())
        ShopManager::Instance()->BuyWeaponUpgrade(weapon);
}

void WearUpgradeWindow::OnEnable() {
    SimpleWindowBase::OnEnable();
    if (_itemModel) {
        PrepareCharacter(!_itemModel->HasItsOwnModel());
        Fill(_itemModel);
    }
    // Runs on each showing, even when no item is set, and OnDisable undoes it.
    if (auto* previewer = MainMenuCharacterPreviewer::Instance())
        previewer->ApplyView(previewer->ViewAdditional(), false);
    _events += ShopManager::Instance()->OnBoughtWearUpgrade.Subscribe(
        [this](const auto& newItem, const auto& oldItem) { OnBought(newItem, oldItem); });
}

void WearUpgradeWindow::OnDisable() {
    // The base call clears the event subscriptions and must stay; the previewer then goes back to
    // the player's own view.
    BaseUpgradeWindow::OnDisable();
    if (auto* previewer = MainMenuCharacterPreviewer::Instance())
        previewer->SetPlayerViewDefault(LocalUser::View());
}

void WearUpgradeWindow::OnUpgradeBtnClicked(const std::shared_ptr<Wear>& wear) {
    if (wear && wear->Upgrade())
        ShopManager::Instance()->BuyWearUpgrade(wear);
}

}  // namespace GameUI
