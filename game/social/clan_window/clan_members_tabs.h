/*
 * Carries a click from a row through a popup to a clan action. A row holds a shared model and a
 * handler set through InitCallbacks, and its option click leads to the tab's OnOptionBtnClicked
 * with the row itself. The popup closes with a result name, which comes to OnOptionChosen or
 * OnRequestOptionChosen together with the model, and from there to the method for that choice.
 * Each tab keeps its clan, a map of rows by integer id and its event subscriptions. Copied tabs
 * and rows go through a copy constructor and then OnCloned.
 */
#pragma once
// The members and the entrance requests tabs of the clan window, their rows
// and the two popups they open. Both tabs follow the clan session's events
// while they show; every action goes through the clan web API, and the
// lists change only when the clan server's event for it comes back.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/core/task.h"
#include "game/social/clan.h"
#include "game/ui/gui_helper.h"
#include "game/ui/tab_view.h"
#include "game/ui/user_action_popup.h"

namespace engine::ui {
class UIButton;
class UIGrid;
class UILabel;
class UILocalize;
class UILocalizeParams;
class UIScrollView;
class UISprite;
}  // namespace engine::ui

namespace RoomConnectionTactics {
class ClanMembersRoomConnector;
}

namespace GameUI {

// What the player may do to another member: the buttons the options popup
// shows. Profile and report are not listed: they are not built yet.
struct ClanMemberOptions {
    // The two levels are targets, not flags: each names the level its button would lead to. A
    // value left at its defaults offers no level change, no removal and a disabled battle button.
    ClansLogic::MemberAccessLevel raiseTo = ClansLogic::MemberAccessLevel::None;  // None: hidden
    ClansLogic::MemberAccessLevel lowerTo = ClansLogic::MemberAccessLevel::None;
    bool remove = false;
    bool inBattle = false;  // enabled: the member plays in a room now

    // By the clan's rules for the player's own record (none: no rights).
    static ClanMemberOptions For(const ClansLogic::ClanMember& member);
};

// Turns a click into a result name and leaves the action to the tab. BuildMemberOptionsPopup
// creates the buttons and captions and assigns the references below, so a new button needs a line
// there too.
class ClanMemberOptionsPopup final : public UserActionPopup {
public:
    // A handler passes the name on as a const char*, while the tab's OnOptionChosen gets a
    // std::string, so a result is recognised by its text. Two equal names would make two buttons
    // mean the same choice.
    static constexpr const char* IN_BATTLE_BTN_CLICKED = "IN_BATTLE_BTN_CLICKED";
    static constexpr const char* USER_PROFILE = "USER_PROFILE";
    static constexpr const char* REPORT_USER = "REPORT_USER";
    static constexpr const char* RAISE_USER_CLAN_LEVEL = "RAISE_USER_CLAN_LEVEL";
    static constexpr const char* DROP_USER_CLAN_LEVEL = "DROP_USER_CLAN_LEVEL";
    static constexpr const char* REMOVE_FROM_CLAN = "REMOVE_FROM_CLAN";

    ClanMemberOptionsPopup() = default;
    // The memberwise copy still refers to the source popup's widgets; OnCloned, given the clone
    // map, is the step that can redirect them.
    ClanMemberOptionsPopup(const ClanMemberOptionsPopup&) = default;

    engine::Ref<engine::ui::UILocalizeParams> _raiseUserClanLvlLocParams;
    engine::Ref<engine::ui::UILocalizeParams> _dropUserClanLvlLocParams;
    engine::Ref<engine::GameObject> _raiseUserClanLvlBtn;
    engine::Ref<engine::GameObject> _dropUserClanLvlBtn;
    engine::Ref<engine::GameObject> _removeUserBtn;
    // Held as a button and not as an object like the three above, because inBattle enables or
    // disables it while a level button is hidden.
    engine::Ref<engine::ui::UIButton> _inBattleBtn;

    void Fill(const ClansLogic::ClanMember& member);
    void OnInBattleBtnClicked() { CloseWith(IN_BATTLE_BTN_CLICKED); }
    void OnRaiseClanLevelBtnClicked() { CloseWith(RAISE_USER_CLAN_LEVEL); }
    void OnDropClanLevelClicked() { CloseWith(DROP_USER_CLAN_LEVEL); }
    void OnRemoveFromClanClicked() { CloseWith(REMOVE_FROM_CLAN); }

protected:
    void OnCloned(const engine::CloneMap& map) override;

private:
    void CloseWith(const char* result);
};

namespace Clans {

// The popup of one entrance request.
class ClanEnterRequestPopup final : public UserActionPopup {
public:
    static constexpr const char* ACCEPT_REQUEST = "ACCEPT_REQUEST";
    static constexpr const char* CANCEL_REQUEST = "CANCEL_REQUEST";

    ClanEnterRequestPopup() = default;
    // Adds no references to those of its base, so unlike the options popup it has nothing of its
    // own to remap and declares no OnCloned.
    ClanEnterRequestPopup(const ClanEnterRequestPopup&) = default;

    void OnAcceptBtnClicked() { CloseWith(ACCEPT_REQUEST); }
    void OnCancelBtnClicked() { CloseWith(CANCEL_REQUEST); }

private:
    void CloseWith(const char* result);
};

}  // namespace Clans

namespace Clans::Tabs {

namespace Members {

// One member's row, which Fill can give a different member later. Code that keeps a row pointer
// should therefore take MemberModel at the moment of the click, since the row may show someone
// else by the time a popup closes.
class ClanMemberItemView : public engine::Component, public GUIHelper::IGUIListItem {
public:
    using OptionHandler = std::function<void(ClanMemberItemView*)>;

    ClanMemberItemView() = default;
    ClanMemberItemView(const ClanMemberItemView& other);

    engine::Ref<engine::ui::UISprite> _userStatusMarkerSprite;
    engine::Ref<engine::ui::UILabel> _placeLabel;
    engine::Ref<engine::ui::UILabel> _nameLabel;
    engine::Ref<engine::ui::UILocalize> _memberStatusLoc;
    engine::Ref<engine::ui::UILabel> _levelLabel;
    engine::Ref<engine::ui::UILabel> _tropiesCountLabel;
    engine::Ref<engine::GameObject> _optionBtnGO;
    ClanExtended::MemberPtr MemberModel;

    void Fill(const ClanExtended::MemberPtr& member);
    void InitCallbacks(OptionHandler handler) { _onOptionBtnClicked = std::move(handler); }
    void SetPlaceLabel(int32_t place);
    virtual void UpdateSenderState();
    void OnOptionBtnClicked();
    // More trophies first; rows without a member last.
    static int SortMembersGrid(const engine::Transform* x, const engine::Transform* y);

    // An empty row answers -1 instead of reading through a null model, so callers must treat -1 as
    // no member.
    int32_t ModelID() const override { return MemberModel ? MemberModel->UserID : -1; }
    // Runs Fill again on the same shared model, so that changes made inside it become visible. On
    // an empty row this hands Fill a null.
    void Refill() override { Fill(MemberModel); }
    void Clean() override;

protected:
    void OnCloned(const engine::CloneMap& map) override;

private:
    OptionHandler _onOptionBtnClicked;
};

}  // namespace Members

namespace Requests {

// One entrance request's row. Its id comes from the user and not from the request, so an old and a
// new request of the same user give the same ModelID; ClanRequestsTab::IsOpen is there to tell
// whether one particular request still stands.
class ClanRequestItemView final : public engine::Component, public GUIHelper::IGUIListItem {
public:
    using OptionHandler = std::function<void(ClanRequestItemView*)>;

    ClanRequestItemView() = default;
    ClanRequestItemView(const ClanRequestItemView& other);

    engine::Ref<engine::ui::UILabel> _nameLabel;
    engine::Ref<engine::ui::UILocalize> _timeAgoLocLabel;
    engine::Ref<engine::ui::UILocalizeParams> _timeAgoLocParams;
    engine::Ref<engine::ui::UILabel> _tropiesCountLabel;
    ClanExtended::RequestPtr RequestModel;

    void Fill(const ClanExtended::RequestPtr& request);
    void InitCallbacks(OptionHandler handler) { _onOptionBtnClickedHandler = std::move(handler); }
    void OnOptionBtnClicked();

    int32_t ModelID() const override { return RequestModel ? RequestModel->InvitedUserID : -1; }
    void Refill() override { Fill(RequestModel); }
    void Clean() override;

protected:
    void OnCloned(const engine::CloneMap& map) override;

private:
    OptionHandler _onOptionBtnClickedHandler;
};

}  // namespace Requests

class ClanMembersTab final : public TabView,
                             public GUIHelper::IScrollListController<Members::ClanMemberItemView,
                                                                     ClanExtended::MemberPtr> {
public:
    ClanMembersTab() = default;
    ClanMembersTab(const ClanMembersTab& other);

    engine::Ref<engine::ui::UIGrid> _grid;
    engine::Ref<engine::ui::UIScrollView> _scrollView;
    engine::Ref<engine::ui::UILocalizeParams> _membersClanProgressParams;
    engine::Ref<engine::ui::UILocalizeParams> _membersOnlineCountParams;

    void Fill(const std::shared_ptr<ClanExtended>& clanInfo);
    void UpdateView();
    bool CompareItems(Members::ClanMemberItemView* row,
                      const ClanExtended::MemberPtr& member) override;
    void AddSingleViewItem(const ClanExtended::MemberPtr& member) override;

    // [SECTION] Member options, as the popup's results lead.
    void OnOptionBtnClicked(Members::ClanMemberItemView* row);
    // Gets the member and not the row, so the choice stays tied to the person the popup was opened
    // for, even if the row is refilled meanwhile.
    void OnOptionChosen(const ClanExtended::MemberPtr& member, const std::string& result);
    void JoinMembersBattle(const ClansLogic::ClanMember& member);
    void ChangeMemberLevel(const ClansLogic::ClanMember& member,
                           ClansLogic::MemberAccessLevel level);
    void RemoveMember(const ClansLogic::ClanMember& member);

    // Gives the live map, not a copy: a row erased by the tab while a caller is iterating
    // invalidates the caller's iterator to it.
    const std::map<int32_t, engine::Ref<Members::ClanMemberItemView>>& Rows() const {
        return _scrollItems;
    }
    int32_t OnlineCount() const;

protected:
    void Awake() override;
    void OnContentEnabled() override;
    void OnContentDisabled() override;
    void OnCloned(const engine::CloneMap& map) override;

private:
    void PrepareRow(const ClanExtended::MemberPtr& member, Members::ClanMemberItemView* row);
    void Reposition(bool updateCounts);
    void UpdateCounts();
    void HideRow(int32_t memberId);
    void RefillRow(const ClanExtended::MemberPtr& member);
    std::vector<Members::ClanMemberItemView*> RowViews() const;

    std::shared_ptr<ClanExtended> _clan;
    // The map is ordered by its integer key, which is not the order on screen; that one comes from
    // SortMembersGrid.
    std::map<int32_t, engine::Ref<Members::ClanMemberItemView>> _scrollItems;
    std::shared_ptr<RoomConnectionTactics::ClanMembersRoomConnector> _connector;
    engine::Subscriptions _events;
};

class ClanRequestsTab final : public TabView,
                              public GUIHelper::IScrollListController<Requests::ClanRequestItemView,
                                                                      ClanExtended::RequestPtr> {
public:
    ClanRequestsTab() = default;
    ClanRequestsTab(const ClanRequestsTab& other);

    // The two state objects are alternatives, built as siblings: the first holds the list and the
    // decline-all button, the second the text for an empty list. The request count lies outside
    // both.
    engine::Ref<engine::GameObject> _activeStateGO;
    engine::Ref<engine::GameObject> _inactiveStateGO;
    engine::Ref<engine::ui::UIGrid> _grid;
    engine::Ref<engine::ui::UIScrollView> _scrollView;
    engine::Ref<engine::ui::UILocalizeParams> _totalRequestsCountLocParams;

    void Fill(const std::shared_ptr<ClanExtended>& clan);
    void UpdateView();
    bool CompareItems(Requests::ClanRequestItemView* row,
                      const ClanExtended::RequestPtr& request) override;
    void AddSingleViewItem(const ClanExtended::RequestPtr& request) override;
    // Newest request first.
    static int OnCustomSort(const engine::Transform* x, const engine::Transform* y);

    void OnOptionBtnClicked(Requests::ClanRequestItemView* row);
    // As in the members tab, the model is passed instead of its row. The request may have been
    // settled while the popup was open, which IsOpen can answer.
    void OnRequestOptionChosen(const ClanExtended::RequestPtr& request, const std::string& result);
    void AcceptRequest(const ClanExtended::RequestPtr& request);
    void DeclineRequest(const ClanExtended::RequestPtr& request);
    void OnRemoveAllRequestsBtnClicked();
    void RejectAllRequests();

    const std::map<int32_t, engine::Ref<Requests::ClanRequestItemView>>& Rows() const {
        return _scrollItems;
    }

protected:
    void Awake() override;
    void OnContentEnabled() override;
    void OnContentDisabled() override;
    void OnCloned(const engine::CloneMap& map) override;

private:
    // Runs as a task, so the clan's requests may change between its steps; a list taken at the
    // start can hold requests that IsOpen no longer confirms.
    engine::Task DeclineAll();
    void PlaceRow(const ClanExtended::RequestPtr& request, Requests::ClanRequestItemView* row);
    void Reposition();
    void UpdateTabState();
    void HideRow(const ClanExtended::RequestPtr& request);
    // Whether the clan still holds that very request (it was not accepted
    // or declined meanwhile).
    bool IsOpen(const ClanExtended::RequestPtr& request) const;

    std::shared_ptr<ClanExtended> _clan;
    std::map<int32_t, engine::Ref<Requests::ClanRequestItemView>> _scrollItems;
    engine::Subscriptions _events;
};

}  // namespace Clans::Tabs

}  // namespace GameUI
