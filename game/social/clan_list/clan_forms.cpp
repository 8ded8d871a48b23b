// [SECTION] error marker
// [SECTION] change popup
// [SECTION] creation window
// [SECTION] settings tab

#include "game/social/clan_list/clan_forms.h"

#include <exception>

#include "engine/core/game_object.h"
#include "engine/localization/localization.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_input.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_localize.h"
#include "game/foundation/exception_analytic.h"
#include "game/shop/price_view.h"
#include "game/social/clan_list/clan_list_windows.h"
#include "game/social/clan_manager_wrapper.h"
#include "game/social/clan_membership.h"
#include "game/social/clan_network_manager.h"
#include "game/social/clan_utils.h"
#include "game/social/clans_ajax_manager.h"
#include "game/ui/game_error_popup.h"
#include "game/ui/popup_manager.h"
#include "game/ui/popup_text.h"
#include "game/ui/ref_remap.h"
#include "game/ui/ui_sounds.h"
#include "game/ui/value_selector_with_buttons.h"
#include "game/ui/waiting_popup.h"

using ClansLogic::ClanRequestState;

namespace {

// The range checks below work on the enum's numbers, so renumbering ClanRequestState, or putting a
// new value between 4 and 11, changes the field at which a refusal is shown.
int32_t Value(ClanRequestState state) {
    return static_cast<int32_t>(state);
}

bool IsNameState(ClanRequestState state) {
    return Value(state) >= 4 && Value(state) <= 6;
}

bool IsTagState(ClanRequestState state) {
    return Value(state) >= 7 && Value(state) <= 9;
}

// The three ranges do not overlap: 4 to 6 is the name, 7 to 9 the tag, 10 and 11 the description.
// A state therefore belongs to one field at most, and a state such as 3 or 12 belongs to none.
bool IsDescState(ClanRequestState state) {
    return Value(state) == 10 || Value(state) == 11;
}

// An empty state hides the marker and a set one shows it with that state, so a caller can pass
// each field its own result without branching. A marker that is not set is skipped.
void ShowOrHide(const engine::Ref<GameUI::Additional::ClanActionErrorHoverCtrl>& marker,
                std::optional<ClanRequestState> state) {
    GameUI::Additional::ClanActionErrorHoverCtrl* m = marker.Get();
    if (!m)
        return;
    if (state)
        m->ShowHover(*state);
    else
        m->TotalHideHover();
}

void ShowStatePopup(ClanRequestState state) {
    auto* popup = GameUI::PopupManager::Instance()->ShowPopup<GameUI::GameErrorPopup>(
        PopupType::GameErrorPopup);
    if (popup)
        popup->InitWithLocalization(std::string(ClansLogic::CLAN_REQUEST_STATE_TITLE_TERM),
                                    ClansLogic::ClanRequestStateTerm(state), "Gui/btnOk");
}

// An input that is not there reads as empty text, the same as a field the player left blank, so
// callers cannot tell the two apart.
std::string InputValue(const engine::Ref<engine::ui::UIInput>& input) {
    return input ? input->value() : std::string();
}

void SetText(const engine::Ref<engine::ui::UILabel>& label, const std::string& text) {
    if (engine::ui::UILabel* l = label.Get())
        l->SetText(text);
}

// Compares the object's own flag first, so SetActive is called only when it would change that
// flag.
void SetActiveIfDiffers(const engine::Ref<engine::GameObject>& go, bool active) {
    if (engine::GameObject* g = go.Get(); g && g->activeSelf() != active)
        g->SetActive(active);
}

void FillPrice(const engine::Ref<GameUI::Additional::PriceView>& view,
               const std::optional<Configuration::JSON_ClanActionCost>& cost) {
    GameUI::Additional::PriceView* v = view.Get();
    if (!v)
        return;
    // The view gets a pointer to this local, valid only until Fill returns, or null when no price
    // is configured. A price of zero is still a price and is passed as one.
    const std::optional<ShopCost> price = GameUI::Additional::ClanPrice(cost);
    v->Fill(price ? &*price : nullptr, false, true);
}

}  // namespace

namespace GameUI::Additional {

// [SECTION] error marker

void ClanActionErrorHover::Fill(const std::string& msgText) {
    SetText(_textLabel, msgText);
}

// The label reference is copied along with the object, so it has to go through the clone map here.
void ClanActionErrorHover::OnCloned(const engine::CloneMap& map) {
    RemapRef(_textLabel, map);
}

// The state is remembered last, for IsShownWith. If the hover is missing or is not a
// ClanActionErrorHover, the method returns before it activates anything, and the marker stays as
// it was.
void ClanActionErrorHoverCtrl::ShowHover(ClanRequestState rState) {
    auto* hover = dynamic_cast<ClanActionErrorHover*>(_hover.Get());
    if (!hover)
        return;
    gameObject()->SetActive(true);
    hover->Fill(engine::Localization::GetText(ClansLogic::ClanRequestStateTerm(rState)));
    hover->Enable();
    _shown = rState;
}

// Undoes both halves of ShowHover: the object is turned off and the remembered state dropped. It
// needs no cast to the concrete hover, since it sets no text.
void ClanActionErrorHoverCtrl::TotalHideHover() {
    gameObject()->SetActive(false);
    if (UIHover* hover = _hover.Get())
        hover->Disable();
    _shown.reset();
}

std::optional<ShopCost> ClanPrice(const std::optional<Configuration::JSON_ClanActionCost>& cost) {
    if (!cost)
        return std::nullopt;
    // Negative amounts are raised to 0 before the cast to unsigned: -5 becomes 0, where a bare
    // cast would give 4294967291.
    return ShopCost(static_cast<uint32_t>(std::max(cost->vcur, 0)),
                    static_cast<uint32_t>(std::max(cost->rcur, 0)));
}

}  // namespace GameUI::Additional

namespace GameUI {

// [SECTION] change popup

void ClanChangeNameTagDescPopup::Fill(std::shared_ptr<Clan> clan, bool changeNameAndTag) {
    _clan = std::move(clan);
    _changeNameOrTag = changeNameAndTag;
    // The inputs start from the clan's current texts. Without a clan they keep what they hold, the
    // price and panels below are still set, and the two change buttons do nothing beyond their
    // click sound.
    if (_clan) {
        if (_nameInput)
            _nameInput->Set(_clan->Name, false);
        if (_tagInput)
            _tagInput->Set(_clan->Tag, false);
        if (_descInput)
            _descInput->Set(_clan->Desc, false);
    }
    FillPrice(_changeNameTagBtn, Configuration::ClanNameTagChangingCost());
    // The flag turns one panel on and the other off, so a single popup serves both kinds of
    // change: true shows the name and tag, false the description.
    SetActiveIfDiffers(_nameTagPanelGO, changeNameAndTag);
    SetActiveIfDiffers(_descPanelGO, !changeNameAndTag);
}

// Returns true when the state concerned the name or the tag and has been shown. The other field's
// marker is hidden then, so state 5 lights the name marker and removes an older tag error. False
// leaves both markers untouched, and the caller has to clear them itself.
bool ClanChangeNameTagDescPopup::ShowNameOrTagError(ClanRequestState rState) {
    if (IsNameState(rState)) {
        ShowOrHide(_nameErrorPanel, rState);
        ShowOrHide(_tagErrorPanel, std::nullopt);
        return true;
    }
    if (IsTagState(rState)) {
        ShowOrHide(_nameErrorPanel, std::nullopt);
        ShowOrHide(_tagErrorPanel, rState);
        return true;
    }
    return false;
}

// The request is answered in two steps: the returned state tells whether it could be started, and
// the state given to the callback is its outcome, handled in OnNameTagChangingDone.
void ClanChangeNameTagDescPopup::OnChangeNameTagBtnClicked() {
    UISounds::PlaySoundByEvent(UIEventTypes::BtnSecondary);
    if (!_clan)
        return;
    // The callback holds a Ref instead of the bare pointer, because the player may close the popup
    // before the answer comes. It then finds no popup and does nothing.
    engine::Ref<ClanChangeNameTagDescPopup> self(this);
    const ClanRequestState state = ClansAjaxManager::Instance()->ChangeNameAndTag(
        *_clan, InputValue(_nameInput), InputValue(_tagInput), [self](ClanRequestState s) {
            if (ClanChangeNameTagDescPopup* p = self.Get())
                p->OnNameTagChangingDone(s);
        });
    if (ShowNameOrTagError(state))
        return;
    if (state == ClanRequestState::OK) {
        ShowOrHide(_nameErrorPanel, std::nullopt);
        ShowOrHide(_tagErrorPanel, std::nullopt);
        // The button stays off while the answer is awaited, so a second click cannot send the same
        // paid change again. OnNameTagChangingDone turns it back on wherever it keeps the popup
        // open.
        if (_changeNameTagBtn)
            _changeNameTagBtn->SetButtonEnabled(false);
    }
}

void ClanChangeNameTagDescPopup::OnNameTagChangingDone(ClanRequestState rState) {
    if (ShowNameOrTagError(rState)) {
        if (_changeNameTagBtn)
            _changeNameTagBtn->SetButtonEnabled(true);
        return;
    }
    ShowOrHide(_nameErrorPanel, std::nullopt);
    ShowOrHide(_tagErrorPanel, std::nullopt);
    // Only an accepted change counts as one: a refusal for another reason
    // (the rank, the price, a failed call) keeps the popup with its texts.
    if (rState != ClanRequestState::OK) {
        if (_changeNameTagBtn)
            _changeNameTagBtn->SetButtonEnabled(true);
        ShowStatePopup(rState);
        return;
    }
    // The result has to be set before Destroy, because the listener added by the settings tab
    // receives it on destruction and refills the tab only on an exact match.
    SetClosingResult(NAME_OR_TAG_HAS_BEEN_CHANGED);
    Destroy();
}

void ClanChangeNameTagDescPopup::OnChangeDescBtnClicked() {
    UISounds::PlaySoundByEvent(UIEventTypes::BtnSecondary);
    if (!_clan)
        return;
    engine::Ref<ClanChangeNameTagDescPopup> self(this);
    const ClanRequestState state = ClansAjaxManager::Instance()->ChangeDescription(
        *_clan, InputValue(_descInput), [self](ClanRequestState s) {
            if (ClanChangeNameTagDescPopup* p = self.Get())
                p->OnDescChangingDone(s);
        });
    // Whatever the reason for the refusal, it is shown at the description field, the only one on
    // this panel. The button is still enabled at this point, so the player can correct the text
    // and try again.
    if (state != ClanRequestState::OK) {
        ShowOrHide(_descErrorPanel, state);
        return;
    }
    if (engine::ui::UIButton* button = _changeDescBtn.Get())
        button->SetIsEnabled(false);
}

void ClanChangeNameTagDescPopup::OnDescChangingDone(ClanRequestState rState) {
    // Enabled before the state is looked at, so that a refusal below leaves the player a working
    // button.
    if (engine::ui::UIButton* button = _changeDescBtn.Get())
        button->SetIsEnabled(true);
    if (rState != ClanRequestState::OK) {
        ShowOrHide(_descErrorPanel, rState);
        return;
    }
    ShowOrHide(_descErrorPanel, std::nullopt);
    SetClosingResult(DESC_HAS_BEEN_CHANGED);
    Destroy();
}

void ClanChangeNameTagDescPopup::OnCloseBtnClicked() {
    UISounds::PlaySoundByEvent(UIEventTypes::BtnCancel);
    // Sets the default result, so that closing by this button is not reported as a change.
    SetClosingResult(DEFAULT_CLOSING_RESULT);
    Destroy();
}

// The copy constructor copies these references as they are, and this pass maps them for the clone.
// A new reference member needs its own line here.
void ClanChangeNameTagDescPopup::OnCloned(const engine::CloneMap& map) {
    PopupInfo::OnCloned(map);
    RemapRef(_nameTagPanelGO, map);
    RemapRef(_descPanelGO, map);
    RemapRef(_nameInput, map);
    RemapRef(_tagInput, map);
    RemapRef(_descInput, map);
    RemapRef(_changeNameTagBtn, map);
    RemapRef(_nameErrorPanel, map);
    RemapRef(_tagErrorPanel, map);
    RemapRef(_descErrorPanel, map);
    RemapRef(_changeDescBtn, map);
}

namespace Clans {

// [SECTION] creation window

ClanCreateWindow::ClanCreateWindow(const ClanCreateWindow& other)
    : SimpleWindowBase(other),
      _nameInput(other._nameInput),
      _tagInput(other._tagInput),
      _descInput(other._descInput),
      _buyBtnView(other._buyBtnView),
      _nameErrorPanel(other._nameErrorPanel),
      _tagErrorPanel(other._tagErrorPanel),
      _descErrorPanel(other._descErrorPanel) {}

void ClanCreateWindow::OnEnable() {
    SimpleWindowBase::OnEnable();
    // Cleared on each opening, so that an answer in an earlier session of this window does not
    // stop OnClanCreationDone from leading on to the player's own clan.
    _requestHasBeenAccepted = false;
    // The handler captures the bare this, which is why OnDisable drops the subscription: the
    // window reacts to the event only while it is enabled.
    _clanSet = ClanMembership::OnClanHasBeenSetEvent().Subscribe(
        [this] { LocalUser_OnClanHasBeenSetEvent(); });
    Fill();
}

void ClanCreateWindow::OnDisable() {
    _clanSet.Reset();
}

void ClanCreateWindow::Fill() {
    FillPrice(_buyBtnView, Configuration::ClanCreationCost());
}

// Sends the three texts as typed. A refusal returned at once goes to ShowErrors and no waiting
// popup opens; otherwise the outcome arrives in OnClanCreationDone.
void ClanCreateWindow::OnBuyBtnClicked() {
    engine::Ref<ClanCreateWindow> self(this);
    const ClanRequestState state = ClansAjaxManager::Instance()->CreateClan(
        InputValue(_nameInput), InputValue(_tagInput), InputValue(_descInput),
        [self](std::shared_ptr<ClanExtended> clan, ClanRequestState s) {
            if (ClanCreateWindow* w = self.Get())
                w->OnClanCreationDone(std::move(clan), s);
        });
    if (state != ClanRequestState::OK) {
        ShowErrors(state);
        return;
    }
    _isCreationInProgress = true;
    // The waiting popup lasts as long as this condition holds. It ends when the window is gone, or
    // when OnClanCreationDone or the membership event clears the flag, whichever comes first.
    WaitingPopup::ShowPopupWhile([self] {
        ClanCreateWindow* w = self.Get();
        return w && w->_isCreationInProgress;
    });
}

// Sorts a refusal into one of three outcomes: nothing for missing money, a marker for a field
// error, a popup for the rest. The first and the last leave the markers as they were.
void ClanCreateWindow::ShowErrors(ClanRequestState rState) {
    if (rState == ClanRequestState::NotEnoughMoney)
        return;
    // Gives the state to the field it belongs to and an empty value to the others. With state 8
    // the tag marker is shown while the name and description markers are hidden, so one error at
    // most is visible.
    const auto only = [rState](bool mine) {
        return mine ? std::optional<ClanRequestState>(rState) : std::nullopt;
    };
    if (IsNameState(rState) || IsTagState(rState) || IsDescState(rState)) {
        ShowOrHide(_nameErrorPanel, only(IsNameState(rState)));
        ShowOrHide(_tagErrorPanel, only(IsTagState(rState)));
        ShowOrHide(_descErrorPanel, only(IsDescState(rState)));
        return;
    }
    // This refusal also tells something about the user, so it is recorded in ClanMembership before
    // the popup is shown as for other states.
    if (rState == ClanRequestState::UserHaveAlreadyCreatedOneClan)
        ClanMembership::SetHaveUserCreatedClan(true);
    ShowStatePopup(rState);
}

void ClanCreateWindow::OnClanCreationDone(std::shared_ptr<ClanExtended> clan,
                                          ClanRequestState rState) {
    _isCreationInProgress = false;
    if (rState != ClanRequestState::OK)
        ShowErrors(rState);
    // The clan, not the state, decides whether the own clan window opens. If the membership event
    // came before this answer, the flag is already set and the window is not opened again from
    // here.
    if (clan && !_requestHasBeenAccepted) {
        _requestHasBeenAccepted = true;
        ShowOwnClanWindow();
    }
}

// Membership can be set before the creation request is answered. Clearing the progress flag here
// ends the waiting popup without that answer.
void ClanCreateWindow::LocalUser_OnClanHasBeenSetEvent() {
    _isCreationInProgress = false;
    _requestHasBeenAccepted = true;
    ShowOwnClanWindow();
}

void ClanCreateWindow::OnCloned(const engine::CloneMap& map) {
    SimpleWindowBase::OnCloned(map);
    RemapRef(_nameInput, map);
    RemapRef(_tagInput, map);
    RemapRef(_descInput, map);
    RemapRef(_buyBtnView, map);
    RemapRef(_nameErrorPanel, map);
    RemapRef(_tagErrorPanel, map);
    RemapRef(_descErrorPanel, map);
}

// [SECTION] settings tab

namespace Tabs {

// The clan, the subscriptions and the entered flag are left out of the copy on purpose of state: a
// clone starts as not entered, and does not share handlers that captured the other tab's this.
ClanSettingsTab::ClanSettingsTab(const ClanSettingsTab& other)
    : TabView(other),
      _clanNameLabel(other._clanNameLabel),
      _clanMembersProgressLabel(other._clanMembersProgressLabel),
      _clanDescLabel(other._clanDescLabel),
      _clanTrophiesCountLabel(other._clanTrophiesCountLabel),
      _changeNameTagBtnGO(other._changeNameTagBtnGO),
      _changeDescBtnGO(other._changeDescBtnGO),
      _allChangesSavesAutoLabelGO(other._allChangesSavesAutoLabelGO),
      _clanAccessLvlLocLabel(other._clanAccessLvlLocLabel),
      _minLevelSelector(other._minLevelSelector),
      _minTropiesSelector(other._minTropiesSelector),
      _clanAccessSelector(other._clanAccessSelector),
      _minLevelSelectorStep(other._minLevelSelectorStep),
      _minTropiesSelectorStep(other._minTropiesSelectorStep),
      _minLevelSelectorMaxValue(other._minLevelSelectorMaxValue),
      _minTropiesSelectorMaxValue(other._minTropiesSelectorMaxValue) {}

// The selector's index is the value itself, so 12 reads as "12". SendNewClanAccessOnServer relies
// on the same rule and sends the index without converting it.
std::string ClanSettingsTab::GetTextForMinLvlSelector(int32_t index) {
    return std::to_string(index);
}

std::string ClanSettingsTab::GetTextForMinTropiesSelector(int32_t index) {
    return std::to_string(index);
}

// Puts the clan's values into the labels and selectors, which overwrites positions the player has
// moved but not yet saved. A null clan is stored too, but leaves the shown texts as they were.
void ClanSettingsTab::Fill(std::shared_ptr<Clan> clan) {
    _clan = std::move(clan);
    if (!_clan)
        return;
    SetText(_clanNameLabel, PlayerText(_clan->ClanNameWithTag().value_or("")));
    SetText(_clanDescLabel, PlayerText(_clan->Desc));
    if (auto* level = _minLevelSelector.Get())
        level->Init(_clan->MinUserLevelToEnterClan, 0, _minLevelSelectorMaxValue,
                    _minLevelSelectorStep, &GetTextForMinLvlSelector);
    if (auto* trophies = _minTropiesSelector.Get())
        trophies->Init(_clan->MinUserTropiesToEnterClan, 0, _minTropiesSelectorMaxValue,
                       _minTropiesSelectorStep, &GetTextForMinTropiesSelector);
    if (auto* access = _clanAccessSelector.Get()) {
        // The index is the numeric value of ClanAccessType, limited to 0, 1 and 2. The handler and
        // the save cast it back, so the enum's numbers must stay in step with this range.
        access->Init(static_cast<int32_t>(_clan->ClanAccessType), 0, 2, 1, nullptr);
        // Called directly because Enter subscribes to the selector only after the first Fill, so
        // the label could otherwise miss the initial value.
        ClanAccessSelector_OnValueChangedEvent(access->CurrentIndex());
    }
    UpdateChangeClanInfoButtonsStates(ClanMembership::ClanMember().get());
    UpdateClanMemberAndTropiesCount();
}

void ClanSettingsTab::ClanAccessSelector_OnValueChangedEvent(int32_t newValue) {
    if (engine::ui::UILocalize* label = _clanAccessLvlLocLabel.Get())
        label->SetTerm(
            ClansLogic::ClanAccessTypeTerm(static_cast<ClansLogic::ClanAccessType>(newValue)));
}

// A null member has no rights. The right to change the name or tag also governs the description
// button, while the right to change access rules governs the selectors and the label about
// automatic saving.
void ClanSettingsTab::UpdateChangeClanInfoButtonsStates(const ClansLogic::ClanMember* m) {
    const bool texts = m && ClansLogic::ClanUtils::CanMemberChangeClanNameOrTag(m);
    const bool rules = m && ClansLogic::ClanUtils::CanMemberChangeClanAccessRules(m);
    SetActiveIfDiffers(_changeNameTagBtnGO, texts);
    SetActiveIfDiffers(_changeDescBtnGO, texts);
    for (const auto& selector : {_minLevelSelector, _minTropiesSelector, _clanAccessSelector})
        if (selector)
            selector->SetButtonsStates(rules);
    SetActiveIfDiffers(_allChangesSavesAutoLabelGO, rules);
}

// Kept apart from Fill so that a member joining or leaving refreshes only the counts, such as
// "12/50", and does not reset selectors the player is still moving.
void ClanSettingsTab::UpdateClanMemberAndTropiesCount() {
    if (!_clan)
        return;
    SetText(_clanMembersProgressLabel,
            std::to_string(_clan->MembersCount) + "/" + std::to_string(_clan->MaxMembersCount));
    SetText(_clanTrophiesCountLabel, std::to_string(_clan->ClanTropiesCount));
}

void ClanSettingsTab::SendNewClanAccessOnServer() {
    try {
        auto* access = _clanAccessSelector.Get();
        auto* level = _minLevelSelector.Get();
        auto* trophies = _minTropiesSelector.Get();
        // The three settings travel in one request, so if one selector is missing nothing is sent.
        if (!_clan || !access || !level || !trophies)
            return;
        ClansAjaxManager::Instance()->ChangeClanAccessLevel(
            *_clan, static_cast<ClansLogic::ClanAccessType>(access->CurrentIndex()),
            level->CurrentIndex(), trophies->CurrentIndex(), nullptr);
    } catch (const std::exception& e) {
        // The exception is reported and goes no further, because Leave calls this before it clears
        // the subscriptions and must reach that step.
        ExceptionAnalytic::Instance()->AddException(
            "[ClanSettingsTab.OnApplyBtnClicked()] Exception! Message={0}, StackTrace={1}",
            std::string(e.what()), std::string());
    }
}

// Covers a window that opens with this tab's content already active. A second call to Enter
// returns at once, so it does no harm if the content callback comes as well.
void ClanSettingsTab::OnEnable() {
    TabView::OnEnable();
    if (engine::GameObject* content = Content(); content && content->activeSelf())
        Enter();
}

void ClanSettingsTab::Enter() {
    if (_entered)
        return;
    _entered = true;
    Fill(_clan);
    // Old subscriptions go first, so that entering again cannot make a handler run twice for one
    // event.
    _clanEvents.Clear();
    // Subscribed before the manager is checked, so the access label follows its selector even when
    // there is no ClanNetworkManager.
    if (auto* access = _clanAccessSelector.Get())
        _clanEvents += access->OnValueChangedEvent.Subscribe(
            [this](int32_t value) { ClanAccessSelector_OnValueChangedEvent(value); });
    ClanNetworkManager* clans = ClanNetworkManager::Instance();
    if (!clans)
        return;
    auto refill = [this] { Fill(_clan); };
    _clanEvents += clans->OnNameAndTagChangedEvent.Subscribe(refill);
    _clanEvents += clans->OnDescChangedEvent.Subscribe(refill);
    _clanEvents += clans->OnClanAccessRulesChangedEvent.Subscribe(refill);
    // Takes arguments of whatever kind and number and ignores them, so one handler fits the four
    // membership events.
    auto counts = [this](auto&&...) { UpdateClanMemberAndTropiesCount(); };
    _clanEvents += clans->OnInviteAcceptedEvent.Subscribe(counts);
    _clanEvents += clans->OnNewMemberJoinedEvent.Subscribe(counts);
    _clanEvents += clans->OnClanMemberLeftEvent.Subscribe(counts);
    _clanEvents += clans->OnClanMemberRemovedEvent.Subscribe(counts);
    _clanEvents +=
        clans->OnMemberAccessLevelChangedEvent.Subscribe([this](const ClanExtended::MemberPtr& m) {
            const auto own = ClanMembership::ClanMember();
            // Only a change of the player's own rank affects the buttons, so events about other
            // members are ignored.
            if (m && own && m->UserID == own->UserID)
                UpdateChangeClanInfoButtonsStates(own.get());
        });
}

// The flag is cleared first, so when a tab switch and the window's closing both call this, the
// settings are sent once. A tab that was never entered sends nothing.
void ClanSettingsTab::Leave() {
    if (!_entered)
        return;
    _entered = false;
    SendNewClanAccessOnServer();
    _clanEvents.Clear();
}

void ClanSettingsTab::OpenChangePopup(bool nameAndTag, const char* changedResult) {
    UISounds::PlaySoundByEvent(UIEventTypes::BtnSecondary);
    auto* popup = PopupManager::Instance()->ShowPopup<ClanChangeNameTagDescPopup>(
        PopupType::ClanChangeNameTagDescPopup);
    if (!popup)
        return;
    popup->Fill(_clan, nameAndTag);
    engine::Ref<ClanSettingsTab> self(this);
    // Copied into a string that the listener owns, since the popup closes long after this call has
    // returned.
    const std::string changed = changedResult;
    popup->AddDestroyEventListener([self, changed](const std::string& result) {
        if (result != changed)
            return;
        // Refills from the clan ClanMembership holds now, not from the pointer this tab kept while
        // the popup was open.
        if (ClanSettingsTab* tab = self.Get())
            tab->Fill(ClanMembership::Clan());
    });
}

void ClanSettingsTab::OnChangeNameBtnClicked() {
    OpenChangePopup(true, ClanChangeNameTagDescPopup::NAME_OR_TAG_HAS_BEEN_CHANGED);
}

void ClanSettingsTab::OnChangeDescBtnClicked() {
    OpenChangePopup(false, ClanChangeNameTagDescPopup::DESC_HAS_BEEN_CHANGED);
}

void ClanSettingsTab::OnLeaveClanBtnClicked() {
    if (!_clan)
        return;
    // The web API keeps an owner while others remain: say so before asking.
    const auto own = ClanMembership::ClanMember();
    // An owner who is the only member passes this check and may leave; with 2 members the popup
    // appears and no request is sent.
    if (own && own->MemberAccess == ClansLogic::MemberAccessLevel::Owner &&
        _clan->MembersCount > 1) {
        UISounds::PlaySoundByEvent(UIEventTypes::BtnSecondary);
        auto* popup =
            PopupManager::Instance()->ShowPopup<GameErrorPopup>(PopupType::GameErrorPopup);
        if (popup)
            popup->InitWithLocalization(std::string(ClansLogic::CLAN_REQUEST_STATE_TITLE_TERM),
                                        "ClanList/txtOwnerCannotLeave", "Gui/btnOk");
        return;
    }
    ClanManagerWrapper::LeaveClan(*_clan, nullptr);
}

// Only the references are mapped. The selector steps and limits are plain numbers, for which the
// copy constructor is enough.
void ClanSettingsTab::OnCloned(const engine::CloneMap& map) {
    TabView::OnCloned(map);
    RemapRef(_clanNameLabel, map);
    RemapRef(_clanMembersProgressLabel, map);
    RemapRef(_clanDescLabel, map);
    RemapRef(_clanTrophiesCountLabel, map);
    RemapRef(_changeNameTagBtnGO, map);
    RemapRef(_changeDescBtnGO, map);
    RemapRef(_allChangesSavesAutoLabelGO, map);
    RemapRef(_clanAccessLvlLocLabel, map);
    RemapRef(_minLevelSelector, map);
    RemapRef(_minTropiesSelector, map);
    RemapRef(_clanAccessSelector, map);
}

}  // namespace Tabs
}  // namespace Clans
}  // namespace GameUI
