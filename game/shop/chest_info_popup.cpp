/*
 * Fills the chest info popup and reports the player's choice as a closing result. Each
 * ChestInfoPopupCtrl::Show overload shows the popup, fills it and attaches a destroy listener, or
 * does nothing if no popup comes back. Filling sets the picture and texts, lets SetChestState
 * choose the action button, then parses the drop list out of a localized text. Button handlers
 * pass a result string to CloseWith, and the listener compares that string to decide what to call.
 * BuildChestInfoPopup creates the object tree and wires the references that the other methods use,
 * and copies of it are fixed up in OnCloned.
 */
#include "game/shop/chest_info_popup.h"

#include <algorithm>
#include <string>

#include "engine/core/game_object.h"
#include "engine/localization/localization.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_grid.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_localize.h"
#include "engine/ui/ui_scroll_view.h"
#include "engine/ui/ui_sprite.h"
#include "engine/ui/ui_texture.h"
#include "engine/ui/ui_tools.h"
#include "game/foundation/ads_type.h"
#include "game/foundation/exception_analytic.h"
#include "game/shop/chest_slot_views.h"
#include "game/shop/price_view.h"
#include "game/shop/shop_chests_manager.h"
#include "game/shop/windows/shop_widgets.h"
#include "game/ui/gui_helper.h"
#include "game/ui/popup_manager.h"
#include "game/ui/ref_remap.h"
#include "game/ui/stock_popup_templates.h"
#include "game/ui/template_widgets.h"
#include "game/ui/ui_sounds.h"

namespace GameUI {

namespace {

// An empty or dead reference is skipped, so a layout that lacks one of the buttons still works.
void SetActive(const engine::Ref<engine::GameObject>& go, bool active) {
    if (engine::GameObject* g = go.Get())
        g->SetActive(active);
}

// HaveAds is a hook that may be unset. Without it the answer is false, which leaves the watch
// button disabled.
bool VideoChestAvailable() {
    const auto& haveAds = ShopChestsManager::Services().HaveAds;
    return haveAds && haveAds(Torva::ADS::ADSType::VideoChest);
}

}  // namespace

// [SECTION] ChestInfoPopupDropItem

void ChestInfoPopupDropItem::Fill(const ChestInfoParser::ParsedItem& item) {
    // Each widget reference is optional, so a row without a picture or a name still shows its
    // other parts.
    if (_tex)
        _tex->SetMainTexture(item.Texture);
    if (_nameLocLabel)
        _nameLocLabel->SetTerm(item.Name);
    // The background is fetched once and may be null, so each rarity below tests it before use.
    engine::ui::UISprite* bg = _nameBgSprite.Get();
    const auto paint = [&](const glm::vec4& color) {
        if (_nameLabel)
            _nameLabel->SetColor(color);
    };
    // Each case sets both the background and the name color, so a row that showed another rarity
    // before carries nothing over. A rarity outside these three leaves the row's look as it was.
    switch (item.Rarity) {
        case ItemRarityType::Common:
            // Common has no sprite name of its own: the background is switched off and the color
            // alone marks it.
            if (bg)
                bg->SetEnabled(false);
            paint(_commonColor);
            break;
        case ItemRarityType::Rare:
            if (bg) {
                bg->SetEnabled(true);
                bg->SetSpriteName(_rareSpriteName);
            }
            paint(_rareColor);
            break;
        case ItemRarityType::Legendary:
            if (bg) {
                bg->SetEnabled(true);
                bg->SetSpriteName(_legendarySpriteName);
            }
            paint(_legendaryColor);
            break;
    }
}

// A copied row starts with references to the widgets of the row it was copied from. The map turns
// them into the copy's own, otherwise filling the copy would paint the original.
void ChestInfoPopupDropItem::OnCloned(const engine::CloneMap& map) {
    RemapRef(_tex, map);
    RemapRef(_nameLabel, map);
    RemapRef(_nameLocLabel, map);
    RemapRef(_nameBgSprite, map);
}

// [SECTION] ChestInfoPopup

ChestInfoPopup::ChestInfoPopup(const ChestInfoPopup& other)
    : PopupInfo(other),
      _titleLocLabel(other._titleLocLabel),
      _descLocLabel(other._descLocLabel),
      _chestSprite(other._chestSprite),
      _grid(other._grid),
      _scrollView(other._scrollView),
      _unlockBtnObj(other._unlockBtnObj),
      _openBtnObj(other._openBtnObj),
      _forceUnlockBtnObj(other._forceUnlockBtnObj),
      _buyBtnObj(other._buyBtnObj),
      _okBtnObj(other._okBtnObj),
      _buyBtnPriceData(other._buyBtnPriceData),
      _prevBuyPriceData(other._prevBuyPriceData),
      _watchVideoBtn(other._watchVideoBtn),
      _forceUnlockPriceLabel(other._forceUnlockPriceLabel),
      _rewardCountLocLabel(other._rewardCountLocLabel) {}

// Reads the texts and sprite from the chest and passes the chest on, so the buttons can follow its
// state. A null chest changes nothing.
void ChestInfoPopup::Fill(const std::shared_ptr<Chest>& chest, bool canBeBought) {
    if (!chest)
        return;
    Fill(chest->SpriteName(), chest->NameTerm(), chest->DescTerm(), chest->RewardCountTerm(),
         chest->PossibleDropTerm(), chest, canBeBought);
}

// Takes the texts and sprite from the static lookups by type. The null chest it passes is what
// makes SetChestState pick the OK form.
void ChestInfoPopup::FakeFill(Chest::ChestType type) {
    Fill(Chest::GetSpriteName(type), Chest::GetNameTerm(type), Chest::GetDescTerm(type),
         Chest::GetRewardCountTerm(type), Chest::GetPossibleDropTerm(type), nullptr, false);
}

// Both shorter forms end here. The buttons are set before the drops, and the layout calls come
// last because they depend on the rows being in place.
void ChestInfoPopup::Fill(const std::string& spriteName, const std::string& titleTerm,
                          const std::string& descTerm, const std::string& rewardCountTerm,
                          const std::string& possibleDropTerm, const std::shared_ptr<Chest>& chest,
                          bool canBeBought) {
    if (_chestSprite)
        _chestSprite->SetSpriteName(spriteName);
    if (_titleLocLabel)
        _titleLocLabel->SetTerm(titleTerm);
    if (_descLocLabel)
        _descLocLabel->SetTerm(descTerm);
    if (_rewardCountLocLabel)
        _rewardCountLocLabel->SetTerm(rewardCountTerm);
    SetChestState(chest, canBeBought);
    engine::Transform* content = _grid ? _grid->transform() : nullptr;
    // The drops are not stored with the chest: they are read out of the translated text of
    // possibleDropTerm, so each language's text must keep the format the parser expects.
    const auto drops = _infoParser.Parse(engine::Localization::GetText(possibleDropTerm));
    if (content && drops) {
        GUIHelper::FillComplicatedGUIList<ChestInfoPopupDropItem>(
            content, static_cast<int32_t>(drops->size()), true,
            [&](int32_t index, ChestInfoPopupDropItem* entry) {
                // The callback borrows drops by reference, so it must run before Fill returns.
                entry->Fill((*drops)[static_cast<size_t>(index)]);
                // Moving each row to the end as it is filled gives the rows the order of the
                // calls: filling 0, 1, 2 leaves them as 0, 1, 2 even if the objects stood in
                // another order.
                entry->transform()->SetAsLastSibling();
            });
    } else if (content) {
        // Nothing could be parsed, so rows left from an earlier fill are hidden rather than shown
        // for the wrong chest.
        GUIHelper::HideItems<ChestInfoPopupDropItem>(content);
    }
    // The grid is laid out after the rows have changed, and the scroll view is reset after that so
    // it works with the new layout.
    if (_grid)
        _grid->Reposition();
    if (_scrollView)
        _scrollView->ResetPosition();
}

// Picks the button by the first rule that fits: no chest gives OK, canBeBought gives buy, a VIDEO
// chest gives watch, and otherwise the chest's state decides. The buttons share one place on the
// popup, so each branch has to switch off those it does not want.
void ChestInfoPopup::SetChestState(const std::shared_ptr<Chest>& chest, bool canBeBought) {
    // Stored before anything else because UpdateForceUnlockPrice, at the end of this method and
    // from Update, reads the member and not the argument. It is also cleared here when chest is
    // null.
    _chest = chest;
    // Hides the watch button and disables it too, undoing both things the VIDEO branch may have
    // set.
    auto hideWatch = [&] {
        if (_watchVideoBtn) {
            _watchVideoBtn->gameObject()->SetActive(false);
            _watchVideoBtn->SetIsEnabled(false);
        }
    };
    if (!chest) {
        SetActive(_unlockBtnObj, false);
        SetActive(_openBtnObj, false);
        SetActive(_forceUnlockBtnObj, false);
        SetActive(_buyBtnObj, false);
        hideWatch();
        // A null cost replaces a price left by an earlier fill.
        if (_buyBtnPriceData)
            _buyBtnPriceData->Fill(nullptr, false, false);
        if (_prevBuyPriceData)
            _prevBuyPriceData->Fill(nullptr, true, false);
        SetActive(_okBtnObj, true);
        return;
    }
    SetActive(_okBtnObj, false);
    // Being for sale wins over type and state: a VIDEO chest passed with canBeBought gets the buy
    // button, not the watch button.
    if (canBeBought) {
        SetActive(_unlockBtnObj, false);
        SetActive(_openBtnObj, false);
        SetActive(_forceUnlockBtnObj, false);
        hideWatch();
        SetActive(_buyBtnObj, true);
        if (_buyBtnPriceData)
            _buyBtnPriceData->Fill(chest->Cost.get(), false, true);
        if (_prevBuyPriceData)
            _prevBuyPriceData->Fill(chest->PrevShopCost.get(), true, false);
        return;
    }
    SetActive(_buyBtnObj, false);
    // Read once, so the comparisons below all judge the same state.
    const Chest::ChestState state = chest->State();
    // A VIDEO chest skips the unlock steps: its one action is watching, whatever its state.
    if (chest->Type == Chest::ChestType::VIDEO) {
        SetActive(_unlockBtnObj, false);
        SetActive(_openBtnObj, false);
        SetActive(_forceUnlockBtnObj, false);
        if (_watchVideoBtn) {
            _watchVideoBtn->gameObject()->SetActive(true);
            // The button stays visible but is disabled while the chest is Unlocking or no video is
            // available. Both are checked when the popup is filled; Update does not look at them
            // again.
            _watchVideoBtn->SetIsEnabled(state != Chest::ChestState::Unlocking &&
                                         VideoChestAvailable());
        }
        return;
    }
    // The three tests exclude each other, so at most one of these buttons is on: a Locked chest
    // shows unlock, an Unlocking one force unlock, an Unlocked one open.
    SetActive(_unlockBtnObj, state == Chest::ChestState::Locked);
    SetActive(_forceUnlockBtnObj, state == Chest::ChestState::Unlocking);
    SetActive(_openBtnObj, state == Chest::ChestState::Unlocked);
    UpdateForceUnlockPrice();
}

// Writes the current price into the label, but only for a non-VIDEO chest that is Unlocking. In
// other cases the label keeps its text, which is harmless to the layout because it sits inside the
// force unlock button.
void ChestInfoPopup::UpdateForceUnlockPrice() {
    if (!_chest || !_forceUnlockPriceLabel || _chest->Type == Chest::ChestType::VIDEO ||
        _chest->State() != Chest::ChestState::Unlocking)
        return;
    _forceUnlockPriceLabel->SetText(std::to_string(_chest->ForceUnlockPrice()));
}

// The price is asked again on each update, so the label follows it while the popup stays open.
void ChestInfoPopup::Update() {
    UpdateForceUnlockPrice();
}

// The result must be set before Destroy, because the destroy listeners added by ChestInfoPopupCtrl
// receive it as their argument.
void ChestInfoPopup::CloseWith(const char* result) {
    SetClosingResult(result);
    Destroy();
}

// Serves both the cancel and the OK button. The default result tells the slot listener to do
// nothing, and it does not match the buy result either.
void ChestInfoPopup::OnCancelBtnClicked() {
    UISounds::PlaySoundByEvent(UIEventTypes::BtnCancel);
    CloseWith(DEFAULT_CLOSING_RESULT);
}

void ChestInfoPopup::OnUnlockBtnClicked() {
    CloseWith(ON_UNLOCK_BTN_CLICKED);
}

void ChestInfoPopup::OnOpenBtnClicked() {
    CloseWith(ON_OPEN_BTN_CLICKED);
}

// Reports the same result as the open button. The listener tells the two apart by the type of the
// slot view, not by the string.
void ChestInfoPopup::OnWatchVideoBtnClicked() {
    CloseWith(ON_OPEN_BTN_CLICKED);
}

void ChestInfoPopup::OnForceUnlockBtnClicked() {
    CloseWith(ON_FORCE_UNLOCK_BTN_CLICKED);
}

void ChestInfoPopup::OnBuyBtnClicked() {
    UISounds::PlaySoundByEvent(UIEventTypes::BtnMoney);
    CloseWith(ON_BUY_BTN_CLICKED);
}

// The base class remaps its own references first, then each reference wired by the template is
// turned from the original's object into the copy's.
void ChestInfoPopup::OnCloned(const engine::CloneMap& map) {
    PopupInfo::OnCloned(map);
    RemapRef(_titleLocLabel, map);
    RemapRef(_descLocLabel, map);
    RemapRef(_chestSprite, map);
    RemapRef(_grid, map);
    RemapRef(_scrollView, map);
    RemapRef(_unlockBtnObj, map);
    RemapRef(_openBtnObj, map);
    RemapRef(_forceUnlockBtnObj, map);
    RemapRef(_buyBtnObj, map);
    RemapRef(_okBtnObj, map);
    RemapRef(_buyBtnPriceData, map);
    RemapRef(_prevBuyPriceData, map);
    RemapRef(_watchVideoBtn, map);
    RemapRef(_forceUnlockPriceLabel, map);
    RemapRef(_rewardCountLocLabel, map);
}

// [SECTION] Template

namespace {

namespace W = TemplateWidgets;

// Builds the popup's tree in code and stores the widgets in the popup's references. Texts and
// sprites that depend on the chest are left for Fill.
engine::GameObject* BuildChestInfoPopup() {
    engine::GameObject* root = W::Root("ChestInfoPopup");
    auto* popup = root->AddComponent<ChestInfoPopup>();
    popup->SetCurrentType(PopupType::ChestInfoPopup);
    W::Sprite(root, "Back", {0, 0, 0}, 1000, 640, "PopupBack");
    popup->_titleLocLabel = W::Term(root, "Title", {0, 270, 0}, 900, 40, "");
    popup->_chestSprite = W::Sprite(root, "Chest", {-300, 90, 0}, 260, 260, "");
    popup->_chestSprite->SetDepth(1);
    popup->_descLocLabel = W::Term(root, "Desc", {150, 150, 0}, 560, 26, "");
    popup->_rewardCountLocLabel = W::Term(root, "RewardCount", {150, 70, 0}, 560, 26, "");
    engine::GameObject* scroll = W::Child(root, "Drops", {0, -80, 0});
    popup->_scrollView = scroll->AddComponent<engine::ui::UIScrollView>();
    engine::GameObject* gridGo = W::Child(scroll, "Grid", {0, 0, 0});
    popup->_grid = gridGo->AddComponent<engine::ui::UIGrid>();
    // The name plates below are 140 wide, so cells of 150 leave a gap of 10 between neighbors.
    popup->_grid->cellWidth = 150.0f;
    // One row built as the pattern for the list: Fill asks for as many rows of this component as
    // there are drops.
    engine::GameObject* entryGo = W::Child(gridGo, "Drop", {0, 0, 0});
    auto* entry = entryGo->AddComponent<ChestInfoPopupDropItem>();
    engine::GameObject* texGo = W::Child(entryGo, "Icon", {0, 10, 0});
    entry->_tex = texGo->AddComponent<engine::ui::UITexture>();
    entry->_tex->SetDimensions(100, 100);
    entry->_nameBgSprite = W::Sprite(entryGo, "NameBg", {0, -55, 0}, 140, 30, "");
    entry->_nameLocLabel = W::Term(entryGo, "Name", {0, -55, 0}, 140, 20, "");
    // The label and the localizer sit on the same object: the localizer sets the text, while the
    // label is needed for the rarity color.
    entry->_nameLabel = entry->_nameLocLabel->gameObject()->GetComponent<engine::ui::UILabel>();
    // The pattern row starts hidden, so it does not show up as an empty drop.
    entryGo->SetActive(false);

    // Six buttons are placed at this one spot: unlock, open, force unlock, buy, OK and watch.
    // SetChestState has to keep the unwanted ones off or they overlap.
    const glm::vec3 action{200, -250, 0};
    engine::ui::UIButton* unlock = W::Button(root, "BtnUnlock", action, 260, 90, "BtnGreen", popup,
                                             &ChestInfoPopup::OnUnlockBtnClicked);
    W::Caption(unlock)->SetTerm("Chests/btnUnlock");
    popup->_unlockBtnObj = unlock->gameObject();
    engine::ui::UIButton* open = W::Button(root, "BtnOpen", action, 260, 90, "BtnGreen", popup,
                                           &ChestInfoPopup::OnOpenBtnClicked);
    W::Caption(open)->SetTerm("Chests/btnOpen");
    popup->_openBtnObj = open->gameObject();
    engine::ui::UIButton* force = W::Button(root, "BtnForceUnlock", action, 260, 90, "BtnGreenBuy",
                                            popup, &ChestInfoPopup::OnForceUnlockBtnClicked);
    popup->_forceUnlockBtnObj = force->gameObject();
    W::Sprite(force->gameObject(), "Icon", {-50, 0, 0}, 40, 40, "IconGem")->SetDepth(3);
    // This button carries a gem icon and a number instead of a caption; UpdateForceUnlockPrice
    // writes the number.
    popup->_forceUnlockPriceLabel = W::Label(force->gameObject(), "Price", {30, 0, 0}, 120, 28);
    popup->_forceUnlockPriceLabel->SetDepth(3);
    engine::ui::UIButton* buy = W::Button(root, "BtnBuy", action, 260, 90, "BtnYellowBattle", popup,
                                          &ChestInfoPopup::OnBuyBtnClicked);
    popup->_buyBtnObj = buy->gameObject();
    popup->_buyBtnPriceData = ShopWidgets::Price(buy->gameObject(), "Price", {0, 0, 0}, buy);
    popup->_prevBuyPriceData = ShopWidgets::Price(root, "PrevPrice", {200, -180, 0});
    // OK shares the cancel handler, so both close with the default result.
    engine::ui::UIButton* ok = W::Button(root, "BtnOk", action, 260, 90, "BtnGreen", popup,
                                         &ChestInfoPopup::OnCancelBtnClicked);
    W::Caption(ok)->SetTerm("Gui/btnOk");
    popup->_okBtnObj = ok->gameObject();
    popup->_watchVideoBtn = W::Button(root, "BtnWatchVideo", action, 260, 90, "BtnYellow", popup,
                                      &ChestInfoPopup::OnWatchVideoBtnClicked);
    W::Caption(popup->_watchVideoBtn.Get())->SetTerm("Chests/btnWatchVideo");
    // Only the video chest shows it; the other slot chests leave it as it is,
    // so it starts hidden rather than covering their action buttons.
    popup->_watchVideoBtn->gameObject()->SetActive(false);
    W::Button(root, "BtnCancel", {-200, -250, 0}, 260, 90, "BtnGrey", popup,
              &ChestInfoPopup::OnCancelBtnClicked);
    return root;
}

}  // namespace

// The type given here, the one set on the popup in the builder and the one asked for in Show must
// be the same.
void ChestInfoPopup::RegisterTemplate() {
    RegisterPopupTemplate(PopupType::ChestInfoPopup, &BuildChestInfoPopup);
}

// [SECTION] ChestInfoPopupCtrl

void ChestInfoPopupCtrl::Show(Chest::ChestType type,
                              std::function<void(Chest::ChestType)> onClose) {
    // If no popup is shown, onClose is not called, so a caller must not count on it to continue.
    auto* popup = PopupManager::Instance()->ShowPopup<ChestInfoPopup>(PopupType::ChestInfoPopup);
    if (!popup)
        return;
    popup->FakeFill(type);
    popup->AddDestroyEventListener([type, onClose = std::move(onClose)](const std::string&) {
        if (onClose)
            onClose(type);
    });
}

void ChestInfoPopupCtrl::Show(const std::shared_ptr<Chest>& chest,
                              std::function<void(std::shared_ptr<Chest>)> onBuy) {
    auto* popup = PopupManager::Instance()->ShowPopup<ChestInfoPopup>(PopupType::ChestInfoPopup);
    if (!popup)
        return;
    popup->Fill(chest, true);
    // The listener holds the shared pointer, so the chest stays alive until the popup closes.
    popup->AddDestroyEventListener([chest, onBuy = std::move(onBuy)](const std::string& result) {
        // The result is a std::string, so this compares the characters and not the constant's
        // address.
        if (result == ChestInfoPopup::ON_BUY_BTN_CLICKED && onBuy)
            onBuy(chest);
    });
}

void ChestInfoPopupCtrl::Show(const std::shared_ptr<Chest>& chest,
                              const std::vector<engine::Ref<ChestSlotViewBase>>& slotViews) {
    if (!chest)
        return;
    // The search stops at the first view whose slot matches, so a missing view matters only if it
    // comes earlier. With views for slot 0, a missing one and slot 2, a chest in slot 0 opens its
    // popup, while one in slot 2 ends in the report. If no slot matches, nothing happens.
    for (const auto& ref : slotViews) {
        ChestSlotViewBase* view = ref.Get();
        if (!view) {
            // A container lost one of its views: nothing is shown for this click.
            const auto missing = std::count_if(slotViews.begin(), slotViews.end(),
                                               [](const auto& v) { return !v.Get(); });
            // The last argument counts missing views over the whole list, not just up to the one
            // that stopped the search.
            ExceptionAnalytic::Instance()->AddException(
                "[ChestInfoPopupCtrl.Show(Chest, ChestSlotViewBase[])] Exception has been caught. "
                "Exception message={0}, stacktrace={1}. chest={2}, chestsViews={3}, have any null "
                "in chestsViews array? = {4}",
                "a chest slot view is missing", std::string(), chest->ToString(),
                "ChestSlotViewBase[" + std::to_string(slotViews.size()) + "]",
                static_cast<int64_t>(missing));
            return;
        }
        if (view->Slot() == chest->Slot) {
            Show(chest, view);
            return;
        }
    }
}

// Fills the popup with canBeBought false, so type and state pick the button, and sends the result
// to the slot view's own click handler.
void ChestInfoPopupCtrl::Show(const std::shared_ptr<Chest>& chest, ChestSlotViewBase* slotView) {
    if (!chest)
        return;
    auto* popup = PopupManager::Instance()->ShowPopup<ChestInfoPopup>(PopupType::ChestInfoPopup);
    if (!popup)
        return;
    popup->Fill(chest, false);
    popup->AddDestroyEventListener(
        [view = engine::Ref<ChestSlotViewBase>(slotView)](const std::string& result) {
            // The view is held by reference and looked up again at closing, since it may have been
            // destroyed while the popup was open.
            ChestSlotViewBase* target = view.Get();
            if (!target || result == PopupInfo::DEFAULT_CLOSING_RESULT)
                return;
            // Null for a video slot view. Unlock and force unlock exist for the simple view only,
            // while an open result falls through to the video view when this cast fails.
            auto* simple = dynamic_cast<SimpleChestSlotView*>(target);
            if (result == ChestInfoPopup::ON_UNLOCK_BTN_CLICKED) {
                if (simple)
                    simple->OnUnlockBtnClicked();
            } else if (result == ChestInfoPopup::ON_FORCE_UNLOCK_BTN_CLICKED) {
                if (simple)
                    simple->OnForceUnlockBtnClicked();
            } else if (result == ChestInfoPopup::ON_OPEN_BTN_CLICKED) {
                if (simple)
                    simple->OnOpenBtnClicked();
                else if (auto* video = dynamic_cast<VideoChestSlotView*>(target))
                    video->OnOpenChestBtnClicked();
            }
        });
}

}  // namespace GameUI
