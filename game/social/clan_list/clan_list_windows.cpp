/*
 * Runs the clan top list and the clan search: each window asks the web API for clans, shows them
 * as rows sorted by trophies, and lets a row open the clan's details or send an entrance request.
 * Both pass their results to FillClanRows together with handlers that lead from a row back to the
 * window. Replies come later, so the callbacks hold a Ref to the window and check it before use. A
 * flag in each window keeps the waiting popup open until the reply; in the top list, joining a
 * clan clears it early and makes a late reply be ignored.
 */
#include "game/social/clan_list/clan_list_windows.h"

#include <algorithm>
#include <string>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_grid.h"
#include "engine/ui/ui_input.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_localize.h"
#include "engine/ui/ui_scroll_view.h"
#include "game/social/clan_list/clan_info_window.h"
#include "game/social/clan_manager_wrapper.h"
#include "game/social/clan_membership.h"
#include "game/social/clan_utils.h"
#include "game/social/clans_ajax_manager.h"
#include "game/ui/gui_helper.h"
#include "game/ui/popup_text.h"
#include "game/ui/ref_remap.h"
#include "game/ui/ui_sounds.h"
#include "game/ui/waiting_popup.h"
#include "game/ui/windows_manager.h"

namespace GameUI::Clans {

using ClansLogic::ClanRequestState;
using ClansLogic::ClanUtils;

namespace {

void SetText(const engine::Ref<engine::ui::UILabel>& label, const std::string& text) {
    if (engine::ui::UILabel* l = label.Get())
        l->SetText(text);
}

// activeSelf is the object's own flag, whatever its parents are, so the right state is set even
// while the whole list is hidden. An object already in the wanted state is not touched.
void SetActiveIfDiffers(engine::GameObject* go, bool active) {
    if (go && go->activeSelf() != active)
        go->SetActive(active);
}

}  // namespace

// [SECTION] ClanItemView

void ClanItemView::Fill(int32_t place, std::shared_ptr<Clan> clan, Handler onItemClicked,
                        Handler onSendRequestBtnClickedHandler) {
    // The clan and the handlers are stored before the null check, so a reused row does not keep
    // the callbacks of its former clan. Without a clan the labels and the button stay as they
    // were.
    _clan = std::move(clan);
    _onItemClickedHandler = std::move(onItemClicked);
    _onSendRequestBtnClickedHandler = std::move(onSendRequestBtnClickedHandler);
    if (!_clan)
        return;
    SetText(_placeLabel, std::to_string(place));
    SetText(_nameLabel, PlayerText(_clan->ClanNameWithTag().value_or("")));
    SetText(_trophiesCountLabel, std::to_string(_clan->ClanTropiesCount));
    // For example, 12 members with a maximum of 50 read "12/50".
    SetText(_membersCountLabel,
            std::to_string(_clan->MembersCount) + "/" + std::to_string(_clan->MaxMembersCount));
    // Any state other than OK hides the button. It is worked out once per fill, so a row does not
    // follow a later change until it is filled again.
    SetActiveIfDiffers(_sendRequestBtnGO.Get(),
                       ClanUtils::CanLocalUserEnterTheClan(_clan.get()) == ClanRequestState::OK);
}

void ClanItemView::OnItemClicked() {
    if (_onItemClickedHandler)
        _onItemClickedHandler(this);
}

void ClanItemView::OnSendRequestBtnClicked() {
    if (_onSendRequestBtnClickedHandler)
        _onSendRequestBtnClickedHandler(this);
}

// A clone starts with references to the template's widgets, and the map turns them into its own. A
// reference left out here would make every clone write to the template's widget.
void ClanItemView::OnCloned(const engine::CloneMap& map) {
    RemapRef(_placeLabel, map);
    RemapRef(_nameLabel, map);
    RemapRef(_trophiesCountLabel, map);
    RemapRef(_membersCountLabel, map);
    RemapRef(_sendRequestBtnGO, map);
}

void FillClanRows(engine::ui::UIGrid* grid, engine::ui::UIScrollView* scroll,
                  std::vector<std::shared_ptr<Clan>> clans, const ClanItemView::Handler& onItem,
                  const ClanItemView::Handler& onSend) {
    if (!grid)
        return;
    // Most trophies first, with ties left in the order received: 900, 1200, 900 becomes 1200 and
    // then the two 900s as they came. The list is a copy, so the caller's order is unchanged.
    // Entries must not be null, as the comparison reads them directly.
    std::stable_sort(clans.begin(), clans.end(), [](const auto& a, const auto& b) {
        return a->ClanTropiesCount > b->ClanTropiesCount;
    });
    GUIHelper::FillComplicatedGUIList<ClanItemView>(
        grid->transform(), static_cast<int32_t>(clans.size()), true,
        [&](int32_t index, ClanItemView* row) {
            row->Fill(index + 1, clans[static_cast<size_t>(index)], onItem, onSend);
            // Clones go after the template: keep the rows in list order.
            row->transform()->SetSiblingIndex(static_cast<size_t>(index));
        });
    // The grid is laid out after all rows are filled and ordered, and the scroll is reset last
    // because its position depends on that layout.
    grid->Reposition();
    if (scroll)
        scroll->ResetPosition();
}

// The target is looked up before the current window fades out, so a menu without it stays where it
// is. Init comes after showing, as the window pointer is the result of FadeOutShow.
void ShowClanInfo(const std::shared_ptr<Clan>& clan) {
    WindowsManager* wm = WindowsManager::Instance();
    if (!wm || !clan || !wm->FindWindowBase(WindowType::ClanInfoWindow))
        return;
    if (auto* info = dynamic_cast<ClanInfoWindow*>(wm->FadeOutShow(WindowType::ClanInfoWindow)))
        info->Init(clan);
}

// Home is shown first, so a menu that lacks the clan window leaves the player there, with a
// warning in the log, instead of in a list that no longer applies.
void ShowOwnClanWindow() {
    WindowsManager* wm = WindowsManager::Instance();
    if (!wm)
        return;
    wm->Show(WindowType::Home);
    if (!wm->FindWindowBase(WindowType::ClanWindow)) {
        engine::Log::Warning("[ClanTopListWindow] the menu has no clan window");
        return;
    }
    wm->FadeOutShow(WindowType::ClanWindow);
}

// [SECTION] ClanTopListWindow

ClanTopListWindow::ClanTopListWindow(const ClanTopListWindow& other)
    : SimpleWindowBase(other),
      _scrollView(other._scrollView),
      _grid(other._grid),
      _createClanBtn(other._createClanBtn) {}

void ClanTopListWindow::OnEnable() {
    SimpleWindowBase::OnEnable();
    if (engine::ui::UIButton* create = _createClanBtn.Get())
        create->SetIsEnabled(!ClanMembership::HaveUserCreatedClan());
    // Rows left from an earlier opening are hidden until the new list arrives.
    if (_grid)
        GUIHelper::HideItems<ClanItemView>(_grid->transform());
    // Cleared on each opening; a value left from an earlier one would make the new reply be thrown
    // away.
    _requestHasBeenAccepted = false;
    // The subscription lasts while the window is enabled, since OnDisable resets it, so a hidden
    // list does not switch windows when the player's clan is set.
    _clanSet = ClanMembership::OnClanHasBeenSetEvent().Subscribe(
        [this] { LocalUser_OnClanHasBeenSetEvent(); });
    // Set before the popup and the request, because the popup stays for as long as this flag is
    // true and the reply is what clears it.
    _isClansListGetting = true;
    engine::Ref<ClanTopListWindow> self(this);
    WaitingPopup::ShowPopupWhile([self] {
        ClanTopListWindow* w = self.Get();
        return w && w->_isClansListGetting;
    });
    ClansAjaxManager::Instance()->GetClansList(
        [self](std::optional<std::vector<std::shared_ptr<Clan>>> clans) {
            ClanTopListWindow* w = self.Get();
            if (!w)
                return;
            w->_isClansListGetting = false;
            // If the player got a clan while the list was loading, the own clan window has already
            // been opened and this reply is dropped.
            if (!w->_requestHasBeenAccepted)
                w->FillClans(clans);
        });
}

void ClanTopListWindow::OnDisable() {
    _clanSet.Reset();
}

// A failed request, which comes as an empty optional, is treated as a list of no clans. The row
// handlers may capture this, as the rows live under the window's own grid.
void ClanTopListWindow::FillClans(const std::optional<std::vector<std::shared_ptr<Clan>>>& clans) {
    FillClanRows(
        _grid.Get(), _scrollView.Get(), clans.value_or(std::vector<std::shared_ptr<Clan>>{}),
        [this](ClanItemView* row) { OnItemClicked(row); },
        [this](ClanItemView* row) { OnSendRequestBtnClicked(row); });
}

void ClanTopListWindow::OnItemClicked(ClanItemView* item) {
    ShowClanInfo(item->ClanModel());
}

void ClanTopListWindow::OnSendRequestBtnClicked(ClanItemView* item) {
    if (item->ClanModel())
        ClanManagerWrapper::SendEntranceRequest(*item->ClanModel(), nullptr);
}

void ClanTopListWindow::OnSearchBtnClicked() {
    UISounds::PlaySoundByEvent(UIEventTypes::BtnSecondary);
    WindowsManager* wm = WindowsManager::Instance();
    if (!wm || !wm->FindWindowBase(WindowType::ClanSearchWindow))
        return;
    if (auto* search =
            dynamic_cast<ClanSearchWindow*>(wm->FadeOutShow(WindowType::ClanSearchWindow)))
        search->Clean();
}

void ClanTopListWindow::OnCreateClanBtnClicked() {
    UISounds::PlaySoundByEvent(UIEventTypes::BtnSecondary);
    WindowsManager* wm = WindowsManager::Instance();
    if (wm && wm->FindWindowBase(WindowType::ClanCreateWindow))
        wm->FadeOutShow(WindowType::ClanCreateWindow);
}

// Both flags are set before the windows change: the first lets the waiting popup close without the
// reply, the second makes that reply be ignored when it comes.
void ClanTopListWindow::LocalUser_OnClanHasBeenSetEvent() {
    _isClansListGetting = false;
    _requestHasBeenAccepted = true;
    ShowOwnClanWindow();
}

void ClanTopListWindow::OnCloned(const engine::CloneMap& map) {
    SimpleWindowBase::OnCloned(map);
    RemapRef(_scrollView, map);
    RemapRef(_grid, map);
    RemapRef(_createClanBtn, map);
}

// [SECTION] ClanSearchWindow

void ClanSearchWindow::Clean() {
    // Takes the window back to its state before a search. The top list calls it after each
    // showing, so an earlier query and its results do not reappear.
    if (_grid)
        GUIHelper::HideItems<ClanItemView>(_grid->transform());
    SetState(false);
    if (engine::ui::UIInput* input = _input.Get())
        input->Set("", true);
    if (engine::ui::UILocalize* msg = _msgLocLabel.Get())
        msg->SetTerm("Gui/txtClanSearchingEnterClanName");
    if (_grid)
        _grid->Reposition();
    if (_scrollView)
        _scrollView->ResetPosition();
}

void ClanSearchWindow::SetState(bool active) {
    SetActiveIfDiffers(_activeState.Get(), active);
    SetActiveIfDiffers(_inactiveState.Get(), !active);
}

void ClanSearchWindow::OnSearchBtnClicked() {
    UISounds::PlaySoundByEvent(UIEventTypes::BtnSecondary);
    const std::string query = _input ? _input->value() : std::string();
    engine::Ref<ClanSearchWindow> self(this);
    const bool sent = ClansAjaxManager::Instance()->SearchClan(
        query, [self](std::optional<std::vector<std::shared_ptr<ClanExtended>>> clans) {
            ClanSearchWindow* w = self.Get();
            if (!w)
                return;
            w->_isClansManagerIniting = false;
            w->FillClans(clans);
        });
    // When SearchClan returns false, no reply is waited for: the message panel is shown and the
    // waiting popup is not opened.
    if (!sent) {
        SetState(false);
        return;
    }
    _isClansManagerIniting = true;
    WaitingPopup::ShowPopupWhile([self] {
        ClanSearchWindow* w = self.Get();
        return w && w->_isClansManagerIniting;
    });
}

void ClanSearchWindow::FillClans(
    const std::optional<std::vector<std::shared_ptr<ClanExtended>>>& clans) {
    std::vector<std::shared_ptr<Clan>> rows;
    // The pointers are converted to the base type and still share the same clan objects, so both
    // windows can use one row filler.
    if (clans)
        rows.assign(clans->begin(), clans->end());
    // A failed search and one without matches look the same to the player: both end in the "result
    // is empty" message.
    if (rows.empty()) {
        SetState(false);
        if (engine::ui::UILocalize* msg = _msgLocLabel.Get())
            msg->SetTerm("Gui/txtClanSearchingResultIsEmpty");
    } else {
        SetState(true);
    }
    // Runs for an empty result too, so the grid is refilled with zero rows and scrolled back to
    // its start.
    FillClanRows(
        _grid.Get(), _scrollView.Get(), std::move(rows),
        [this](ClanItemView* row) { OnItemOptionBtnClicked(row); },
        [this](ClanItemView* row) { OnSendRequestBtnClicked(row); });
}

// Clears the typed text and nothing else; the results of the last search stay on screen, unlike in
// Clean.
void ClanSearchWindow::OnClearInputBtnClicked() {
    if (engine::ui::UIInput* input = _input.Get())
        input->Set("", true);
}

void ClanSearchWindow::OnItemOptionBtnClicked(ClanItemView* item) {
    ShowClanInfo(item->ClanModel());
}

void ClanSearchWindow::OnSendRequestBtnClicked(ClanItemView* item) {
    if (item->ClanModel())
        ClanManagerWrapper::SendEntranceRequest(*item->ClanModel(), nullptr);
}

void ClanSearchWindow::OnCloned(const engine::CloneMap& map) {
    SimpleWindowBase::OnCloned(map);
    RemapRef(_scrollView, map);
    RemapRef(_grid, map);
    RemapRef(_input, map);
    RemapRef(_activeState, map);
    RemapRef(_inactiveState, map);
    RemapRef(_msgLocLabel, map);
}

}  // namespace GameUI::Clans
