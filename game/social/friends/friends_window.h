/*
 * Splits master events into virtual hooks in a common tab base, so that the three tabs override
 * only what touches their own rows. Each list tab keeps row components that point back to it
 * through _tab and hold the player as a shared pointer, so a click on a row can be passed on with
 * the row itself as argument. Friend confirmations and removals reach both the friends and the
 * requests tab. The window and the home button hold badge subscriptions of their own, separate
 * from the tabs' master events.
 */
#pragma once
// The friends window: a friends tab (pick a friend, read and write private
// lines, join the friend's battle, remove), a requests tab (received and
// sent requests: accept, reject, withdraw, all at once, expiry) and a find
// tab (players of the last battle, search by name). Every tab waits for the
// master session before it fills itself and then follows its events. The
// home screen's friends button carries the badge of new requests and unseen
// private lines.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/core/task.h"
#include "game/social/comrades_manager.h"
#include "game/social/friends_models.h"
#include "game/ui/tab_view.h"
#include "game/ui/tabs_window_base.h"

namespace engine::ui {
// Forward declarations are enough here because the fields hold these types only through
// engine::Ref. Code that touches a widget's members has to include that widget's header itself, as
// the template file does.
class UIButton;
class UIGrid;
class UILabel;
class UILocalize;
class UILocalizeParams;
class UISprite;
class UITable;
}  // namespace engine::ui

class SmallNotificationView;
namespace RoomConnectionTactics {
class FriendRoomConnector;
}

namespace GameUI::FriendsUI {

using ZarvoCommon::Social::ChatMessage;
using ZarvoCommon::Social::SocialPlayer;
using SocialPlayerPtr = std::shared_ptr<SocialPlayer>;

// [SECTION] The tabs' base

class FriendsTabBase : public TabView {
public:
    FriendsTabBase() = default;
    // Passes on only the TabView part. The fields below are left at their defaults, so a copy
    // begins unfilled and without the source's wait task or event subscription.
    FriendsTabBase(const FriendsTabBase& other) : TabView(other) {}

    engine::Ref<::SmallNotificationView> _notificationView;
    bool IsFilled() const { return _isFilled; }
    void SetNotificationsCount(int32_t count);

protected:
    void OnContentEnabled() override;
    void OnContentDisabled() override;
    void OnCloned(const engine::CloneMap& map) override;
    // The waiting popup until the tab has filled itself.
    void ShowWaitingPopup();

    // The hooks have empty bodies, so a tab that has no use for an event simply leaves it out. The
    // number is the id of the other player. FriendsTab, for example, ignores a request being sent,
    // while RequestsTab queues its id.
    virtual void OnMasterServerConnected() {}
    virtual void OnFriendList() {}
    virtual void OnFriendRequestSentByLocalUser(int32_t) {}
    virtual void OnFriendRequestReceivedFromOtherUser(int32_t) {}
    virtual void OnFriendRequestConfirmedByLocalUser(int32_t) {}
    virtual void OnFriendRequestConfirmedByOtherUser(int32_t) {}
    virtual void OnFriendRequestDeclinedByLocalUser(int32_t) {}
    virtual void OnFriendRequestDeclinedByOtherUser(int32_t) {}
    virtual void OnLocalUserRemovedOtherPlayerFromFriends(int32_t) {}
    virtual void OnOtherPlayerRemovedLocalUserFromFriends(int32_t) {}
    virtual void OnChat(const ChatMessage&) {}
    virtual void OnUserJoinLobby(const SocialPlayerPtr&) {}
    virtual void OnUserLeaveLobby(const SocialPlayerPtr&) {}
    virtual void OnUserUpdateGameState(const SocialPlayerPtr&) {}

    // Starts false and is open to the derived tabs, which do their filling themselves; IsFilled is
    // the read-only view for outsiders.
    bool _isFilled = false;

private:
    engine::Task WaitForMaster();
    // The payload is a list of untyped values whose count and types depend on the code, so both
    // have to be checked before a value is used.
    void OnMasterEvent(uint8_t code, const FriendsNotificationsManager::EventData& data);

    engine::TaskHandle _waitTask;
    engine::Subscription _masterEvents;
};

// [SECTION] Friends tab

class FriendsTab;

class FriendsTabItem : public engine::Component {
public:
    FriendsTabItem() = default;
    FriendsTabItem(const FriendsTabItem& other) = default;

    engine::Ref<engine::ui::UISprite> _statusIndicatorSprite;
    engine::Ref<engine::ui::UILabel> _nameLabel;
    engine::Ref<engine::GameObject> _backgroundSelectedSprite;
    engine::Ref<::SmallNotificationView> _notificationView;
    engine::Ref<FriendsTab> _tab;
    // Shared with the lists, not copied: a status written to this object elsewhere is visible here
    // at once, but the row's sprites and labels change only when a method of the row sets them.
    SocialPlayerPtr FriendData;

    void Fill(const SocialPlayerPtr& user);
    void SetStatus(UserStatus status);
    void SetSelectedState(bool selected);
    void UpdateNotifications();
    void OnItemClicked();
    void OnRemoveBtnClicked();

protected:
    void OnCloned(const engine::CloneMap& map) override;
};

class FriendsTabMsgItem : public engine::Component {
public:
    FriendsTabMsgItem() = default;
    FriendsTabMsgItem(const FriendsTabMsgItem& other) = default;

    engine::Ref<engine::ui::UILabel> _nameLabel;
    engine::Ref<engine::ui::UILabel> _msgLabel;
    engine::Ref<engine::ui::UILabel> _msgTimeLabel;
    // A copied row shares this pointer with its source until it is given a line of its own.
    std::shared_ptr<ChatMessage> _msg;

    void Fill(const ChatMessage& line);
    // Takes no argument, so it can be run again on a row that is already filled, without the
    // caller still having the line.
    void SetTime();

protected:
    void OnEnable() override;
    void OnCloned(const engine::CloneMap& map) override;
};

class FriendsTab : public FriendsTabBase {
public:
    FriendsTab() = default;
    // Copies only the base part. The row map, the selection, the badge subscription and the widget
    // references of the copy start at their defaults instead of pointing into the source tab.
    FriendsTab(const FriendsTab& other) : FriendsTabBase(other) {}

    engine::Ref<engine::GameObject> _activeStateObj;
    engine::Ref<engine::GameObject> _inactiveStateObj;
    engine::Ref<engine::ui::UIGrid> _friendsGrid;
    engine::Ref<engine::ui::UITable> _chatGrid;
    engine::Ref<engine::ui::UIButton> _writeBtn;
    engine::Ref<engine::ui::UIButton> _battleBtn;

    // Null while nothing is selected, as before the first selection, so callers have to check it.
    FriendsTabItem* SelectedFriendItem() const { return _selectedFriendItem.Get(); }
    // Keyed by user id, so a player has at most one row. Iteration runs in id order, which is not
    // the order on screen; GetUserStatusWeight serves that.
    const std::map<int32_t, engine::Ref<FriendsTabItem>>& Items() const { return _friendsItems; }

    void SelectFriend(FriendsTabItem* item);
    void RemoveFriend(FriendsTabItem* item);
    void OnWriteMsgBtnClicked();
    void OnBattleBtnClicked();
    // The order of the rows: unseen lines, online, fighting, the rest.
    static int32_t GetUserStatusWeight(const SocialPlayer* user);
    // Line breaks in runs of two to four become one; blanks at both ends go.
    static std::string NormalizeText(const std::string& text);

protected:
    void OnContentEnabled() override;
    void OnContentDisabled() override;
    void OnCloned(const engine::CloneMap& map) override;
    void OnMasterServerConnected() override;
    // It makes no difference who accepted: FriendlyList::OnConfirmRequest moves the player into
    // the friends map either way, so both hooks take one path. They carry only an id, so the
    // player must already be in that map to be looked up.
    void OnFriendRequestConfirmedByLocalUser(int32_t id) override { AddFriendIfListed(id); }
    void OnFriendRequestConfirmedByOtherUser(int32_t id) override { AddFriendIfListed(id); }
    // Only a removal by the other side is handled as a hook in this tab; the hook for the local
    // user's own removals is not overridden here, and RemoveFriend is the tab's entry for those.
    void OnOtherPlayerRemovedLocalUserFromFriends(int32_t id) override;
    void OnChat(const ChatMessage& line) override;
    void OnUserUpdateGameState(const SocialPlayerPtr& user) override;

private:
    void FillFriendsList();
    void FillChatList(const SocialPlayer* user);
    void AddFriendIfListed(int32_t id);
    void FillNewFriendItem(FriendsTabItem* item, const SocialPlayerPtr& user);
    void AddSingleChatMessage(const ChatMessage& line);
    void RemoveFriendItem(FriendsTabItem* item);
    void UpdateButtons();
    void Reposition();
    void HideChat();
    void SetTabState(bool haveFriends);
    // The id names a player only for the two message events. For the request events the manager
    // passes 0, which must not be looked up as a row.
    void OnBadgeChanged(FriendsNotificationsManager::EventType type, int32_t id);
    void ProcessMsgAndSend(const std::string& text);

    engine::Ref<FriendsTabItem> _selectedFriendItem;
    // Holds the player and not the row, so it stays usable after the row is gone.
    SocialPlayerPtr _lastSelectedFriend;
    std::map<int32_t, engine::Ref<FriendsTabItem>> _friendsItems;
    engine::Subscription _badges;
    // A shared_ptr may point to a class that is only declared here, since its deleter is fixed
    // where the object is made. A unique_ptr would need the full type wherever the tab is
    // destroyed.
    std::shared_ptr<RoomConnectionTactics::FriendRoomConnector> _roomConnector;
};

// [SECTION] Requests tab

class RequestsTab;

class RequestsTabItem : public engine::Component {
public:
    RequestsTabItem() = default;
    RequestsTabItem(const RequestsTabItem& other) = default;

    engine::Ref<engine::ui::UILabel> _userNameLabel;
    engine::Ref<engine::ui::UILocalize> _descLabel;
    engine::Ref<engine::ui::UILabel> _timeLabel;
    engine::Ref<engine::GameObject> _acceptBtnObj;
    engine::Ref<RequestsTab> _tab;
    SocialPlayerPtr FriendData;
    // One row template serves both directions, so each row has to carry which one it is.
    bool IsLocalUserRequest = false;

    void Fill(const SocialPlayerPtr& user, bool sent);
    // Seconds since the request was made, on the local clock.
    int64_t GetAdditionTime() const;
    void FillRequestTime();
    void OnAcceptBtnClicked();
    void OnCancelBtnClicked();

protected:
    void OnEnable() override;
    void OnCloned(const engine::CloneMap& map) override;
};

class RequestsTab : public FriendsTabBase {
public:
    RequestsTab() = default;
    RequestsTab(const RequestsTab& other) : FriendsTabBase(other) {}

    engine::Ref<engine::ui::UIGrid> _grid;
    engine::Ref<engine::ui::UILocalizeParams> _totalRequestsCountLocParams;

    const std::map<int32_t, engine::Ref<RequestsTabItem>>& Received() const { return _requests; }
    const std::map<int32_t, engine::Ref<RequestsTabItem>>& Sent() const { return _localRequests; }
    // Gives the number of withdrawals held in _isFriendsRemoving, not a yes or no.
    int32_t PendingWithdrawals() const { return _isFriendsRemoving; }

    void OnRequestConfirmed(RequestsTabItem* item);
    void OnRequestRejected(RequestsTabItem* item);
    void OnLocalRequestCancel(RequestsTabItem* item);
    // After the prompt's yes: every received request rejected, every sent one withdrawn.
    void OnRemoveAllRequestsBtnClicked();
    void RemoveAllRequests();

protected:
    void OnCloned(const engine::CloneMap& map) override;
    void OnMasterServerConnected() override;
    void OnFriendList() override;
    // Only notes the id. A row needs the whole player, which the event does not bring, so the id
    // waits in the queue. Nothing is filtered here: an id that arrives twice is queued twice, and
    // whoever empties the queue has to cope with that.
    void OnFriendRequestReceivedFromOtherUser(int32_t id) override { _requestsQueue.push_back(id); }
    void OnFriendRequestSentByLocalUser(int32_t id) override { _localRequestsQueue.push_back(id); }
    void OnFriendRequestConfirmedByOtherUser(int32_t id) override;
    void OnFriendRequestDeclinedByOtherUser(int32_t id) override;
    void OnOtherPlayerRemovedLocalUserFromFriends(int32_t id) override;
    void OnLocalUserRemovedOtherPlayerFromFriends(int32_t id) override;

private:
    using Rows = std::map<int32_t, engine::Ref<RequestsTabItem>>;
    void Fill();
    void AddSingleRequest(const SocialPlayerPtr& user, bool sent);
    void FillNewRequest(RequestsTabItem* item, const SocialPlayerPtr& user, bool sent);
    // The map is passed in so that the same code can clear a received or a sent row; an id without
    // a row is an ordinary case.
    void RemoveRequestIfItExists(Rows& rows, int32_t id);
    void OnRequestCountChanged();
    void Reposition();

    // Received requests by user id. Sent ones have their own map, because the two directions are
    // separate lists in FriendlyList too and one player can be in both.
    Rows _requests;
    std::vector<int32_t> _requestsQueue;
    Rows _localRequests;
    std::vector<int32_t> _localRequestsQueue;
    // A counter in spite of its name, so code that changes it has to add and subtract rather than
    // set true or false.
    int32_t _isFriendsRemoving = 0;
};

// [SECTION] Find tab

class FindFriendsTab;

class FindFriendsTabUserItem : public engine::Component {
public:
    FindFriendsTabUserItem() = default;
    FindFriendsTabUserItem(const FindFriendsTabUserItem& other) = default;

    engine::Ref<engine::ui::UILabel> _nameLabel;
    engine::Ref<FindFriendsTab> _tab;
    SocialPlayerPtr UserData;
    bool IsLastBattlePlayers = false;

    void Fill(const SocialPlayerPtr& user, bool fromLastBattle);
    void OnSentRequestBtnClicked();

protected:
    void OnCloned(const engine::CloneMap& map) override;
};

class FindFriendsTab : public FriendsTabBase {
public:
    FindFriendsTab() = default;
    FindFriendsTab(const FindFriendsTab& other) : FriendsTabBase(other) {}

    engine::Ref<engine::ui::UIGrid> _grid;
    engine::Ref<engine::GameObject> _errorPanelObj;
    engine::Ref<engine::ui::UIButton> _findBtn;

    const std::vector<engine::Ref<FindFriendsTabUserItem>>& Items() const { return _friendsItems; }

    // Players not yet friends, asked or oneself; nothing changes when none is left.
    void Fill(const std::vector<ComradesManager::Player>& players, bool fromLastBattle);
    void OnSentRequestToUserBtnClicked(FindFriendsTabUserItem* item);
    // The keyboard for a name, then the web API's search.
    void OnFindByIDBtnClicked();
    // False when nothing was sent (a blank name).
    bool SearchName(const std::string& name);
    // The web API's answer to a search (its body, whether it came).
    void OnSearchName(const std::string& answer, bool ok);

protected:
    void OnCloned(const engine::CloneMap& map) override;
    void OnMasterServerConnected() override;

private:
    void SetSearchState(bool canFind);

    // A plain vector, unlike the maps of the other tabs: the container itself does not stop a
    // player from appearing twice, so the filling code has to.
    std::vector<engine::Ref<FindFriendsTabUserItem>> _friendsItems;
};

// [SECTION] The window and the home button

class FriendsWindow : public TabsWindowBase {
public:
    FriendsWindow() = default;
    FriendsWindow(const FriendsWindow& other) : TabsWindowBase(other) {}

    engine::Ref<FriendsTab> _friendsTab;
    engine::Ref<RequestsTab> _requestsTab;
    engine::Ref<FindFriendsTab> _findTab;
    // Not a badge of its own: BuildFriendsWindow sets it to the friends tab's _notificationView,
    // so both names reach one object.
    engine::Ref<::SmallNotificationView> _chatNotifications;

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnCloned(const engine::CloneMap& map) override;

private:
    void OnBadgeChanged(FriendsNotificationsManager::EventType type, int32_t id);
    engine::Subscription _badges;
};

class FriendsButton : public engine::Component {
public:
    FriendsButton() = default;
    FriendsButton(const FriendsButton& other) = default;

    engine::Ref<::SmallNotificationView> _notificationView;
    int32_t Count() const { return _count; }
    void OnChatBtnClicked();

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnCloned(const engine::CloneMap& map) override;

private:
    void Refresh();
    engine::Task ShowWhenConnected();
    void SetCount(int32_t count);

    // The last number given to the badge, kept so that Count can answer without asking the widget.
    int32_t _count = 0;
    engine::TaskHandle _task;
    engine::Subscription _badges;
};

// The window, under the menu's root, and the friends button on the home window.
FriendsWindow* BuildFriendsWindow(engine::GameObject* parent);
// Returns a plain pointer to a component in the object tree, which the caller does not delete. The
// window comes back switched off, whereas this button is left on.
FriendsButton* BuildFriendsButton(engine::GameObject* home);

}  // namespace GameUI::FriendsUI
