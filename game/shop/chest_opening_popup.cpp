/*
 * Runs the opening of a chest from the request to the player taking the drops. OpenChest loads a
 * model and either shows a stored result or asks the chests manager, whose open and roll events
 * both come back through OnDrops. Fill then starts the light, sound and model animation, and
 * AfterOpening reveals the buttons and hands the grouped drops to the items panel. The panel
 * reuses or copies one view per drop and shows them one after another. Rolling repeats the cycle
 * with new drops, and completing destroys the popup and runs the caller's handler.
 */
#include "game/shop/chest_opening_popup.h"

#include "engine/audio/audio_source.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/localization/localization.h"
#include "engine/ui/ui_grid.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_localize.h"
#include "engine/ui/ui_sprite.h"
#include "engine/ui/ui_texture.h"
#include "game/foundation/composite_format.h"
#include "game/foundation/exception_analytic.h"
#include "game/foundation/shop_cost.h"
#include "game/foundation/time_utils.h"
#include "game/profile/kx_item.h"
#include "game/shop/shop_chests_manager.h"
#include "game/shop/shop_manager.h"
#include "game/ui/popup_manager.h"
#include "game/ui/ref_remap.h"
#include "game/ui/stock_popup_templates.h"
#include "game/ui/template_widgets.h"
#include "game/ui/ui_sounds.h"
#include "game/ui/windows_manager.h"

namespace GameUI {

namespace {

// Skips null objects and objects already in the wanted state, so repeated calls do not switch them
// again.
void SetActive(engine::GameObject* go, bool active) {
    if (go && go->activeSelf() != active)
        go->SetActive(active);
}

// Chest sounds go through the sound player on the window manager's source,
// as the UI sounds do.
void PlayChestSound(ChestEventTypes type) {
    // The sound player is a hook that may be unset; then, or when no audio source is found, the
    // popup goes on silently.
    if (UISounds::SoundPlayer.Empty())
        return;
    WindowsManager* wm = WindowsManager::Instance();
    engine::AudioSource* source = wm ? wm->GetComponent<engine::AudioSource>() : nullptr;
    if (source)
        UISounds::SoundPlayer(source, ChestEventSounds::GetSoundByType(type));
}

// Asked for at each use rather than kept, so the popup holds no pointer to the manager.
ShopChestsManager* Chests() {
    return ShopManager::Instance()->ChestsManager();
}

}  // namespace

// [SECTION] LightFromChestEffect

void LightFromChestEffect::StartFlare() {
    // Returns at once; the light comes on when the task's delay is over.
    StartTask(ShowAfterDelay());
}

engine::Task LightFromChestEffect::ShowAfterDelay() {
    co_await engine::Seconds(_delayToShowEffect);
    SetActive(_flareObject.Get(), true);
    SetActive(_particleObject.Get(), true);
}

// Turns both objects off immediately. Fill calls this before StartFlare so that a roll shows the
// light appearing anew.
void LightFromChestEffect::StopFlare() {
    SetActive(_flareObject.Get(), false);
    SetActive(_particleObject.Get(), false);
}

// [SECTION] ChestPrefab

void ChestPrefab::PlayAnimation(std::function<void()> done) {
    // A restart stops the running animation task, so the earlier done handler is not called and
    // the opening goes on just once.
    if (_currentAnimationTask)
        engine::Tasks::Stop(_currentAnimationTask);
    _currentAnimationTask = StartTask(Play(std::move(done)));
}

engine::Task ChestPrefab::Play(std::function<void()> done) {
    // A length of zero or less means no wait, and the handler runs without a pause.
    if (_openClipLength > 0.0f)
        co_await engine::Seconds(_openClipLength);
    // The handle is cleared before done runs, because done may start a new animation. Clearing it
    // afterwards would wipe the new task's handle, and leaving it would make PlayAnimation stop
    // the task that is calling it.
    _currentAnimationTask = {};
    if (done)
        done();
}

// [SECTION] Drop views

namespace ChestDropItems {

// Sets what the item views have in common, name and picture; the derived Fill methods add the
// value in their own way.
void BaseDropItem::Fill(const KXItem& item) {
    if (_nameLocLabel)
        _nameLocLabel->SetTerm(item.Name());
    // Ico cannot be called on a const item, hence the cast.
    if (_tex)
        _tex->SetMainTexture(const_cast<KXItem&>(item).Ico());
}

// The value goes in as the parameter named VALUE of the localized text, so the text around the
// number stays translatable. The name must match the one used in the term.
void BaseDropItem::SetLocalizedParamValue(const std::string& value) {
    if (_valueLocLabel)
        _valueLocLabel->SetParameterValue("VALUE", value);
}

void BaseDropItem::SetValueShown(bool shown) {
    if (_valueLocLabel)
        SetActive(_valueLocLabel->gameObject(), shown);
}

// Turns the references copied from the original view into the copy's own. Derived views call this
// first and then remap what they add, otherwise a copied view would write into the original's
// labels.
void BaseDropItem::OnCloned(const engine::CloneMap& map) {
    RemapRef(_nameLabel, map);
    RemapRef(_nameLocLabel, map);
    RemapRef(_valueLocLabel, map);
    RemapRef(_tex, map);
}

// Count views show a plain number in their own label and do not use the localized value.
void CountDropItem::FillValue(int32_t value) {
    if (_countLabel)
        _countLabel->SetText(std::to_string(value));
}

void CountDropItem::OnCloned(const engine::CloneMap& map) {
    BaseDropItem::OnCloned(map);
    RemapRef(_countLabel, map);
}

void NamedDropItem::OnCloned(const engine::CloneMap& map) {
    BaseDropItem::OnCloned(map);
    RemapRef(_nameBG, map);
}

// The value is a number of blueprints and is shown even when it is zero.
void BlueprintDropItem::Fill(const KXItem& item, int32_t count) {
    BaseDropItem::Fill(item);
    SetValueShown(true);
    SetLocalizedParamValue(std::to_string(count));
}

// The value is a count shown from 1 upward: 3 appears as 3, while 0 hides the value and leaves
// name and picture.
void OtherDropItem::Fill(const KXItem& item, int32_t count) {
    BaseDropItem::Fill(item);
    SetValueShown(count >= 1);
    if (count >= 1)
        SetLocalizedParamValue(std::to_string(count));
}

// Here the value is a duration in seconds, turned into a translated time text. Below 1 the value
// is hidden.
void TempDropItem::Fill(const KXItem& item, int32_t seconds) {
    BaseDropItem::Fill(item);
    SetValueShown(seconds >= 1);
    if (seconds >= 1)
        SetLocalizedParamValue(TimeUtils::GetTimeTranslationStr(seconds));
}

// Also a duration in seconds, but shown without a lower limit, unlike TempDropItem.
void TempWeaponDropItem::Fill(const KXItem& item, int32_t seconds) {
    BaseDropItem::Fill(item);
    SetValueShown(true);
    SetLocalizedParamValue(TimeUtils::GetTimeTranslationStr(seconds));
}

}  // namespace ChestDropItems

// [SECTION] ChestOpeningPopupItemsPanel

namespace {

// Scans in order, skips null entries and returns the first item with the id, or null if there is
// none. The caller has to check before filling a view.
template <class List>
std::shared_ptr<KXItem> FindItem(const List& list, int32_t id) {
    for (const auto& item : list)
        if (item && item->ItemID() == id)
            return item;
    return nullptr;
}

}  // namespace

// Gives a view of type T for one drop. It prefers a hidden view that this fill has not used yet,
// and copies the first view of that type when there is none. With one coins view and three coins
// drops, the first takes the view and the other two get copies; after HideAll the next fill finds
// all three again.
template <class T>
T* ChestOpeningPopupItemsPanel::AddView() {
    engine::Transform* content = _grid ? _grid->transform() : nullptr;
    if (!content)
        return nullptr;
    T* first = nullptr;
    for (engine::Transform* child : content->children()) {
        // Looked up through the base component and then cast, so children of other drop kinds, or
        // without a drop view, give null and are skipped.
        auto* view =
            dynamic_cast<T*>(child->gameObject()->GetComponent<ChestDropItems::BaseDropItem>());
        if (!view)
            continue;
        // Remembered even if it is in use, as it may be needed as the pattern for a copy.
        if (!first)
            first = view;
        bool taken = false;
        for (const auto& made : _createdVies)
            taken = taken || made.Get() == view;
        if (!taken && !view->gameObject()->activeSelf())
            return view;
    }
    // No view of this type exists under the grid, so there is nothing to copy and the drop goes
    // unshown.
    if (!first)
        return nullptr;
    // The copy is made after the loop, because it adds a child to the very list the loop walks.
    const engine::GameObject* original = first->gameObject();
    engine::GameObject* copy = engine::Instantiate(original, content);
    return dynamic_cast<T*>(copy->GetComponent<ChestDropItems::BaseDropItem>());
}

// Works in two passes: first each drop gets a filled, active view in order, then the grid is laid
// out and the views are hidden again for the timed reveal. What drop.Value means depends on the
// drop type: an amount, a count or seconds.
void ChestOpeningPopupItemsPanel::Fill(const ChestResult& result) {
    using namespace ChestDropItems;
    using D = ChestResult::DropType;
    _droppedItemsViews.clear();
    _createdVies.clear();
    ShopManager* shop = ShopManager::Instance();
    for (const ChestResult::Item& drop : result.Items) {
        BaseDropItem* made = nullptr;
        switch (drop.DType) {
            case D::VCUR:
            case D::RCUR:
            case D::EXP: {
                // The three view types differ, so one branch is cast to the shared base to give
                // the conditional a common type.
                CountDropItem* view = drop.DType == D::VCUR ? AddView<CoinsDropItem>()
                                      : drop.DType == D::RCUR
                                          ? static_cast<CountDropItem*>(AddView<GemsDropItem>())
                                          : AddView<ExpDropItem>();
                if (view)
                    view->FillValue(drop.Value);
                made = view;
                break;
            }
            // Enhancers and taunts come from different lists but share the view that reads the
            // value as seconds.
            case D::ENHANCER:
            case D::TAUNT: {
                auto item = drop.DType == D::ENHANCER ? FindItem(shop->Enhancers(), drop.ItemID)
                                                      : FindItem(shop->Taunts(), drop.ItemID);
                auto* view = AddView<TempDropItem>();
                if (view && item)
                    view->Fill(*item, drop.Value);
                made = view;
                break;
            }
            case D::BLUEPRINT_WEAR:
            case D::BLUEPRINT_WEAPON: {
                // A blueprint drop needs two lookups: the id gives the blueprint, and the
                // blueprint gives the item whose name and picture are shown.
                auto bp = shop->GetBlueprintByID(drop.ItemID);
                auto item = bp ? shop->GetBlueprintItem(*bp) : nullptr;
                auto* view = AddView<BlueprintDropItem>();
                if (view && item)
                    view->Fill(*item, drop.Value);
                made = view;
                break;
            }
            // Value is passed as a count here, so a permanent item with a value below 1 shows no
            // number.
            case D::WEAPON:
            case D::WEAR:
            case D::GRENADE: {
                auto item = drop.DType == D::WEAPON ? FindItem(shop->Weapons(), drop.ItemID)
                            : drop.DType == D::WEAR ? FindItem(shop->Wears(), drop.ItemID)
                                                    : FindItem(shop->Grenades(), drop.ItemID);
                auto* view = AddView<OtherDropItem>();
                if (view && item)
                    view->Fill(*item, drop.Value);
                made = view;
                break;
            }
            // Looked up among the same weapons as a permanent one, but its value is a time in
            // seconds.
            case D::WEAPON_TEMPORAL: {
                auto item = FindItem(shop->Weapons(), drop.ItemID);
                auto* view = AddView<TempWeaponDropItem>();
                if (view && item)
                    view->Fill(*item, drop.Value);
                made = view;
                break;
            }
            // An unknown type is logged and leaves made null, so the remaining drops are still
            // shown.
            default:
                engine::Log::Warning(
                    "[ChestOpeningPopupItemsPanel.Fill(ChestResult)] Unknown drop type: {}",
                    ChestResult::DropTypeName(drop.DType));
                break;
        }
        if (!made)
            continue;
        // Activated at once, so the next AddView call does not take it for a free view.
        made->gameObject()->SetActive(true);
        // Puts the views in drop order whatever their order under the grid. For gems followed by
        // coins, gems go last, then coins go behind them, so gems come first.
        made->transform()->SetAsLastSibling();
        _createdVies.emplace_back(made);
    }
    // Laid out while the views are still active, so each has its place before it is hidden.
    if (_grid)
        _grid->Reposition();
    for (size_t i = 0; i < _createdVies.size(); ++i) {
        _createdVies[i]->gameObject()->SetActive(false);
        // Delays grow by one interval per view: 0 for the first, one interval for the second, two
        // for the third.
        StartTask(Reveal(_createdVies[i], static_cast<double>(i) * REVEAL_INTERVAL));
    }
}

// The reference is taken by value because the task outlives this call's caller: HideAll may empty
// _createdVies while a reveal is waiting, and a reference into that list would dangle.
engine::Task ChestOpeningPopupItemsPanel::Reveal(engine::Ref<ChestDropItems::BaseDropItem> view,
                                                 double delay) {
    if (delay > 0)
        co_await engine::Seconds(delay);
    // The view may have been destroyed during the wait.
    if (!view)
        co_return;
    view->gameObject()->SetActive(true);
    PlayChestSound(ChestEventTypes::Loot);
}

// Returns the panel to its empty state. The views are hidden and not destroyed, which is what lets
// AddView use them again for the next result.
void ChestOpeningPopupItemsPanel::HideAll() {
    engine::Transform* content = _grid ? _grid->transform() : nullptr;
    if (content)
        for (engine::Transform* child : content->children())
            if (child->gameObject()->GetComponent<ChestDropItems::BaseDropItem>())
                SetActive(child->gameObject(), false);
    // Ends reveals that are still waiting; otherwise a view from the old result could appear after
    // it was hidden.
    engine::Tasks::StopAllOf(this);
    _droppedItemsViews.clear();
    _createdVies.clear();
}

void ChestOpeningPopupItemsPanel::OnCloned(const engine::CloneMap& map) {
    RemapRef(_grid, map);
}

// [SECTION] ChestOpeningPopup

ChestOpeningPopup::ChestOpeningPopup(const ChestOpeningPopup& other)
    : PopupInfo(other),
      _leftItemsCountLabel(other._leftItemsCountLabel),
      _rollBtnObj(other._rollBtnObj),
      _completeBtnObj(other._completeBtnObj),
      _possibleRollCountLabel(other._possibleRollCountLabel),
      _rollBtnPriceSprite(other._rollBtnPriceSprite),
      _rollPriceLabel(other._rollPriceLabel),
      _itemsPanel(other._itemsPanel),
      _chestModelParent(other._chestModelParent),
      _chestsPrefabs(other._chestsPrefabs),
      _lightEffect(other._lightEffect) {}

// Subscribes to the manager's events and keeps the subscriptions in _chestEvents. Opened and
// rolled chests share one handler, because both deliver a new set of drops.
void ChestOpeningPopup::Start() {
    ShopChestsManager* chests = Chests();
    _chestEvents +=
        chests->OnChestOpenedEvent.Subscribe(engine::Bind(this, &ChestOpeningPopup::OnDrops));
    _chestEvents +=
        chests->OnChestRolledEvent.Subscribe(engine::Bind(this, &ChestOpeningPopup::OnDrops));
    _chestEvents += chests->OnChestCompletedEvent.Subscribe(
        engine::Bind(this, &ChestOpeningPopup::OnCompleted));
    // The error carries no chest, so it is not matched against this popup's own: an error while
    // the popup is open closes it, and the done handler is not run. The reference guards against a
    // popup that is already gone.
    _chestEvents += chests->OnChestErrorEvent.Subscribe(
        [self = engine::Ref<ChestOpeningPopup>(this)](ErrorInfo::CODE, const std::string&) {
            if (ChestOpeningPopup* popup = self.Get())
                popup->Destroy();
        });
    UISounds::PlaySoundByEvent(UIEventTypes::PopupGood_fifth);
}

void ChestOpeningPopup::OnDestroy() {
    // Dropped before the base class cleans up, so manager events no longer reach this popup.
    _chestEvents.Clear();
    PopupInfo::OnDestroy();
}

// Entry point for the popup's owner. The handler is kept until the chest is completed, and a null
// chest leaves the popup untouched.
void ChestOpeningPopup::OpenChest(const std::shared_ptr<Chest>& chest, int32_t slot,
                                  std::function<void()> onDone, Torva::ADS::ADSType adPlace) {
    if (!chest)
        return;
    _chest = chest;
    _slot = slot;
    _onDoneHandler = std::move(onDone);
    // Loaded before the branch below, because Fill plays the animation on the current model.
    LoadChestPrefab(chest->Type);
    // The chest already has its drops, so they are shown without asking the manager to open it
    // again.
    if (chest->Result) {
        Fill(chest->Result, chest);
        return;
    }
    SetCompleteBtnState(false);
    ForceSetRollBtnState(false);
    SetLeftItemsCount(0);
    // Set before the request, so an answer that arrives during the call is still recognized by
    // IsOwn.
    _awaitingOpen = true;
    Chests()->OpenChest(chest, slot, adPlace);
}

// Manager events are not addressed to one popup, so this decides whether an event belongs here.
// The same chest object matches; a different VIDEO chest matches only while the answer to this
// popup's own open request is pending.
bool ChestOpeningPopup::IsOwn(const std::shared_ptr<Chest>& chest) const {
    if (!chest || !_chest)
        return false;
    if (chest == _chest)
        return true;
    // A video chest's open answer hands over the next video chest.
    return _awaitingOpen && _chest->Type == Chest::ChestType::VIDEO &&
           chest->Type == Chest::ChestType::VIDEO;
}

void ChestOpeningPopup::OnDrops(const std::shared_ptr<ChestResult>& result,
                                const std::shared_ptr<Chest>& chest) {
    if (!IsOwn(chest))
        return;
    // Cleared only after IsOwn has used it. Fill then adopts the chest that came with the event,
    // so later events for it match by pointer.
    _awaitingOpen = false;
    Fill(result, chest);
}

void ChestOpeningPopup::OnCompleted(const std::shared_ptr<Chest>& chest) {
    if (!IsOwn(chest))
        return;
    // Copied before Destroy, so the handler does not depend on the popup's members afterwards. It
    // runs last, when the popup is already on its way out.
    std::function<void()> done = _onDoneHandler;
    Destroy();
    if (done)
        done();
}

void ChestOpeningPopup::LoadChestPrefab(Chest::ChestType type) {
    ChestPrefab* found = nullptr;
    for (const auto& prefab : _chestsPrefabs)
        if (prefab && prefab->ChestType() == type) {
            found = prefab.Get();
            break;
        }
    // The lack of a model is reported but does not stop the opening: with no current model, Fill
    // goes straight to AfterOpening and the drops still appear.
    if (!found) {
        ExceptionAnalytic::Instance()->AddException(
            "[ChestOpeningPopup.LoadChestPrefab(...)] No chest model for chest type={0}",
            Chest::ChestTypeName(type));
        return;
    }
    engine::Transform* parent = _chestModelParent.Get();
    // The model is copied, so the entry in _chestsPrefabs stays unchanged for later use.
    engine::GameObject* copy = engine::Instantiate(found->gameObject(), parent);
    if (!parent)
        ExceptionAnalytic::Instance()->AddException(
            "[ChestOpeningPopup.LoadChestPrefab(...)] _chestModelParent is null. Chest type={0}",
            Chest::ChestTypeName(type));
    // Local scale, position and rotation are reset so the copy sits exactly at its parent. The
    // quaternion is the identity, with w given first.
    copy->transform()->SetLocalScale(glm::vec3(1.0f));
    copy->transform()->SetLocalPosition(glm::vec3(0.0f));
    copy->transform()->SetLocalRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    copy->SetActive(true);
    _currentChestModel = copy->GetComponent<ChestPrefab>();
}

// Starts showing one result. On a roll it runs again over the old drops, so light and items are
// cleared before the new show begins.
void ChestOpeningPopup::Fill(const std::shared_ptr<ChestResult>& result,
                             const std::shared_ptr<Chest>& chest) {
    if (!result || !chest)
        return;
    _chest = chest;
    // Kept for AfterOpening, which may run later, when the animation has ended.
    _shownResult = result;
    if (_lightEffect)
        _lightEffect->StopFlare();
    if (_itemsPanel)
        _itemsPanel->HideAll();
    if (_lightEffect)
        _lightEffect->StartFlare();
    PlayChestSound(ChestEventTypes::Open_first);
    // With a model, the drops wait for its animation; the callback holds a reference because the
    // popup may be closed before that. Without one, the next step follows at once.
    if (ChestPrefab* model = _currentChestModel.Get())
        model->PlayAnimation([self = engine::Ref<ChestOpeningPopup>(this)] {
            if (ChestOpeningPopup* popup = self.Get())
                popup->AfterOpening();
        });
    else
        AfterOpening();
}

// Second half of Fill: gives the player the buttons back and starts the reveal of the drops.
void ChestOpeningPopup::AfterOpening() {
    if (!_shownResult || !_chest)
        return;
    PlayChestSound(ChestEventTypes::Open_second);
    SetCompleteBtnState(true);
    PrepareRollBtn(*_chest);
    // Counts the drops before grouping, so the number can be higher than the number of views on
    // the panel.
    SetLeftItemsCount(static_cast<int32_t>(_shownResult->Items.size()));
    // Grouping is done on a copy, because the result is shared and must keep its original list.
    ChestResult grouped = *_shownResult;
    grouped.GroupIdenticalItems();
    if (_itemsPanel)
        _itemsPanel->Fill(grouped);
}

// Offers another roll only if it has a price and attempts are left. A price of 50 with 2 attempts
// shows the button; 50 with 0 attempts, or no RollCost and so a price of 0, hides it.
void ChestOpeningPopup::PrepareRollBtn(const Chest& chest) {
    const uint32_t price =
        chest.RollCost ? ShopCostHelper::GetSelectedShopPrice(*chest.RollCost) : 0;
    ForceSetRollBtnState(price != 0 && chest.RollPossibilityCount > 0);
    if (_possibleRollCountLabel) {
        const std::string text = engine::Localization::GetText("Chests/txtRollAttemptsCount");
        std::string filled = text;
        // If the translated text has a faulty placeholder, the label shows it unformatted instead
        // of the error leaving this method.
        try {
            filled = game::FormatComposite(text, chest.RollPossibilityCount);
        } catch (const game::FormatError&) {
        }
        _possibleRollCountLabel->SetText(filled);
    }
    // Without a cost there is no currency to show, so the sprite is left alone; the button is
    // hidden in that case.
    if (_rollBtnPriceSprite && chest.RollCost)
        _rollBtnPriceSprite->SetSpriteName(
            std::string(ShopCostHelper::GetSelectedShopSprite(*chest.RollCost)));
    if (_rollPriceLabel)
        _rollPriceLabel->SetText(std::to_string(price));
}

void ChestOpeningPopup::SetCompleteBtnState(bool state) {
    SetActive(_completeBtnObj.Get(), state);
}

void ChestOpeningPopup::ForceSetRollBtnState(bool state) {
    SetActive(_rollBtnObj.Get(), state);
}

void ChestOpeningPopup::SetLeftItemsCount(int32_t count) {
    if (_leftItemsCountLabel)
        _leftItemsCountLabel->SetText(std::to_string(count));
}

// The buttons are hidden only if the manager accepts the roll; a refusal leaves the current drops
// and buttons usable. After an accepted roll, AfterOpening brings the buttons back with the new
// drops.
void ChestOpeningPopup::OnRollBtnClicked() {
    if (!_chest || !Chests()->RollChest(_chest, _slot))
        return;
    SetLeftItemsCount(0);
    SetCompleteBtnState(false);
    ForceSetRollBtnState(false);
}

void ChestOpeningPopup::OnCompleteBtnClicked() {
    if (!_chest)
        return;
    // The popup is locked before the request, so the player cannot press again while waiting. It
    // closes later, when OnCompleted receives the event.
    SetLeftItemsCount(0);
    SetCompleteBtnState(false);
    ForceSetRollBtnState(false);
    Chests()->CompleteChest(_chest, _slot);
}

void ChestOpeningPopup::OnCloned(const engine::CloneMap& map) {
    PopupInfo::OnCloned(map);
    RemapRef(_leftItemsCountLabel, map);
    RemapRef(_rollBtnObj, map);
    RemapRef(_completeBtnObj, map);
    RemapRef(_possibleRollCountLabel, map);
    RemapRef(_rollBtnPriceSprite, map);
    RemapRef(_rollPriceLabel, map);
    RemapRef(_itemsPanel, map);
    RemapRef(_chestModelParent, map);
    // Taken by reference, so the entries in the copy's own list are changed and not temporary
    // copies.
    for (auto& prefab : _chestsPrefabs)
        RemapRef(prefab, map);
    RemapRef(_lightEffect, map);
}

// [SECTION] Template

namespace {

namespace W = TemplateWidgets;

// Builds one hidden view of type T under the grid, with the parts all drop views share plus those
// its base class asks for.
template <class T>
T* DropView(engine::GameObject* grid, const char* name) {
    engine::GameObject* go = W::Child(grid, name, {0, 0, 0});
    auto* view = go->AddComponent<T>();
    engine::GameObject* texGo = W::Child(go, "Icon", {0, 20, 0});
    view->_tex = texGo->AddComponent<engine::ui::UITexture>();
    view->_tex->SetDimensions(110, 110);
    view->_nameLocLabel = W::Term(go, "Name", {0, -55, 0}, 160, 20, "");
    view->_nameLabel =
        view->_nameLocLabel->gameObject()->template GetComponent<engine::ui::UILabel>();
    engine::ui::UILocalize* value =
        W::Term(go, "Value", {0, -85, 0}, 160, 22, "Chests/txtDropValue");
    // Sits on the same object as the localizer; this is the component that SetLocalizedParamValue
    // writes the number or time into.
    view->_valueLocLabel = value->gameObject()->AddComponent<engine::ui::UILocalizeParams>();
    // Checked at compile time, because types outside this family have no such member and the
    // assignment would not compile.
    if constexpr (std::is_base_of_v<ChestDropItems::CountDropItem, T>)
        view->_countLabel = W::Label(go, "Count", {0, -55, 0}, 160, 28);
    if constexpr (std::is_base_of_v<ChestDropItems::NamedDropItem, T>)
        view->_nameBG = W::Sprite(go, "NameBg", {0, -55, 0}, 160, 30, "");
    // Must start inactive: AddView hands out hidden views first and would otherwise copy this one
    // while it stayed on screen empty.
    go->SetActive(false);
    return view;
}

// Builds the popup's tree and wires its references. The chest models and drop views made here are
// patterns that are copied or reused at run time.
engine::GameObject* BuildChestOpeningPopup() {
    using namespace ChestDropItems;
    engine::GameObject* root = W::Root("ChestOpeningPopup");
    auto* popup = root->AddComponent<ChestOpeningPopup>();
    popup->SetCurrentType(PopupType::ChestOpeningPopup);
    W::Sprite(root, "Back", {0, 0, 0}, 1400, 760, "PopupBack");
    popup->_leftItemsCountLabel = W::Label(root, "DropCount", {0, 330, 0}, 200, 36);
    popup->_chestModelParent = W::Child(root, "ChestModel", {0, 180, 0})->transform();
    engine::GameObject* models = W::Child(root, "ChestModels", {0, 0, 0});
    // Makes one model for each type value from 1 to 16. A type outside that range finds no model
    // in LoadChestPrefab, so the bounds have to follow the enum.
    for (int32_t t = 1; t <= 16; ++t) {
        const auto type = static_cast<Chest::ChestType>(t);
        const std::string name = "Chest" + Chest::ChestTypeName(type);
        auto* model = W::Child(models, name.c_str(), {0, 0, 0})->AddComponent<ChestPrefab>();
        model->_type = type;
        // PlayAnimation waits this long, so the drops appear one second after the opening starts.
        model->_openClipLength = 1.0f;
        popup->_chestsPrefabs.emplace_back(model);
    }
    // Hiding the parent hides all the patterns at once. The copies are placed under ChestModel
    // instead, so they are not affected.
    models->SetActive(false);
    engine::GameObject* light = W::Child(root, "Light", {0, 180, 0});
    popup->_lightEffect = light->AddComponent<LightFromChestEffect>();
    popup->_lightEffect->_flareObject =
        W::Sprite(light, "Flare", {0, 0, 0}, 400, 400, "ChestFlare")->gameObject();
    popup->_lightEffect->_particleObject = W::Child(light, "Particles", {0, 0, 0});
    // The light starts off and waits for StartFlare.
    popup->_lightEffect->StopFlare();
    engine::GameObject* panel = W::Child(root, "Items", {0, -60, 0});
    popup->_itemsPanel = panel->AddComponent<ChestOpeningPopupItemsPanel>();
    engine::GameObject* gridGo = W::Child(panel, "Grid", {0, 0, 0});
    auto* grid = gridGo->AddComponent<engine::ui::UIGrid>();
    // The name labels are 160 wide, which leaves 20 between neighboring drops.
    grid->cellWidth = 180.0f;
    popup->_itemsPanel->_grid = grid;
    // One view for each type that the panel's Fill asks AddView for. A type left out here would
    // have no pattern, and its drops would be skipped.
    DropView<CoinsDropItem>(gridGo, "Coins");
    DropView<GemsDropItem>(gridGo, "Gems");
    DropView<ExpDropItem>(gridGo, "Exp");
    DropView<TempDropItem>(gridGo, "Temp");
    DropView<BlueprintDropItem>(gridGo, "Blueprint");
    DropView<OtherDropItem>(gridGo, "Other");
    DropView<TempWeaponDropItem>(gridGo, "TempWeapon");

    engine::ui::UIButton* take = W::Button(root, "BtnTake", {220, -300, 0}, 280, 90, "BtnGreen",
                                           popup, &ChestOpeningPopup::OnCompleteBtnClicked);
    W::Caption(take)->SetTerm("Chests/btnTake");
    popup->_completeBtnObj = take->gameObject();
    engine::ui::UIButton* roll = W::Button(root, "BtnRoll", {-220, -300, 0}, 280, 90, "BtnYellow",
                                           popup, &ChestOpeningPopup::OnRollBtnClicked);
    popup->_rollBtnObj = roll->gameObject();
    // The gem icon is a starting value; PrepareRollBtn replaces it with the sprite for the chest's
    // roll cost.
    popup->_rollBtnPriceSprite =
        W::Sprite(roll->gameObject(), "Icon", {-60, 0, 0}, 40, 40, "IconGem");
    popup->_rollBtnPriceSprite->SetDepth(3);
    popup->_rollPriceLabel = W::Label(roll->gameObject(), "Price", {20, 0, 0}, 120, 28);
    popup->_rollPriceLabel->SetDepth(3);
    popup->_possibleRollCountLabel = W::Label(root, "RollsLeft", {-220, -240, 0}, 280, 22);
    // Both wait for the drops.
    take->gameObject()->SetActive(false);
    roll->gameObject()->SetActive(false);
    return root;
}

}  // namespace

// The type must match the one the builder sets on the popup.
void ChestOpeningPopup::RegisterTemplate() {
    RegisterPopupTemplate(PopupType::ChestOpeningPopup, &BuildChestOpeningPopup);
}

}  // namespace GameUI
