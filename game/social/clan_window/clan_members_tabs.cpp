// [SECTION] options       what the player may do to a member, the two popups
// [SECTION] rows          member and request rows
// [SECTION] members tab   filling, events, options
// [SECTION] requests tab  filling, events, accept, decline, decline-all

#include "game/social/clan_window/clan_members_tabs.h"

#include <algorithm>
#include <string>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/localization/localization.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_grid.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_localize.h"
#include "engine/ui/ui_scroll_view.h"
#include "engine/ui/ui_sprite.h"
#include "game/foundation/time_utils.h"
#include "game/foundation/unix_time.h"
#include "game/matchmaking/room_connectors.h"
#include "game/matchmaking/room_info.h"
#include "game/net/server_config.h"
#include "game/profile/local_user.h"
#include "game/social/clan_membership.h"
#include "game/social/clan_network_manager.h"
#include "game/social/clan_utils.h"
#include "game/social/clans_ajax_manager.h"
#include "game/ui/game_error_popup.h"
#include "game/ui/popup_manager.h"
#include "game/ui/prompt_popup.h"
#include "game/ui/ref_remap.h"
#include "game/ui/ui_sounds.h"
#include "game/ui/waiting_popup.h"

namespace GameUI {

using ClansLogic::ClanUtils;
using ClansLogic::MemberAccessLevel;

namespace {

// A null object is ignored, so callers can pass the result of Get() on an unset reference straight
// in. SetActive is called only when the state really changes.
void SetActiveIfDiffers(engine::GameObject* go, bool active) {
    if (go && go->activeSelf() != active)
        go->SetActive(active);
}

// A waiting popup until the returned flag is set.
std::shared_ptr<bool> WaitUntilAnswered() {
    // The flag is shared because it has to outlive the caller: the popup's condition holds one
    // copy and the reply callback the other. The popup's condition stays true until somebody
    // writes true into it, so a caller must set it on failed replies as well as on good ones.
    auto answered = std::make_shared<bool>(false);
    WaitingPopup::ShowPopupWhile([answered] { return !*answered; });
    return answered;
}

}  // namespace

// [SECTION] options

ClanMemberOptions ClanMemberOptions::For(const ClansLogic::ClanMember& member) {
    // For the local player's own entry only inBattle is filled in, and the early return leaves
    // raiseTo, lowerTo and remove at their defaults. For others, a level of None from the next or
    // previous lookup means there is no step in that direction, and a step that exists is still
    // offered only when the local user has the right to make it.
    ClanMemberOptions options;
    options.inBattle = member.Status() == UserStatus::Fighting;
    if (member.UserID == LocalUser::UserID())
        return options;
    const MemberAccessLevel next = ClanUtils::GetNextAccessLevel(member.MemberAccess);
    const MemberAccessLevel prev = ClanUtils::GetPrevAccessLevel(member.MemberAccess);
    if (next != MemberAccessLevel::None &&
        ClanUtils::CanLocalUserChangeMemberAccessLevel(member, next))
        options.raiseTo = next;
    if (prev != MemberAccessLevel::None &&
        ClanUtils::CanLocalUserChangeMemberAccessLevel(member, prev))
        options.lowerTo = prev;
    options.remove = ClanUtils::CanLocalUserRemoveMember(member);
    return options;
}

// The texts of the raise and drop buttons name the neighbouring level even when the step is not
// permitted; that does no harm to the display, because the button is then hidden further down.
// Visibility comes from ClanMemberOptions, not from the levels computed here.
void ClanMemberOptionsPopup::Fill(const ClansLogic::ClanMember& member) {
    UserActionPopup::Fill(member.Name, member.UserID);
    const ClanMemberOptions options = ClanMemberOptions::For(member);
    const MemberAccessLevel next = ClanUtils::GetNextAccessLevel(member.MemberAccess);
    const MemberAccessLevel prev = ClanUtils::GetPrevAccessLevel(member.MemberAccess);
    if (auto* p = _raiseUserClanLvlLocParams.Get())
        p->SetParameterValue(
            "VALUE", engine::Localization::GetText(ClansLogic::MemberAccessLevelTerm(next)));
    if (auto* p = _dropUserClanLvlLocParams.Get())
        p->SetParameterValue(
            "VALUE", engine::Localization::GetText(ClansLogic::MemberAccessLevelTerm(prev)));
    SetActiveIfDiffers(_raiseUserClanLvlBtn.Get(), options.raiseTo != MemberAccessLevel::None);
    SetActiveIfDiffers(_dropUserClanLvlBtn.Get(), options.lowerTo != MemberAccessLevel::None);
    SetActiveIfDiffers(_removeUserBtn.Get(), options.remove);
    // Unlike the other three buttons, this one is not hidden when it does not apply: it is only
    // disabled while the member is not fighting.
    if (auto* battle = _inBattleBtn.Get())
        battle->SetIsEnabled(options.inBattle);
    // Runs last, after the buttons have been shown or hidden, so the popup is scaled for the set
    // that is actually visible.
    RescalePopup();
}

// The result has to be stored before Destroy(), because the tab learns the choice through its
// destroy listener, which is handed this string. With the two calls swapped the listener could run
// without the choice.
void ClanMemberOptionsPopup::CloseWith(const char* result) {
    UISounds::PlaySoundByEvent(UIEventTypes::BtnSecondary);
    SetClosingResult(result);
    Destroy();
}

// The base class goes first, then the popup's own references are passed through the clone map. A
// reference left out of this list would not be remapped, so a newly added widget field needs a
// line here.
void ClanMemberOptionsPopup::OnCloned(const engine::CloneMap& map) {
    UserActionPopup::OnCloned(map);
    RemapRef(_raiseUserClanLvlLocParams, map);
    RemapRef(_dropUserClanLvlLocParams, map);
    RemapRef(_raiseUserClanLvlBtn, map);
    RemapRef(_dropUserClanLvlBtn, map);
    RemapRef(_removeUserBtn, map);
    RemapRef(_inBattleBtn, map);
}

// Same order as in the member popup: the result is set first, then the popup is destroyed, and
// ClanRequestsTab reads the string in its destroy listener.
void Clans::ClanEnterRequestPopup::CloseWith(const char* result) {
    UISounds::PlaySoundByEvent(UIEventTypes::BtnSecondary);
    SetClosingResult(result);
    Destroy();
}

namespace Clans::Tabs {

// [SECTION] rows

namespace Members {

// Copies only the widget references. MemberModel and the click callback are left out on purpose of
// the list, so a cloned row starts with neither and must go through InitCallbacks and Fill. The
// copied references still name the source row's widgets until OnCloned remaps them.
ClanMemberItemView::ClanMemberItemView(const ClanMemberItemView& other)
    : engine::Component(other),
      _userStatusMarkerSprite(other._userStatusMarkerSprite),
      _placeLabel(other._placeLabel),
      _nameLabel(other._nameLabel),
      _memberStatusLoc(other._memberStatusLoc),
      _levelLabel(other._levelLabel),
      _tropiesCountLabel(other._tropiesCountLabel),
      _optionBtnGO(other._optionBtnGO) {}

// A null member clears the model and returns, leaving the old texts in the labels. The options
// button is hidden on the local player's own row, which also blocks the click in
// OnOptionBtnClicked.
void ClanMemberItemView::Fill(const ClanExtended::MemberPtr& member) {
    MemberModel = member;
    if (!member)
        return;
    SetActiveIfDiffers(_optionBtnGO.Get(), member->UserID != LocalUser::UserID());
    if (auto* name = _nameLabel.Get())
        name->SetText(member->Name);
    if (auto* loc = _memberStatusLoc.Get())
        loc->SetTerm(ClansLogic::MemberAccessLevelTerm(member->MemberAccess));
    if (auto* level = _levelLabel.Get())
        level->SetText(std::to_string(member->UserLevel));
    if (auto* trophies = _tropiesCountLabel.Get())
        trophies->SetText(std::to_string(member->UserTropies));
    UpdateSenderState();
}

// Can be called before a member is set; it then does nothing. Offline hides the marker, Online
// uses one sprite, and the remaining statuses share the other, so a member who is Fighting gets
// BgGreenMark.
void ClanMemberItemView::UpdateSenderState() {
    auto* marker = _userStatusMarkerSprite.Get();
    if (!marker || !MemberModel)
        return;
    const UserStatus status = MemberModel->Status();
    if (status == UserStatus::Offline) {
        SetActiveIfDiffers(marker->gameObject(), false);
        return;
    }
    // The sprite is chosen before the marker is activated, so a marker that was hidden does not
    // come back with the sprite of an earlier status.
    marker->SetSpriteName(status == UserStatus::Online ? "BgOnlineMark" : "BgGreenMark");
    SetActiveIfDiffers(marker->gameObject(), true);
}

void ClanMemberItemView::SetPlaceLabel(int32_t place) {
    if (auto* label = _placeLabel.Get())
        label->SetText(std::to_string(place));
}

// The active check keeps a click from reaching the tab when Fill has hidden the button. The row
// passes itself on, so the handler can read MemberModel at that moment.
void ClanMemberItemView::OnOptionBtnClicked() {
    if (_optionBtnGO && _optionBtnGO->activeSelf() && _onOptionBtnClicked)
        _onOptionBtnClicked(this);
}

// Comparator for the grid, in the usual sign convention: negative puts x first. Rows without a
// member go behind filled ones: empty against filled gives 1, filled against empty gives -1, and
// two empty rows are equal. This matters because HideRow leaves cleaned rows behind in the grid.
int ClanMemberItemView::SortMembersGrid(const engine::Transform* x, const engine::Transform* y) {
    const auto* a = x ? x->gameObject()->GetComponent<ClanMemberItemView>() : nullptr;
    const auto* b = y ? y->gameObject()->GetComponent<ClanMemberItemView>() : nullptr;
    if (!a || !a->MemberModel)
        return b && b->MemberModel ? 1 : 0;
    if (!b || !b->MemberModel)
        return -1;
    // The operands are swapped on purpose, which gives descending order. If a ranks above b under
    // CompareTo, b.CompareTo(a) is negative, so a is placed first.
    return b->MemberModel->CompareTo(*a->MemberModel);
}

// Dropping the model is what marks a row as unused: RowViews skips it, OnlineCount does not count
// it and the sort moves it to the end. Dropping the callback cuts the link to the tab, which the
// callback holds as a plain pointer.
void ClanMemberItemView::Clean() {
    MemberModel.reset();
    _onOptionBtnClicked = nullptr;
}

void ClanMemberItemView::OnCloned(const engine::CloneMap& map) {
    RemapRef(_userStatusMarkerSprite, map);
    RemapRef(_placeLabel, map);
    RemapRef(_nameLabel, map);
    RemapRef(_memberStatusLoc, map);
    RemapRef(_levelLabel, map);
    RemapRef(_tropiesCountLabel, map);
    RemapRef(_optionBtnGO, map);
}

}  // namespace Members

namespace Requests {

// As with member rows, the request and the click handler are not copied; a clone gets its own
// through PlaceRow.
ClanRequestItemView::ClanRequestItemView(const ClanRequestItemView& other)
    : engine::Component(other),
      _nameLabel(other._nameLabel),
      _timeAgoLocLabel(other._timeAgoLocLabel),
      _timeAgoLocParams(other._timeAgoLocParams),
      _tropiesCountLabel(other._tropiesCountLabel) {}

// A null request clears the model but leaves the labels as they were.
void ClanRequestItemView::Fill(const ClanExtended::RequestPtr& request) {
    RequestModel = request;
    if (!request)
        return;
    if (auto* name = _nameLabel.Get())
        name->SetText(request->UserName);
    // The age is clamped at zero because the request time can lie ahead of the local clock. With a
    // current time of 1000 and a request time of 1030 the difference is -30, and 0 is shown
    // instead of a negative age. The age is computed only here, so it does not advance until the
    // row is filled again.
    if (auto* loc = _timeAgoLocLabel.Get())
        TimeUtils::SetTimeAgoLocalization(
            std::max<int64_t>(0, UnixTime::CurrentTime() - request->RequestTime), loc,
            _timeAgoLocParams.Get());
    if (auto* trophies = _tropiesCountLabel.Get())
        trophies->SetText(std::to_string(request->UserTropies));
}

void ClanRequestItemView::OnOptionBtnClicked() {
    if (_onOptionBtnClickedHandler)
        _onOptionBtnClickedHandler(this);
}

// A row without RequestModel counts as free: UpdateView passes over it and OnCustomSort gives it
// time 0.
void ClanRequestItemView::Clean() {
    _onOptionBtnClickedHandler = nullptr;
    RequestModel.reset();
}

void ClanRequestItemView::OnCloned(const engine::CloneMap& map) {
    RemapRef(_nameLabel, map);
    RemapRef(_timeAgoLocLabel, map);
    RemapRef(_timeAgoLocParams, map);
    RemapRef(_tropiesCountLabel, map);
}

}  // namespace Requests

// [SECTION] members tab

ClanMembersTab::ClanMembersTab(const ClanMembersTab& other)
    : TabView(other),
      _grid(other._grid),
      _scrollView(other._scrollView),
      _membersClanProgressParams(other._membersClanProgressParams),
      _membersOnlineCountParams(other._membersOnlineCountParams) {}

// The copy constructor takes over the references only. _clan, _scrollItems and _events are not
// among the copied fields, so a cloned tab has no rows registered and no subscriptions until it is
// filled and enabled.
void ClanMembersTab::OnCloned(const engine::CloneMap& map) {
    TabView::OnCloned(map);
    RemapRef(_grid, map);
    RemapRef(_scrollView, map);
    RemapRef(_membersClanProgressParams, map);
    RemapRef(_membersOnlineCountParams, map);
}

// The sort function must be in place before the first Reposition(), since the order of the rows is
// left entirely to the grid.
void ClanMembersTab::Awake() {
    if (auto* grid = _grid.Get()) {
        grid->sorting = engine::ui::UILayout::Sorting::Custom;
        grid->onCustomSort = &Members::ClanMemberItemView::SortMembersGrid;
    }
}

// The row map is cleared and _clan replaced before the null check, so filling with null leaves the
// tab without a clan and without registered rows, even though the row objects stay in the grid.
void ClanMembersTab::Fill(const std::shared_ptr<ClanExtended>& clanInfo) {
    _scrollItems.clear();
    _clan = clanInfo;
    if (!clanInfo || !_grid)
        return;
    const ClanExtended::Members members = clanInfo->GetMembers();
    // The row callback captures the local members map by reference, so it has to finish running
    // before Fill returns. The ids it receives are looked up with at(), which throws for an id
    // that is not in the map.
    GUIHelper::FillComplicatedGUIList<Members::ClanMemberItemView>(
        _grid->transform(), members, true,
        [&](const int32_t& id, Members::ClanMemberItemView* row) {
            PrepareRow(members.at(id), row);
        });
    Reposition(true);
}

// The member must not be null: Fill would accept that, but the UserID read at the end would not.
// The callback is set before the row is filled, and the row is then registered under its user id,
// which the event handlers use to find it.
void ClanMembersTab::PrepareRow(const ClanExtended::MemberPtr& member,
                                Members::ClanMemberItemView* row) {
    row->InitCallbacks([this](Members::ClanMemberItemView* r) { OnOptionBtnClicked(r); });
    row->Fill(member);
    row->transform()->SetAsLastSibling();
    // try_emplace keeps an existing entry, so preparing a row for an id that is already registered
    // does not replace the stored reference.
    _scrollItems.try_emplace(member->UserID, row);
}

// The order matters: the grid sorts its children first, then the scroll view is reset, and the
// counts come last because the place numbers are dealt out in the order of the child list.
void ClanMembersTab::Reposition(bool updateCounts) {
    if (auto* grid = _grid.Get())
        grid->Reposition();
    if (auto* scroll = _scrollView.Get())
        scroll->ResetPosition();
    if (updateCounts)
        UpdateCounts();
}

// Counts whoever is not Offline, so players in battle are included. With three rows that are
// Online, Fighting and Offline the result is 2. Rows that were destroyed or cleaned are skipped.
int32_t ClanMembersTab::OnlineCount() const {
    int32_t online = 0;
    for (const auto& [id, ref] : _scrollItems)
        if (const auto* row = ref.Get();
            row && row->MemberModel && row->MemberModel->Status() != UserStatus::Offline)
            ++online;
    return online;
}

void ClanMembersTab::UpdateCounts() {
    if (_clan)
        if (auto* p = _membersClanProgressParams.Get()) {
            // Both numbers are set with the last argument false and then applied together, so the
            // label is not rebuilt with a new count beside an old maximum. A clan of 12 out of 50
            // sets value to 12 and value2 to 50.
            p->SetParameterValue("value", std::to_string(_clan->MembersCount), false);
            p->SetParameterValue("value2", std::to_string(_clan->MaxMembersCount), false);
            p->Apply();
        }
    // Places start at 1 and follow the current child order. The number goes up only for children
    // that carry a member row, so other objects in the grid leave no gaps.
    if (auto* grid = _grid.Get()) {
        int32_t place = 1;
        for (engine::Transform* child : grid->GetChildList())
            if (auto* row = child->gameObject()->GetComponent<Members::ClanMemberItemView>())
                row->SetPlaceLabel(place++);
    }
    if (auto* p = _membersOnlineCountParams.Get())
        p->SetParameterValue("value", std::to_string(OnlineCount()));
}

// Returns the rows that hold a member. Filtering out cleaned ones also lets UpdateView call
// ModelID() on the result without a further check.
std::vector<Members::ClanMemberItemView*> ClanMembersTab::RowViews() const {
    std::vector<Members::ClanMemberItemView*> rows;
    if (_grid)
        for (auto* row :
             _grid->gameObject()->GetComponentsInChildren<Members::ClanMemberItemView>())
            if (row->MemberModel)
                rows.push_back(row);
    return rows;
}

// Brings the rows in line with the clan the network manager holds now. When there is none, the tab
// keeps what it last showed.
void ClanMembersTab::UpdateView() {
    const std::shared_ptr<ClanExtended> clan = ClanNetworkManager::Clan();
    if (!clan)
        return;
    _clan = clan;
    const std::vector<Members::ClanMemberItemView*> rows = RowViews();
    // Entries of members who are no longer in the clan leave the map before the list is updated.
    // Otherwise their ids would still lead to rows that no longer stand for them, and
    // AddSingleViewItem would take such a row as known if the user came back.
    for (auto* row : rows)
        if (!clan->GetMember(row->ModelID()))
            _scrollItems.erase(row->ModelID());
    GUIHelper::UpdateGUIList(clan->GetMembers(), rows, this);
    Reposition(true);
}

// Rows and members are matched by user id, not by object, so a row still matches after the
// member's level or status has changed. A missing row, model or member never matches.
bool ClanMembersTab::CompareItems(Members::ClanMemberItemView* row,
                                  const ClanExtended::MemberPtr& member) {
    return row && row->MemberModel && member && row->MemberModel->UserID == member->UserID;
}

// Two events can announce the same new member, an accepted invite and a join. The lookup by user
// id turns the second one into a refill of the existing row, so the member is not listed twice.
void ClanMembersTab::AddSingleViewItem(const ClanExtended::MemberPtr& member) {
    if (!member || !_grid)
        return;
    const auto known = _scrollItems.find(member->UserID);
    if (known != _scrollItems.end() && known->second.Get()) {
        known->second->Fill(member);
        Reposition(true);
        return;
    }
    // Asks for one row, with false where Fill passes true, so that the rows already in the grid
    // are kept.
    GUIHelper::FillComplicatedGUIList<Members::ClanMemberItemView>(
        _grid->transform(), 1, false,
        [&](int32_t, Members::ClanMemberItemView* row) { PrepareRow(member, row); });
    Reposition(true);
}

// An unknown id is normal here, for instance when the row is already gone; the counts are still
// refreshed because the clan's own member count may have changed.
void ClanMembersTab::HideRow(int32_t memberId) {
    const auto it = _scrollItems.find(memberId);
    if (it == _scrollItems.end()) {
        UpdateCounts();
        return;
    }
    // The row pointer is taken out before erase(), which destroys the map entry holding it. The
    // row object itself is only deactivated and cleaned, not destroyed.
    Members::ClanMemberItemView* row = it->second.Get();
    _scrollItems.erase(it);
    if (row) {
        row->gameObject()->SetActive(false);
        row->Clean();
    }
    Reposition(true);
}

// The member passed in serves for the lookup and the log. Refill() takes no argument, so the row
// is redrawn from the model it already holds.
void ClanMembersTab::RefillRow(const ClanExtended::MemberPtr& member) {
    if (!member)
        return;
    const auto it = _scrollItems.find(member->UserID);
    if (it == _scrollItems.end() || !it->second.Get()) {
        engine::Log::Error(
            "[FindAndRefillScrollItem] Cant find member view item. member={}, "
            "_scrollItems.Count={}",
            member->ToString(), _scrollItems.size());
        return;
    }
    it->second->Refill();
    // A changed level or status can change the sort order, so the grid is arranged again and the
    // places renumbered.
    Reposition(true);
}

// Events are handled only while the content is enabled, so UpdateView() runs first to catch up on
// what happened in between. The subscriptions are collected in _events and released by
// OnContentDisabled; enabling twice without that would add the handlers a second time.
void ClanMembersTab::OnContentEnabled() {
    UpdateView();
    ClanNetworkManager* s = ClanNetworkManager::Instance();
    if (!s)
        return;
    _events += s->OnClanMemberLeftEvent.Subscribe([this](int32_t id, const auto&) { HideRow(id); });
    _events +=
        s->OnClanMemberRemovedEvent.Subscribe([this](int32_t id, const auto&) { HideRow(id); });
    _events += s->OnInviteAcceptedEvent.Subscribe(
        [this](const auto&, const auto& m, const auto&) { AddSingleViewItem(m); });
    _events += s->OnNewMemberJoinedEvent.Subscribe(
        [this](const auto& m, const auto&) { AddSingleViewItem(m); });
    _events += s->OnMemberAccessLevelChangedEvent.Subscribe([this](const auto& m) {
        if (m)
            RefillRow(m);
    });
    _events += s->OnMemberStateChangedEvent.Subscribe([this](const auto& m) { RefillRow(m); });
    // A bulk status update redraws the rows and the counts but does not call Reposition(), so the
    // scroll view is not reset under a player who is reading the list.
    _events += s->OnMembersStatesUpdatedEvent.Subscribe([this] {
        for (auto* row : RowViews())
            row->Refill();
        UpdateCounts();
    });
}

void ClanMembersTab::OnContentDisabled() {
    _events.Clear();
}

void ClanMembersTab::OnOptionBtnClicked(Members::ClanMemberItemView* row) {
    UISounds::PlaySoundByEvent(UIEventTypes::BtnSecondary);
    if (!row || !row->MemberModel)
        return;
    auto* popup = PopupManager::Instance()->ShowPopup<ClanMemberOptionsPopup>(
        PopupType::ClanMemberOptionsPopup);
    if (!popup)
        return;
    // The popup gets the member's data now, but the listener below runs much later. It therefore
    // holds Refs to the tab and the row instead of plain pointers, and the choice is dropped if
    // either is gone or the row was cleaned in the meantime.
    popup->Fill(*row->MemberModel);
    popup->AddDestroyEventListener(
        [self = engine::Ref<ClanMembersTab>(this),
         rowRef = engine::Ref<Members::ClanMemberItemView>(row)](const std::string& result) {
            // The member the row holds when the popup closes.
            ClanMembersTab* tab = self.Get();
            Members::ClanMemberItemView* r = rowRef.Get();
            if (tab && r && r->MemberModel)
                tab->OnOptionChosen(r->MemberModel, result);
        });
}

// The target level is worked out again from the member's access level at this moment, not taken
// from the popup. A result that matches none of the four constants, such as a popup closed without
// a choice, does nothing.
void ClanMembersTab::OnOptionChosen(const ClanExtended::MemberPtr& member,
                                    const std::string& result) {
    if (!member)
        return;
    if (result == ClanMemberOptionsPopup::IN_BATTLE_BTN_CLICKED)
        JoinMembersBattle(*member);
    else if (result == ClanMemberOptionsPopup::RAISE_USER_CLAN_LEVEL)
        ChangeMemberLevel(*member, ClanUtils::GetNextAccessLevel(member->MemberAccess));
    else if (result == ClanMemberOptionsPopup::DROP_USER_CLAN_LEVEL)
        ChangeMemberLevel(*member, ClanUtils::GetPrevAccessLevel(member->MemberAccess));
    else if (result == ClanMemberOptionsPopup::REMOVE_FROM_CLAN)
        RemoveMember(*member);
}

// An address or room id that cannot be converted becomes an empty string, which the check below
// treats like a member who is not fighting. Both log lines are written before that check, so a
// join that was refused can still be traced.
void ClanMembersTab::JoinMembersBattle(const ClansLogic::ClanMember& member) {
    const std::string server =
        Torva::Network::Config::ServerConf::ServerConfig::ServerIPToString(member.ServerIPV4)
            .value_or(std::string());
    const std::string room = RoomInfo::RoomIDToName(member.RoomID).value_or(std::string());
    engine::Log::Info("[ClanMembersTab.OnInBattleBtnClicked(ClanMember)] member={}",
                      member.ToString());
    engine::Log::Info(
        "[ClanMembersTab.OnInBattleBtnClicked(ClanMember)] Parsed Data. RoomName={}, ServerIP={}",
        room, server);
    // A member who left the battle meanwhile has no room to join.
    if (member.Status() != UserStatus::Fighting || server.empty() || room.empty())
        return;
    // The connector is kept in a field so that it lives on after this method returns; a new
    // attempt replaces the previous one.
    _connector = std::make_shared<RoomConnectionTactics::ClanMembersRoomConnector>();
    if (!_connector->Connect(server, room))
        engine::Log::Error(
            "[ClanMembersTab.OnInBattleBtnClicked(ClanMember)] Connect() returned false");
}

// None is what the level lookups give at the end of the ladder, so it is refused here instead of
// being sent.
void ClanMembersTab::ChangeMemberLevel(const ClansLogic::ClanMember& member,
                                       MemberAccessLevel level) {
    if (!_clan || level == MemberAccessLevel::None)
        return;
    auto answered = std::make_shared<bool>(false);
    // The waiting popup is opened only if the call reports that the request was started, because
    // otherwise nothing might set the flag. If the answer has already arrived by then, the popup's
    // condition is false from the beginning.
    if (ClansAjaxManager::Instance()->ChangeMemberAccessLevel(
            member, *_clan, level, [answered](bool) { *answered = true; }))
        WaitingPopup::ShowPopupWhile([answered] { return !*answered; });
}

// Only sends the request. The row is taken away by HideRow when the network manager announces the
// removal.
void ClanMembersTab::RemoveMember(const ClansLogic::ClanMember& member) {
    if (!_clan)
        return;
    auto answered = std::make_shared<bool>(false);
    if (ClansAjaxManager::Instance()->RemoveMember(member, *_clan,
                                                   [answered](bool) { *answered = true; }))
        WaitingPopup::ShowPopupWhile([answered] { return !*answered; });
}

// [SECTION] requests tab

ClanRequestsTab::ClanRequestsTab(const ClanRequestsTab& other)
    : TabView(other),
      _activeStateGO(other._activeStateGO),
      _inactiveStateGO(other._inactiveStateGO),
      _grid(other._grid),
      _scrollView(other._scrollView),
      _totalRequestsCountLocParams(other._totalRequestsCountLocParams) {}

void ClanRequestsTab::OnCloned(const engine::CloneMap& map) {
    TabView::OnCloned(map);
    RemapRef(_activeStateGO, map);
    RemapRef(_inactiveStateGO, map);
    RemapRef(_grid, map);
    RemapRef(_scrollView, map);
    RemapRef(_totalRequestsCountLocParams, map);
}

void ClanRequestsTab::Awake() {
    if (auto* grid = _grid.Get()) {
        grid->sorting = engine::ui::UILayout::Sorting::Custom;
        grid->onCustomSort = &ClanRequestsTab::OnCustomSort;
    }
}

// Newest request first: times 200 and 100 give -1, so the later one stands in front. A row without
// a request counts as time 0 and falls behind those with a real time. The values are compared, not
// subtracted, so a 64-bit difference is not squeezed into an int.
int ClanRequestsTab::OnCustomSort(const engine::Transform* x, const engine::Transform* y) {
    auto timeOf = [](const engine::Transform* t) -> int64_t {
        const auto* row =
            t ? t->gameObject()->GetComponent<Requests::ClanRequestItemView>() : nullptr;
        return row && row->RequestModel ? row->RequestModel->RequestTime : 0;
    };
    const int64_t a = timeOf(x), b = timeOf(y);
    return a > b ? -1 : (a < b ? 1 : 0);
}

// The request must not be null, since its InvitedUserID becomes the key. For a user who already
// has an entry the row is refilled and moved, while try_emplace leaves the map as it is.
void ClanRequestsTab::PlaceRow(const ClanExtended::RequestPtr& request,
                               Requests::ClanRequestItemView* row) {
    row->InitCallbacks([this](Requests::ClanRequestItemView* r) { OnOptionBtnClicked(r); });
    row->Fill(request);
    row->transform()->SetAsLastSibling();
    _scrollItems.try_emplace(request->InvitedUserID, row);
}

// Clears the map and stores the clan before the null check, as the members tab does. On null the
// method returns before UpdateTabState(), so the active and inactive panels are left as they were.
void ClanRequestsTab::Fill(const std::shared_ptr<ClanExtended>& clan) {
    _scrollItems.clear();
    _clan = clan;
    if (!clan || !_grid)
        return;
    const ClanExtended::Requests requests = clan->GetRequests();
    GUIHelper::FillComplicatedGUIList<Requests::ClanRequestItemView>(
        _grid->transform(), static_cast<int32_t>(requests.size()), true,
        [&](int32_t i, Requests::ClanRequestItemView* row) {
            PlaceRow(requests[static_cast<size_t>(i)], row);
        });
    UpdateTabState();
    Reposition();
}

void ClanRequestsTab::Reposition() {
    if (auto* grid = _grid.Get())
        grid->Reposition();
    if (auto* scroll = _scrollView.Get())
        scroll->ResetPosition();
}

// The number comes from the clan's request list, not from the rows on screen. Exactly one of the
// two states is on: 0 requests shows the inactive one, 3 requests the active one with the value 3.
void ClanRequestsTab::UpdateTabState() {
    const size_t n = _clan ? _clan->GetRequests().size() : 0;
    SetActiveIfDiffers(_activeStateGO.Get(), n > 0);
    SetActiveIfDiffers(_inactiveStateGO.Get(), n < 1);
    if (auto* p = _totalRequestsCountLocParams.Get())
        p->SetParameterValue("value", std::to_string(n));
}

void ClanRequestsTab::UpdateView() {
    const std::shared_ptr<ClanExtended> clan = ClanNetworkManager::Clan();
    if (!clan || !_grid)
        return;
    // Must come before the loop over the rows, because IsOpen() looks the requests up in _clan and
    // would otherwise judge them by the previous clan object.
    _clan = clan;
    std::vector<Requests::ClanRequestItemView*> rows;
    for (auto* row : _grid->gameObject()->GetComponentsInChildren<Requests::ClanRequestItemView>())
        if (row->RequestModel)
            rows.push_back(row);
    for (auto* row : rows)
        if (!IsOpen(row->RequestModel))
            _scrollItems.erase(row->ModelID());
    GUIHelper::UpdateGUIList(clan->GetRequests(), rows, this);
    Reposition();
    UpdateTabState();
}

bool ClanRequestsTab::CompareItems(Requests::ClanRequestItemView* row,
                                   const ClanExtended::RequestPtr& request) {
    return row && row->RequestModel && request &&
           row->RequestModel->InvitedUserID == request->InvitedUserID;
}

void ClanRequestsTab::AddSingleViewItem(const ClanExtended::RequestPtr& request) {
    if (!request || !_grid)
        return;
    const auto known = _scrollItems.find(request->InvitedUserID);
    if (known != _scrollItems.end() && known->second.Get()) {
        // A second request of the same user takes that user's row again.
        Requests::ClanRequestItemView* row = known->second.Get();
        SetActiveIfDiffers(row->gameObject(), true);
        PlaceRow(request, row);
    } else {
        GUIHelper::FillComplicatedGUIList<Requests::ClanRequestItemView>(
            _grid->transform(), 1, false,
            [&](int32_t, Requests::ClanRequestItemView* row) { PlaceRow(request, row); });
    }
    UpdateTabState();
    Reposition();
}

// The tab state is refreshed even for a null request or one without a row, since the count depends
// on the clan and not on whether a row was found.
void ClanRequestsTab::HideRow(const ClanExtended::RequestPtr& request) {
    if (request) {
        const auto it = _scrollItems.find(request->InvitedUserID);
        if (it != _scrollItems.end()) {
            Requests::ClanRequestItemView* row = it->second.Get();
            _scrollItems.erase(it);
            if (row) {
                row->gameObject()->SetActive(false);
                row->Clean();
            }
            Reposition();
        }
    }
    UpdateTabState();
}

// Compares the pointers, not the user ids: a request counts as open only while this very object is
// in the clan's list. A newer request from the same user does not make an old one open again.
bool ClanRequestsTab::IsOpen(const ClanExtended::RequestPtr& request) const {
    if (!request || !_clan)
        return false;
    const ClanExtended::Requests requests = _clan->GetRequests();
    return std::find(requests.begin(), requests.end(), request) != requests.end();
}

// The requests are reported as seen as soon as the tab opens, even if there is no clan to show.
// The view is then brought up to date before the subscriptions take over.
void ClanRequestsTab::OnContentEnabled() {
    ClanNetworkManager* s = ClanNetworkManager::Instance();
    if (s)
        s->NotificationManager().OnClanEntranceRequestsHaveBeenSeen();
    UpdateView();
    if (!s)
        return;
    _events += s->OnInviteAddedEvent.Subscribe([this](const auto& r) { AddSingleViewItem(r); });
    _events += s->OnInviteAcceptedEvent.Subscribe(
        [this](const auto& r, const auto&, const auto&) { HideRow(r); });
    _events += s->OnInviteRejectedEvent.Subscribe([this](const auto& r) { HideRow(r); });
}

// Reported as seen once more on leaving, which covers requests that arrived while the tab was
// open.
void ClanRequestsTab::OnContentDisabled() {
    if (ClanNetworkManager* s = ClanNetworkManager::Instance())
        s->NotificationManager().OnClanEntranceRequestsHaveBeenSeen();
    _events.Clear();
}

void ClanRequestsTab::OnOptionBtnClicked(Requests::ClanRequestItemView* row) {
    UISounds::PlaySoundByEvent(UIEventTypes::BtnSecondary);
    if (!row || !row->RequestModel)
        return;
    auto* popup = PopupManager::Instance()->ShowPopup<ClanEnterRequestPopup>(
        PopupType::ClanEnterRequestPopup);
    if (!popup)
        return;
    // The request itself is captured, not the row: the row may be cleaned or given other content
    // while the popup is up, and the choice must apply to the request that was shown. Whether it
    // is still open is checked later, in AcceptRequest and DeclineRequest.
    const ClanExtended::RequestPtr request = row->RequestModel;
    popup->Fill(request->UserName, request->InvitedUserID);
    popup->RescalePopup();
    popup->AddDestroyEventListener(
        [self = engine::Ref<ClanRequestsTab>(this), request](const std::string& result) {
            if (ClanRequestsTab* tab = self.Get())
                tab->OnRequestOptionChosen(request, result);
        });
}

void ClanRequestsTab::OnRequestOptionChosen(const ClanExtended::RequestPtr& request,
                                            const std::string& result) {
    if (result == ClanEnterRequestPopup::ACCEPT_REQUEST)
        AcceptRequest(request);
    else if (result == ClanEnterRequestPopup::CANCEL_REQUEST)
        DeclineRequest(request);
}

void ClanRequestsTab::AcceptRequest(const ClanExtended::RequestPtr& request) {
    // Only a request still open is acted on: another officer may have
    // answered it while the popup was up.
    if (!_clan || !IsOpen(request))
        return;
    auto answered = WaitUntilAnswered();
    // The reply can arrive after the tab has been destroyed, so the callback holds a Ref to it and
    // its own copy of the request. The flag is set first on all paths, which lets the waiting
    // popup close before an error popup is asked for.
    ClansAjaxManager::Instance()->ApproveRequest(
        *_clan, *request,
        [self = engine::Ref<ClanRequestsTab>(this), request,
         answered](ClansLogic::ClanRequestState state) {
            *answered = true;
            if (state == ClansLogic::ClanRequestState::OK)
                return;
            auto* popup =
                PopupManager::Instance()->ShowPopup<GameErrorPopup>(PopupType::GameErrorPopup);
            // A user who has joined a clan meanwhile cannot be accepted, so the request is
            // declined to clear it from the list. That happens when the player closes the message,
            // or at once if the popup could not be shown. DeclineRequest checks again that the
            // request is still open.
            if (state == ClansLogic::ClanRequestState::UserIsInClanNow) {
                if (popup) {
                    popup->InitWithLocalization(
                        "Clan/txtUserAlreadyInOtherClanRequestResponseTitle",
                        "Clan/txtUserAlreadyInOtherClanRequestResponseText", "Gui/btnOk");
                    popup->AddDestroyEventListener([self, request](const std::string&) {
                        if (ClanRequestsTab* tab = self.Get())
                            tab->DeclineRequest(request);
                    });
                } else if (ClanRequestsTab* tab = self.Get()) {
                    tab->DeclineRequest(request);
                }
                return;
            }
            if (popup)
                popup->InitWithLocalization(std::string(ClansLogic::CLAN_REQUEST_STATE_TITLE_TERM),
                                            ClansLogic::ClanRequestStateTerm(state), "Gui/btnOk");
        });
}

// Does not touch the row: HideRow removes it when the rejection event comes in. The result of the
// call is ignored beyond closing the waiting popup.
void ClanRequestsTab::DeclineRequest(const ClanExtended::RequestPtr& request) {
    if (!_clan || !IsOpen(request))
        return;
    auto answered = WaitUntilAnswered();
    ClansAjaxManager::Instance()->RejectRequest(*_clan, *request,
                                                [answered](bool) { *answered = true; });
}

void ClanRequestsTab::OnRemoveAllRequestsBtnClicked() {
    UISounds::PlaySoundByEvent(UIEventTypes::BtnSecondary);
    auto* prompt = PopupManager::Instance()->ShowPopup<PromptPopup>(PopupType::PromptPopup);
    if (!prompt)
        return;
    prompt->FillWithLocalization("Popups/titleDeleteClanRequests",
                                 "Popups/txtDeleteClanRequestsNotification");
    prompt->SetMainBtn(false);
    prompt->AddDestroyEventListener(
        [self = engine::Ref<ClanRequestsTab>(this)](const std::string& result) {
            // Only an explicit yes starts the mass rejection; closing the prompt in another way
            // changes nothing.
            if (result == PromptPopup::YES_BTN_CLICKED)
                if (ClanRequestsTab* tab = self.Get())
                    tab->RejectAllRequests();
        });
}

void ClanRequestsTab::RejectAllRequests() {
    StartTask(DeclineAll());
}

// Declines the listed requests one after another, as a task spread over frames. The counter keeps
// a single waiting popup open for the whole run. With 3 rows, one of them answered elsewhere, it
// goes 3, 2, 1, 0 while only two calls are sent.
engine::Task ClanRequestsTab::DeclineAll() {
    auto unhandled = std::make_shared<int32_t>(static_cast<int32_t>(_scrollItems.size()));
    if (*unhandled < 1)
        co_return;
    WaitingPopup::ShowPopupWhile([unhandled] { return *unhandled > 0; });
    // The references are copied first because the rejection events arrive while this task is
    // suspended, and HideRow then erases entries from _scrollItems. Iterating over the map itself
    // would leave the loop with an invalid iterator.
    std::vector<engine::Ref<Requests::ClanRequestItemView>> rows;
    for (const auto& [id, ref] : _scrollItems)
        rows.push_back(ref);
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        Requests::ClanRequestItemView* row = it->Get();
        // Read when its turn comes, not at the start: a row that was destroyed or cleaned during
        // an earlier wait gives null, which IsOpen() reports as not open.
        const ClanExtended::RequestPtr request = row ? row->RequestModel : nullptr;
        // Accepted or declined meanwhile, by anybody.
        if (!_clan || !IsOpen(request)) {
            // A skipped entry must be counted down too, or the popup's condition would stay true
            // after the loop has ended.
            --*unhandled;
            continue;
        }
        auto done = std::make_shared<bool>(false);
        // The web runner may report a failed attempt before the last one:
        // the entry counts once.
        ClansAjaxManager::Instance()->RejectRequest(*_clan, *request, [unhandled, done](bool) {
            if (*done)
                return;
            --*unhandled;
            *done = true;
        });
        // Waits for this answer before the next request is sent. If the callback has already run
        // inside RejectRequest, the loop goes on without losing a frame.
        while (!*done)
            co_await engine::NextFrame();
    }
}

}  // namespace Clans::Tabs

}  // namespace GameUI
