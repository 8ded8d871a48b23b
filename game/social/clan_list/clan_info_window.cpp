/*
 * Shows one clan to the local user: its details, its members ranked by trophies, and a button that
 * asks to join. Init only stores the clan, so it has to come before the window is enabled;
 * OnEnable then requests the full data behind a waiting popup, and the answer is handed to both
 * tabs. The button depends on the loaded data, the user's right to enter and whether a request has
 * already gone through. Opening, loading, membership events and the answer to a request each
 * recompute it in UpdateApplyBtnState.
 */
#include "game/social/clan_list/clan_info_window.h"

#include <algorithm>
#include <string>

#include "engine/core/game_object.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_grid.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_localize.h"
#include "engine/ui/ui_scroll_view.h"
#include "game/social/clan_manager_wrapper.h"
#include "game/social/clan_membership.h"
#include "game/social/clan_profile.h"
#include "game/social/clan_utils.h"
#include "game/social/clans_ajax_manager.h"
#include "game/ui/gui_helper.h"
#include "game/ui/popup_text.h"
#include "game/ui/ref_remap.h"
#include "game/ui/ui_object_with_tabs.h"
#include "game/ui/ui_sounds.h"
#include "game/ui/waiting_popup.h"

namespace GameUI::Clans {

using ClansLogic::ClanRequestState;

namespace {

void SetText(const engine::Ref<engine::ui::UILabel>& label, const std::string& text) {
    if (engine::ui::UILabel* l = label.Get())
        l->SetText(text);
}

}  // namespace

namespace Info {

// [SECTION] ClanInfoTab

void ClanInfoTab::Fill(const Clan& clan) {
    SetText(_nameLabel, PlayerText(clan.ClanNameWithTag().value_or("")));
    SetText(_membersCountLabel,
            std::to_string(clan.MembersCount) + "/" + std::to_string(clan.MaxMembersCount));
    SetText(_descLabel, PlayerText(clan.Desc));
    SetText(_minLevelLabel, std::to_string(clan.MinUserLevelToEnterClan));
    SetText(_minTropiesLevel, std::to_string(clan.MinUserTropiesToEnterClan));
    if (engine::ui::UILocalize* access = _accessTypeLocLabel.Get())
        access->SetTerm(ClansLogic::ClanAccessTypeTerm(clan.ClanAccessType));
}

void ClanInfoTab::OnCloned(const engine::CloneMap& map) {
    TabView::OnCloned(map);
    RemapRef(_nameLabel, map);
    RemapRef(_membersCountLabel, map);
    RemapRef(_descLabel, map);
    RemapRef(_minLevelLabel, map);
    RemapRef(_minTropiesLevel, map);
    RemapRef(_accessTypeLocLabel, map);
}

// [SECTION] Member rows

namespace Tabs::Members {

void ClanInfoMemberItemView::Fill(const ClansLogic::ClanMember& member) {
    // Kept as a number beside the label, because the grid's sort in ClanMembersTab reads it back
    // from the row.
    _trophies = member.UserTropies;
    _userId = member.UserID;
    SetText(_nameLabel, PlayerText(member.Name));
    if (engine::ui::UILocalize* access = _accessLevelLocLabel.Get())
        access->SetTerm(ClansLogic::MemberAccessLevelTerm(member.MemberAccess));
    SetText(_levelLabel, std::to_string(member.UserLevel));
    SetText(_trophiesLabel, std::to_string(member.UserTropies));
}

// The place is not part of Fill, since it is known only after the grid has been sorted and laid
// out.
void ClanInfoMemberItemView::SetPlaceLabel(int32_t place) {
    SetText(_placeLabel, std::to_string(place));
}

void ClanInfoMemberItemView::OnCloned(const engine::CloneMap& map) {
    RemapRef(_placeLabel, map);
    RemapRef(_nameLabel, map);
    RemapRef(_accessLevelLocLabel, map);
    RemapRef(_levelLabel, map);
    RemapRef(_trophiesLabel, map);
}

}  // namespace Tabs::Members

// [SECTION] ClanMembersTab

using Tabs::Members::ClanInfoMemberItemView;

// Fills one row for each member, lets the grid sort and place them, then numbers them from the
// top. Null or empty members hide the rows, so none remain from a clan shown before.
void ClanMembersTab::Fill(const ClanExtended::Members* members) {
    engine::ui::UIGrid* grid = _grid.Get();
    if (!grid)
        return;
    // Most trophies first; equal counts keep the id order.
    grid->onCustomSort = [](const engine::Transform* a, const engine::Transform* b) {
        const auto* ra = a->gameObject()->GetComponent<ClanInfoMemberItemView>();
        const auto* rb = b->gameObject()->GetComponent<ClanInfoMemberItemView>();
        // An item without the row component counts as 0 trophies.
        const int32_t ta = ra ? ra->Trophies() : 0;
        const int32_t tb = rb ? rb->Trophies() : 0;
        // A negative result puts a first: 300 against 120 trophies gives -1, so the larger count
        // stands higher.
        return ta == tb ? 0 : (ta > tb ? -1 : 1);
    };
    grid->sorting = engine::ui::UILayout::Sorting::Custom;
    if (members && !members->empty()) {
        GUIHelper::FillComplicatedGUIList<ClanInfoMemberItemView>(
            grid->transform(), *members, true, [&](const int32_t& id, ClanInfoMemberItemView* row) {
                // A null entry is skipped, and its row is not filled.
                if (const auto& member = members->at(id))
                    row->Fill(*member);
            });
    } else {
        GUIHelper::HideItems<ClanInfoMemberItemView>(grid->transform());
    }
    // Has to run before Rows below, which takes its order from the positions the layout has just
    // assigned.
    grid->Reposition();
    if (_scrollView)
        _scrollView->ResetPosition();
    int32_t place = 1;
    for (ClanInfoMemberItemView* row : Rows())
        row->SetPlaceLabel(place++);
}

std::vector<ClanInfoMemberItemView*> ClanMembersTab::Rows() const {
    std::vector<ClanInfoMemberItemView*> rows;
    engine::ui::UIGrid* grid = _grid.Get();
    if (!grid)
        return rows;
    // Filled rows, also while the tab is not the one shown.
    for (ClanInfoMemberItemView* row :
         grid->gameObject()->GetComponentsInChildren<ClanInfoMemberItemView>(true))
        if (row->gameObject()->activeSelf())
            rows.push_back(row);
    // The grid's order is its layout: top to bottom.
    std::stable_sort(rows.begin(), rows.end(), [](const auto* a, const auto* b) {
        // A larger y is higher on the screen, so a row at 0 comes before one at -80. Rows at the
        // same height keep the order in which they were found.
        return a->transform()->localPosition().y > b->transform()->localPosition().y;
    });
    return rows;
}

void ClanMembersTab::OnCloned(const engine::CloneMap& map) {
    TabView::OnCloned(map);
    RemapRef(_grid, map);
    RemapRef(_scrollView, map);
}

}  // namespace Info

// [SECTION] ClanInfoWindow

ClanInfoWindow::ClanInfoWindow(const ClanInfoWindow& other)
    : TabsWindowBase(other),
      _infoTab(other._infoTab),
      _membersTab(other._membersTab),
      _clanTropiesCountLabel(other._clanTropiesCountLabel),
      _applyBtn(other._applyBtn) {}

// Going to a clan with another id forgets the sent request and asks for the default tab. The same
// id keeps both, so reopening the window for one clan does not enable a second request.
void ClanInfoWindow::Init(std::shared_ptr<Clan> clan) {
    if (_clan && clan && _clan->ClanID != clan->ClanID) {
        _alreadySentRequest = false;
        _showDefaultTab = true;
    }
    _clan = std::move(clan);
}

void ClanInfoWindow::OnEnable() {
    TabsWindowBase::OnEnable();
    // Cleared before subscribing, so that repeated enabling leaves one handler for each event. The
    // handlers capture this, and OnDisable removes them.
    _profileClan.Clear();
    _profileClan +=
        ClanMembership::OnClanHasBeenSetEvent().Subscribe([this] { UpdateApplyBtnState(); });
    _profileClan +=
        ClanMembership::OnClanHasBeenRemovedEvent().Subscribe([this] { UpdateApplyBtnState(); });
    UpdateApplyBtnState();
    // The default tab is forced once after a change of clan; later openings leave the tab choice
    // alone.
    if (_showDefaultTab) {
        if (TabViewBase* tab = DefaultTab())
            _UIObjectWithTabs()->ShowTab(tab);
        _showDefaultTab = false;
    }
    if (!_clan)
        return;
    // Set before the waiting popup is opened and before the request is sent. The popup's condition
    // then holds from the start, and an answer that comes at once is not overwritten.
    _isClanInfoGettingInProgress = true;
    engine::Ref<ClanInfoWindow> self(this);
    WaitingPopup::ShowPopupWhile([self] {
        ClanInfoWindow* w = self.Get();
        return w && w->_isClanInfoGettingInProgress;
    });
    ClansAjaxManager::Instance()->GetClanInfo(_clan->ClanID,
                                              [self](std::shared_ptr<ClanExtended> info) {
                                                  // The request is not cancelled on closing, so the
                                                  // answer may come when the window no longer exists;
                                                  // the Ref then gives null and the data is dropped.
                                                  if (ClanInfoWindow* w = self.Get())
                                                      w->OnClanInfoGot(std::move(info));
                                              });
}

void ClanInfoWindow::OnDisable() {
    _profileClan.Clear();
}

void ClanInfoWindow::OnClanInfoGot(std::shared_ptr<ClanExtended> info) {
    // Cleared for success and failure alike, since the waiting popup stays for as long as it is
    // set.
    _isClanInfoGettingInProgress = false;
    // A clan that could not be loaded leaves what is shown and the button off.
    if (!info) {
        _info.reset();
        UpdateApplyBtnState();
        return;
    }
    Fill(std::move(info));
}

void ClanInfoWindow::Fill(std::shared_ptr<ClanExtended> info) {
    _info = std::move(info);
    if (!_info)
        return;
    if (_infoTab)
        _infoTab->Fill(*_info);
    if (_membersTab)
        _membersTab->Fill(&_info->GetMembers());
    SetText(_clanTropiesCountLabel, std::to_string(_info->ClanTropiesCount));
    UpdateApplyBtnState();
}

void ClanInfoWindow::UpdateApplyBtnState() {
    // The loaded data is tested first because the entry check uses it. While there is none, the
    // button is off.
    const bool can =
        _info &&
        ClansLogic::ClanUtils::CanLocalUserEnterTheClan(_info.get()) == ClanRequestState::OK &&
        !_alreadySentRequest;
    if (engine::ui::UIButton* apply = _applyBtn.Get())
        apply->SetIsEnabled(can);
}

void ClanInfoWindow::OnEnterTheClanBtnClicked() {
    if (!_info)
        return;
    engine::Ref<ClanInfoWindow> self(this);
    ClanManagerWrapper::SendEntranceRequest(*_info, [self](ClanRequestState state) {
        if (ClanInfoWindow* w = self.Get()) {
            // Only an OK answer marks the request as sent. After a refusal the flag is false, and
            // the button stays available if the entry check still allows it.
            w->_alreadySentRequest = state == ClanRequestState::OK;
            w->UpdateApplyBtnState();
        }
    });
    UpdateApplyBtnState();
}

void ClanInfoWindow::OnCloned(const engine::CloneMap& map) {
    TabsWindowBase::OnCloned(map);
    RemapRef(_infoTab, map);
    RemapRef(_membersTab, map);
    RemapRef(_clanTropiesCountLabel, map);
    RemapRef(_applyBtn, map);
}

}  // namespace GameUI::Clans
