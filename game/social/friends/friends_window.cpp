// Sections: the tabs' base; the friends tab; the requests tab; the find tab;
// the window and the home button.

#include "game/social/friends/friends_window.h"

#include <algorithm>
#include <cctype>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/transform.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_grid.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_localize.h"
#include "engine/ui/ui_sprite.h"
#include "engine/ui/ui_table.h"
#include "game/foundation/exception_analytic.h"
#include "game/matchmaking/master_server_network_controller.h"
#include "game/matchmaking/response_room.h"
#include "game/matchmaking/room_connectors.h"
#include "game/net/ajax.h"
#include "game/net/auth.h"
#include "game/net/web_urls.h"
#include "game/profile/local_user.h"
#include "game/ui/gui_helper.h"
#include "game/ui/native_keyboard.h"
#include "game/ui/popup_manager.h"
#include "game/ui/popup_text.h"
#include "game/ui/prompt_popup.h"
#include "game/ui/ref_remap.h"
#include "game/ui/small_notification_view.h"
#include "game/ui/ui_sounds.h"
#include "game/ui/waiting_popup.h"
#include "game/ui/windows_manager.h"

namespace GameUI::FriendsUI {
namespace {

using Master = MasterServerNetworkController;
using EventType = FriendsNotificationsManager::EventType;
using ZarvoCommon::Social::ChatList;
using ZarvoCommon::Social::FriendlyList;

// Master event codes the tabs follow.
constexpr uint8_t kFriendList = 224;
constexpr uint8_t kFriendRequest = 222;
constexpr uint8_t kFriendConfirm = 221;
constexpr uint8_t kFriendDecline = 220;
constexpr uint8_t kFriendRemove = 219;
constexpr uint8_t kChat = 217;
constexpr uint8_t kUserJoinLobby = 213;
constexpr uint8_t kUserLeaveLobby = 212;
constexpr uint8_t kUserUpdateGameState = 211;

// The pointer is borrowed from the master and is null while there is no master or no friend list.
// Callers ask for it again on each use and test it, and do not store it.
const FriendlyList* Friends() {
    Master* master = Master::Instance();
    return master && master->FriendList() ? master->FriendList().get() : nullptr;
}

FriendsNotificationsManager* Badges() {
    Master* master = Master::Instance();
    return master ? &master->NotificationsManager() : nullptr;
}

// Reads one event argument without throwing. The pointer form of any_cast yields null on a type
// mismatch, so a short event or an argument of another type gives T{}, which is 0 for an id and
// null for a player pointer. The type must match exactly: a stored int64_t read as int32_t also
// gives 0.
template <class T>
T Arg(const FriendsNotificationsManager::EventData& data, size_t index) {
    if (index >= data.size())
        return T{};
    const T* value = std::any_cast<T>(&data[index]);
    return value ? *value : T{};
}

// How long ago, in its largest whole unit.
std::string Ago(int64_t seconds) {
    // A time slightly ahead of the clock it is compared with would give a negative age, so it is
    // shown as "0 s". The divisions below round down: 59 gives "59 s", 90 gives "1 min", 3599
    // gives "59 min" and 7200 gives "2 h".
    seconds = std::max<int64_t>(seconds, 0);
    if (seconds < 60)
        return std::to_string(seconds) + " s";
    if (seconds < 3600)
        return std::to_string(seconds / 60) + " min";
    if (seconds < 86400)
        return std::to_string(seconds / 3600) + " h";
    return std::to_string(seconds / 86400) + " d";
}

}  // namespace

// [SECTION] The tabs' base

void FriendsTabBase::SetNotificationsCount(int32_t count) {
    if (_notificationView)
        _notificationView->SetCount(count);
}

// Opening a tab starts a wait for the master session and follows master events until the tab
// closes. The wait ends in OnMasterServerConnected, so a tab refills its content at each opening
// and not only at the first.
void FriendsTabBase::OnContentEnabled() {
    TabView::OnContentEnabled();
    // A wait left from an earlier opening is stopped first, so that two waits do not both end in
    // OnMasterServerConnected.
    StopTask(_waitTask);
    _waitTask = StartTask(WaitForMaster());
    if (Master* master = Master::Instance())
        _masterEvents = master->OnNewNetlinkEventProcessed.Subscribe(
            engine::Bind(this, &FriendsTabBase::OnMasterEvent));
}

void FriendsTabBase::OnContentDisabled() {
    StopTask(_waitTask);
    _waitTask = {};
    // Assigning an empty handle drops the subscription, so a closed tab no longer reacts to master
    // events. What it misses is picked up by the refill at the next opening.
    _masterEvents = {};
    TabView::OnContentDisabled();
}

// The popup stays up while the predicate holds, so setting _isFilled is what closes it. Every fill
// path therefore has to set that flag, the one for an empty list included. The predicate also ends
// when the tab is destroyed or its content is hidden.
void FriendsTabBase::ShowWaitingPopup() {
    if (_isFilled)
        return;
    engine::Ref<FriendsTabBase> self(this);
    WaitingPopup::ShowPopupWhile([self] {
        const FriendsTabBase* tab = self.Get();
        return tab && !tab->_isFilled && tab->Content() && tab->Content()->activeInHierarchy();
    });
}

// Checks once per frame. If the session is already there, the loop body is skipped and the fill
// follows without waiting for a frame.
engine::Task FriendsTabBase::WaitForMaster() {
    while (!Master::IsSessionConnected())
        co_await engine::NextFrame();
    OnMasterServerConnected();
}

// Turns a raw master event into one of the virtual handlers. For friend events argument 0 is the
// sender's id and argument 1 the target's, and the handler gets the id of the other person. With
// local id 7, a request event {7, 12} calls OnFriendRequestSentByLocalUser(12), while {12, 7}
// plays the message sound and calls OnFriendRequestReceivedFromOtherUser(12).
void FriendsTabBase::OnMasterEvent(uint8_t code,
                                   const FriendsNotificationsManager::EventData& data) {
    const FriendlyList* friends = Friends();
    const int32_t local = friends ? friends->UserID() : 0;
    // Chat, lobby and game state events carry an object in slot 0 instead of an id. Sender is then
    // 0, and their cases below do not use it.
    const int32_t sender = Arg<int32_t>(data, 0);
    const int32_t target = Arg<int32_t>(data, 1);
    const bool byLocal = sender == local;
    switch (code) {
        case kFriendList:
            OnFriendList();
            break;
        case kFriendRequest:
            if (byLocal) {
                OnFriendRequestSentByLocalUser(target);
            } else {
                UISounds::PlaySoundByEvent(UIEventTypes::Message);
                OnFriendRequestReceivedFromOtherUser(sender);
            }
            break;
        case kFriendConfirm:
            byLocal ? OnFriendRequestConfirmedByLocalUser(target)
                    : OnFriendRequestConfirmedByOtherUser(sender);
            break;
        case kFriendDecline:
            byLocal ? OnFriendRequestDeclinedByLocalUser(target)
                    : OnFriendRequestDeclinedByOtherUser(sender);
            break;
        case kFriendRemove:
            byLocal ? OnLocalUserRemovedOtherPlayerFromFriends(target)
                    : OnOtherPlayerRemovedLocalUserFromFriends(sender);
            break;
        case kChat:
            if (!data.empty())
                if (const auto* line = std::any_cast<ChatMessage>(&data[0]))
                    OnChat(*line);
            break;
        case kUserJoinLobby:
            OnUserJoinLobby(Arg<SocialPlayerPtr>(data, 0));
            break;
        case kUserLeaveLobby:
            OnUserLeaveLobby(Arg<SocialPlayerPtr>(data, 0));
            break;
        case kUserUpdateGameState:
            OnUserUpdateGameState(Arg<SocialPlayerPtr>(data, 0));
            break;
        default:
            break;
    }
}

// After cloning, a copied reference still points into the template. RemapRef moves it to the
// matching object of the clone, so each new reference field that is set in the template needs a
// line in its class's OnCloned. The base goes first to remap its own fields.
void FriendsTabBase::OnCloned(const engine::CloneMap& map) {
    TabView::OnCloned(map);
    RemapRef(_notificationView, map);
}

// [SECTION] The friends tab

void FriendsTabItem::Fill(const SocialPlayerPtr& user) {
    FriendData = user;
    SetStatus(user ? user->Status : UserStatus::Offline);
    if (_nameLabel)
        _nameLabel->SetText(PlayerText(user ? user->Name() : std::string()));
    UpdateNotifications();
}

// The mark is shown for two states only, and the object is hidden for the rest. The sprite name is
// left alone when hidden, since it is set again before the mark is next shown.
void FriendsTabItem::SetStatus(UserStatus status) {
    engine::ui::UISprite* mark = _statusIndicatorSprite.Get();
    if (!mark)
        return;
    const bool shown = status == UserStatus::Online || status == UserStatus::Fighting;
    if (shown)
        mark->SetSpriteName(status == UserStatus::Online ? "BgOnlineMark" : "BgGreenMark");
    mark->gameObject()->SetActive(shown);
}

void FriendsTabItem::SetSelectedState(bool selected) {
    if (_backgroundSelectedSprite)
        _backgroundSelectedSprite->SetActive(selected);
}

// Shows the unread count of this friend alone. Without a badge manager or a friend the count is 0,
// which also clears a number left on a reused row.
void FriendsTabItem::UpdateNotifications() {
    const FriendsNotificationsManager* badges = Badges();
    if (_notificationView)
        _notificationView->SetCount(
            badges && FriendData ? badges->GetNewMessagesCount(FriendData->UserID()) : 0);
}

void FriendsTabItem::OnItemClicked() {
    UISounds::PlaySoundByEvent(UIEventTypes::BtnSecondary);
    if (FriendsTab* tab = _tab.Get())
        tab->SelectFriend(this);
}

void FriendsTabItem::OnRemoveBtnClicked() {
    UISounds::PlaySoundByEvent(UIEventTypes::BtnCancel);
    if (FriendsTab* tab = _tab.Get())
        tab->RemoveFriend(this);
}

// _tab is not remapped here because FillNewFriendItem sets it each time the row is filled.
void FriendsTabItem::OnCloned(const engine::CloneMap& map) {
    RemapRef(_statusIndicatorSprite, map);
    RemapRef(_nameLabel, map);
    RemapRef(_backgroundSelectedSprite, map);
    RemapRef(_notificationView, map);
}

void FriendsTabMsgItem::Fill(const ChatMessage& line) {
    // The row keeps its own copy of the line, because OnEnable works out the age again later, when
    // the caller's line may be gone.
    _msg = std::make_shared<ChatMessage>(line);
    const bool mine = line.SenderID == static_cast<int32_t>(LocalUser::UserID());
    if (_nameLabel) {
        _nameLabel->SetText(PlayerText(line.SenderName));
        _nameLabel->SetColor(mine ? glm::vec4(0.4f, 0.9f, 0.4f, 1.0f)
                                  : glm::vec4(1.0f, 0.8f, 0.3f, 1.0f));
    }
    if (_msgLabel)
        _msgLabel->SetText(PlayerText(line.Text));
    SetTime();
}

void FriendsTabMsgItem::SetTime() {
    // Both times are in seconds. The test of _msg covers a row that is enabled before its first
    // Fill. The text does not tick by itself: it changes only when the row is filled or enabled.
    if (_msgTimeLabel && _msg)
        _msgTimeLabel->SetText(Ago(static_cast<int64_t>(Auth::ServerTime()) - _msg->ReceiveTime));
}

void FriendsTabMsgItem::OnEnable() {
    SetTime();
}

void FriendsTabMsgItem::OnCloned(const engine::CloneMap& map) {
    RemapRef(_nameLabel, map);
    RemapRef(_msgLabel, map);
    RemapRef(_msgTimeLabel, map);
}

// The sort key of the friends list, highest first. Unread messages weigh 4 and so lift even an
// offline friend above an online one without messages, who weighs 3. Fighting gives 2, any other
// status 1, and a missing record -1, which puts it last.
int32_t FriendsTab::GetUserStatusWeight(const SocialPlayer* user) {
    if (!user)
        return -1;
    const FriendsNotificationsManager* badges = Badges();
    if (badges && badges->GetNewMessagesCount(user->UserID()) > 0)
        return 4;
    switch (user->Status) {
        case UserStatus::Online:
            return 3;
        case UserStatus::Fighting:
            return 2;
        default:
            return 1;
    }
}

// Thins out line breaks and trims white space at both ends. Each pass turns a pair of breaks into
// one, and there are two passes: four breaks in a row become two, then one, while five become
// three, then two. FindFriendsTab::SearchName also uses this as its trim.
std::string FriendsTab::NormalizeText(const std::string& text) {
    auto pairsToOne = [](std::string s) {
        std::string out;
        for (size_t i = 0; i < s.size(); ++i) {
            out += s[i];
            if (s[i] == '\n' && i + 1 < s.size() && s[i + 1] == '\n')
                ++i;
        }
        return out;
    };
    std::string s = pairsToOne(text);
    // The parameter is unsigned char because std::isspace is undefined for negative values, which
    // the bytes of non-ASCII UTF-8 text are where char is signed.
    auto space = [](unsigned char c) { return std::isspace(c) != 0; };
    const auto begin = std::find_if_not(s.begin(), s.end(), space);
    const auto end = std::find_if_not(s.rbegin(), s.rend(), space).base();
    // In text made only of white space the forward search stops at the end and the backward one at
    // the start, so begin is not below end and the result is empty. Building a string from that
    // reversed range would be undefined.
    s = begin < end ? std::string(begin, end) : std::string();
    return pairsToOne(s);
}

void FriendsTab::OnContentEnabled() {
    FriendsTabBase::OnContentEnabled();
    UpdateButtons();
    HideChat();
    ShowWaitingPopup();
    if (FriendsNotificationsManager* badges = Badges())
        _badges = badges->OnSomeChangesOccurred.Subscribe(
            engine::Bind(this, &FriendsTab::OnBadgeChanged));
}

void FriendsTab::OnContentDisabled() {
    _badges = {};
    // The friend's record is remembered, not the row, because rows are refilled at the next
    // opening. FillFriendsList uses it to select the same friend again. With nothing selected, the
    // friend remembered before is kept.
    if (FriendsTabItem* selected = _selectedFriendItem.Get())
        _lastSelectedFriend = selected->FriendData;
    FriendsTabBase::OnContentDisabled();
}

void FriendsTab::OnMasterServerConnected() {
    FillFriendsList();
}

// Rebuilds the rows from the master's list and restores the selection. The list is a local copy,
// so the loops do not depend on the master's own map staying unchanged.
void FriendsTab::FillFriendsList() {
    const FriendlyList* friends = Friends();
    const auto list =
        friends ? friends->FriendsList() : std::map<int32_t, ZarvoCommon::Social::FriendPtr>{};
    // The map must be empty before the refill: FillNewFriendItem uses try_emplace, which would
    // keep an old row for an id that is already there.
    _friendsItems.clear();
    _selectedFriendItem = nullptr;
    if (list.empty()) {
        SetTabState(false);
        HideChat();
        if (_friendsGrid)
            GUIHelper::HideItems<FriendsTabItem>(_friendsGrid->transform());
        SetNotificationsCount(0);
        // An empty list counts as filled too, otherwise the waiting popup would stay open for a
        // player without friends.
        _isFilled = true;
        UpdateButtons();
        return;
    }
    SetTabState(true);
    std::vector<SocialPlayerPtr> users;
    for (const auto& [id, user] : list)
        users.push_back(user);
    // The row is only noted during the fill and selected afterwards, because SelectFriend goes
    // through _friendsItems and needs all rows in it. The callback captures this variable and
    // users by reference, so it has to run before the function returns.
    FriendsTabItem* remembered = nullptr;
    GUIHelper::FillComplicatedGUIList<FriendsTabItem>(
        _friendsGrid->transform(), static_cast<int32_t>(users.size()), true,
        [&](int32_t index, FriendsTabItem* item) {
            FillNewFriendItem(item, users[static_cast<size_t>(index)]);
            // Compared by id and not by pointer, since a fresh friend list may hold a new record
            // for the same friend.
            if (_lastSelectedFriend && item->FriendData->UserID() == _lastSelectedFriend->UserID())
                remembered = item;
        });
    Reposition();
    if (remembered)
        SelectFriend(remembered);
    _isFilled = true;
    const FriendsNotificationsManager* badges = Badges();
    SetNotificationsCount(badges ? badges->GetNewMessagesCount() : 0);
    UpdateButtons();
}

// Prepares a new or reused row. The highlight is cleared explicitly because a reused row may still
// carry it from the friend it showed before. The user must not be null, as its id is the key in
// _friendsItems.
void FriendsTab::FillNewFriendItem(FriendsTabItem* item, const SocialPlayerPtr& user) {
    item->_tab = this;
    item->Fill(user);
    item->SetSelectedState(false);
    item->transform()->SetAsLastSibling();
    _friendsItems.try_emplace(user->UserID(), item);
}

void FriendsTab::SetTabState(bool haveFriends) {
    if (_activeStateObj)
        _activeStateObj->SetActive(haveFriends);
    if (_inactiveStateObj)
        _inactiveStateObj->SetActive(!haveFriends);
}

// Makes the row the current one and brings the badges, buttons, highlights and chat in line with
// it. A null item is allowed: it clears every highlight, disables both buttons and hides the chat.
void FriendsTab::SelectFriend(FriendsTabItem* item) {
    _selectedFriendItem = item;
    // The badge manager is told before UpdateNotifications runs below, so the row reads its unread
    // count after the chat has been marked as seen.
    if (item && item->FriendData)
        if (FriendsNotificationsManager* badges = Badges())
            badges->OnChatWithUserHasBeenSeen(item->FriendData->UserID());
    UpdateButtons();
    for (const auto& [id, row] : _friendsItems)
        if (FriendsTabItem* r = row.Get())
            r->SetSelectedState(r == item);
    if (item)
        item->UpdateNotifications();
    FillChatList(item ? item->FriendData.get() : nullptr);
}

void FriendsTab::FillChatList(const SocialPlayer* user) {
    auto& conversations = ChatList::PrivateConversations();
    // Conversations are keyed by the other player's id. No user and no conversation yet both end
    // at end(), and the chat is then hidden so that the lines of the friend shown before do not
    // remain.
    auto it = user ? conversations.find(user->UserID()) : conversations.end();
    if (it == conversations.end() || !_chatGrid) {
        HideChat();
        return;
    }
    const std::vector<ChatMessage>& lines = it->second.DisplayMessages();
    GUIHelper::FillComplicatedGUIList<FriendsTabMsgItem>(
        _chatGrid->transform(), static_cast<int32_t>(lines.size()), true,
        [&](int32_t index, FriendsTabMsgItem* row) {
            row->Fill(lines[static_cast<size_t>(index)]);
            row->transform()->SetAsLastSibling();
        });
    _chatGrid->Reposition();
}

void FriendsTab::HideChat() {
    if (_chatGrid)
        GUIHelper::HideItems<FriendsTabMsgItem>(_chatGrid->transform());
}

// Writing needs a friend who is online or fighting, and joining a battle needs one who is
// fighting. The method reads the current selection, so call it after the selection or the selected
// friend's status has changed.
void FriendsTab::UpdateButtons() {
    const FriendsTabItem* item = _selectedFriendItem.Get();
    const SocialPlayer* user = item ? item->FriendData.get() : nullptr;
    const bool online =
        user && (user->Status == UserStatus::Online || user->Status == UserStatus::Fighting);
    if (_writeBtn)
        _writeBtn->SetIsEnabled(online);
    if (_battleBtn)
        _battleBtn->SetIsEnabled(user && user->Status == UserStatus::Fighting);
}

void FriendsTab::Reposition() {
    if (!_friendsGrid)
        return;
    std::vector<FriendsTabItem*> rows;
    for (const auto& [id, row] : _friendsItems)
        if (FriendsTabItem* r = row.Get())
            rows.push_back(r);
    // The comparison is "greater", so heavy rows come first. The sort is stable: friends of equal
    // weight keep their order from _friendsItems and do not swap places at each update.
    std::stable_sort(rows.begin(), rows.end(), [](FriendsTabItem* x, FriendsTabItem* y) {
        return GetUserStatusWeight(x->FriendData.get()) > GetUserStatusWeight(y->FriendData.get());
    });
    // Moving each row to the end in turn leaves the siblings in sorted order, with the hidden rows
    // ahead of them. With weights 4, 3 and 1 the row of weight 4 is moved first and ends up before
    // the other two.
    for (FriendsTabItem* r : rows)
        r->transform()->SetAsLastSibling();
    _friendsGrid->Reposition();
}

void FriendsTab::AddFriendIfListed(int32_t id) {
    const FriendlyList* friends = Friends();
    const auto list =
        friends ? friends->FriendsList() : std::map<int32_t, ZarvoCommon::Social::FriendPtr>{};
    auto it = list.find(id);
    // An id that already has a row is skipped, since a second row for it would not get into
    // _friendsItems and could not be found or removed later.
    if (it == list.end() || !_friendsGrid || _friendsItems.count(id))
        return;
    GUIHelper::FillComplicatedGUIList<FriendsTabItem>(
        _friendsGrid->transform(), 1, false,
        [&](int32_t, FriendsTabItem* item) { FillNewFriendItem(item, it->second); });
    // The friend added may be the first, in which case the tab still shows its state for an empty
    // list.
    SetTabState(true);
    Reposition();
}

void FriendsTab::RemoveFriend(FriendsTabItem* item) {
    if (!item || !item->FriendData)
        return;
    // The selection is dropped before UpdateButtons, which reads it, so the buttons do not stay
    // enabled for a friend who is being removed.
    if (_selectedFriendItem.Get() == item)
        _selectedFriendItem = nullptr;
    UpdateButtons();
    Master::FriendRemove(item->FriendData->UserID());
    RemoveFriendItem(item);
}

// Takes the row out of the map and hides it without destroying the object. The map entry goes
// before Reposition, which would otherwise still sort the hidden row among the visible ones. The
// item must not be null; callers check that.
void FriendsTab::RemoveFriendItem(FriendsTabItem* item) {
    item->SetSelectedState(false);
    if (item->FriendData)
        _friendsItems.erase(item->FriendData->UserID());
    item->gameObject()->SetActive(false);
    Reposition();
    HideChat();
}

void FriendsTab::OnOtherPlayerRemovedLocalUserFromFriends(int32_t id) {
    auto it = _friendsItems.find(id);
    if (it == _friendsItems.end() || !it->second)
        return;
    // The selection has to be compared before RemoveFriendItem, because that call erases the map
    // entry and makes the iterator invalid.
    if (_selectedFriendItem.Get() == it->second.Get())
        _selectedFriendItem = nullptr;
    RemoveFriendItem(it->second.Get());
    UpdateButtons();
}

void FriendsTab::OnChat(const ChatMessage& line) {
    const FriendsTabItem* selected = _selectedFriendItem.Get();
    // Lines of the selected friend's conversation only, the player's own included.
    if (!selected || !selected->FriendData || selected->FriendData->UserID() != line.ConversationID)
        return;
    AddSingleChatMessage(line);
    Reposition();
}

void FriendsTab::AddSingleChatMessage(const ChatMessage& line) {
    if (!_chatGrid)
        return;
    GUIHelper::FillComplicatedGUIList<FriendsTabMsgItem>(_chatGrid->transform(), 1, false,
                                                         [&](int32_t, FriendsTabMsgItem* row) {
                                                             row->Fill(line);
                                                             row->transform()->SetAsLastSibling();
                                                         });
    _chatGrid->Reposition();
}

void FriendsTab::OnUserUpdateGameState(const SocialPlayerPtr& user) {
    if (!user)
        return;
    auto it = _friendsItems.find(user->UserID());
    if (it != _friendsItems.end())
        if (FriendsTabItem* row = it->second.Get()) {
            // A fresh friend list gives new records; the row's one follows, so
            // the buttons judge the friend's present state.
            if (row->FriendData && row->FriendData != user) {
                row->FriendData->RoomInfo = user->RoomInfo;
                row->FriendData->Status = user->Status;
            }
            row->SetStatus(user->Status);
        }
    // Both steps depend on the status just stored: the buttons if this friend is the selected one,
    // and the order because status is part of the sort weight.
    UpdateButtons();
    Reposition();
}

void FriendsTab::OnBadgeChanged(EventType type, int32_t id) {
    const FriendsTabItem* selected = _selectedFriendItem.Get();
    // A message in the chat that is open counts as read at once, so it is reported as seen and the
    // row's badge is not raised.
    if (type == EventType::NewMessages && selected && selected->FriendData &&
        selected->FriendData->UserID() == id) {
        if (FriendsNotificationsManager* badges = Badges())
            badges->OnChatWithUserHasBeenSeen(id);
        return;
    }
    if (type != EventType::NewMessages && type != EventType::MessagesHaveBeenSeen)
        return;
    if (auto it = _friendsItems.find(id); it != _friendsItems.end())
        if (FriendsTabItem* row = it->second.Get())
            row->UpdateNotifications();
    // Unread messages are part of the sort weight, so a row may move up when a message arrives and
    // back down when it has been read.
    Reposition();
}

void FriendsTab::OnWriteMsgBtnClicked() {
    UISounds::PlaySoundByEvent(UIEventTypes::BtnSecondary);
    // The keyboard answers later, when the tab may be gone. The callback therefore holds a Ref and
    // tests it instead of capturing this.
    engine::Ref<FriendsTab> self(this);
    NativeKeyboard::Instance()->Open(
        "", "Write your message...", NativeKeyboard::KeyboardType::Default, true,
        [self](const std::string& text, bool canceled) {
            if (FriendsTab* tab = self.Get(); tab && !canceled)
                tab->ProcessMsgAndSend(text);
        },
        static_cast<int32_t>(1000));
}

// The recipient is the friend selected when the text comes back from the keyboard, not when the
// keyboard was opened. If the selection has gone by then, nothing is sent.
void FriendsTab::ProcessMsgAndSend(const std::string& text) {
    const FriendsTabItem* selected = _selectedFriendItem.Get();
    if (!selected || !selected->FriendData)
        return;
    const int32_t id = selected->FriendData->UserID();
    Master::SendChatMessage(NormalizeText(text), Master::MESSAGE_PRIVATE, id);
    auto& conversations = ChatList::PrivateConversations();
    if (auto it = conversations.find(id); it != conversations.end())
        it->second.TryRefreshDisplayMessages();
}

void FriendsTab::OnBattleBtnClicked() {
    const FriendsTabItem* selected = _selectedFriendItem.Get();
    // The status is checked again at the click, as the friend may have left the battle since the
    // button was last updated.
    if (!selected || !selected->FriendData || selected->FriendData->Status != UserStatus::Fighting)
        return;
    const auto& room = selected->FriendData->RoomInfo;
    auto response = std::make_shared<ResponseRoom>(::RoomInfo(
        room.roomName, room.serverAddress, room.levelMin, room.levelMax, room.mapSystemName));
    // The connector is held in a member so that it lives on after this call while the connection
    // is being made. Another click replaces it.
    _roomConnector = std::make_shared<RoomConnectionTactics::FriendRoomConnector>();
    _roomConnector->Connect(response);
}

void FriendsTab::OnCloned(const engine::CloneMap& map) {
    FriendsTabBase::OnCloned(map);
    RemapRef(_activeStateObj, map);
    RemapRef(_inactiveStateObj, map);
    RemapRef(_friendsGrid, map);
    RemapRef(_chatGrid, map);
    RemapRef(_writeBtn, map);
    RemapRef(_battleBtn, map);
}

// [SECTION] The requests tab

void RequestsTabItem::Fill(const SocialPlayerPtr& user, bool sent) {
    FriendData = user;
    IsLocalUserRequest = sent;
    if (_userNameLabel)
        _userNameLabel->SetText(PlayerText(user ? user->Name() : std::string()));
    if (engine::ui::UILocalize* desc = _descLabel.Get()) {
        SetTerm(desc, sent ? "Gui/txtYourRequest" : "Gui/txtSubmitedAnRequest");
        if (auto* label = desc->gameObject()->GetComponent<engine::ui::UILabel>())
            label->SetColor(sent ? glm::vec4(0.6f, 0.8f, 1.0f, 1.0f)
                                 : glm::vec4(1.0f, 0.8f, 0.3f, 1.0f));
    }
    // Only a received request can be accepted. The object is switched both ways because a reused
    // row may have shown the other kind before.
    if (_acceptBtnObj)
        _acceptBtnObj->SetActive(!sent);
    // This comes last because the age is worked out from FriendData and IsLocalUserRequest, both
    // set above.
    FillRequestTime();
}

// Despite its name this returns an age in seconds, not a point in time. A sent request is measured
// from the moment kept by the sent requests manager, in local ticks, and a received one from its
// record against server time. An unknown moment is stored as 0 and gives age 0, which shows as "0
// s" and sorts among the newest.
int64_t RequestsTabItem::GetAdditionTime() const {
    if (!FriendData)
        return 0;
    if (IsLocalUserRequest) {
        const int64_t sentAt = ComradesManager::Instance()->SentRequestsManager().GetAdditionTime(
            FriendData->UserID());
        return sentAt ? (engine::Time::localNowTicks() - sentAt) / engine::kTicksPerSecond : 0;
    }
    // Both sides of the subtraction in unix seconds: no time zone enters.
    const int64_t made = FriendData->TimeOfAdditionToFriends;
    return made ? static_cast<int64_t>(Auth::ServerTime()) - made : 0;
}

void RequestsTabItem::FillRequestTime() {
    if (_timeLabel)
        _timeLabel->SetText(Ago(GetAdditionTime()));
}

void RequestsTabItem::OnEnable() {
    FillRequestTime();
}

void RequestsTabItem::OnAcceptBtnClicked() {
    if (RequestsTab* tab = _tab.Get(); tab && !IsLocalUserRequest)
        tab->OnRequestConfirmed(this);
}

// One button serves both kinds of row: it withdraws a request the player sent and rejects one the
// player received.
void RequestsTabItem::OnCancelBtnClicked() {
    RequestsTab* tab = _tab.Get();
    if (!tab)
        return;
    if (IsLocalUserRequest)
        tab->OnLocalRequestCancel(this);
    else
        tab->OnRequestRejected(this);
}

void RequestsTabItem::OnCloned(const engine::CloneMap& map) {
    RemapRef(_userNameLabel, map);
    RemapRef(_descLabel, map);
    RemapRef(_timeLabel, map);
    RemapRef(_acceptBtnObj, map);
}

void RequestsTab::OnMasterServerConnected() {
    // The result is kept as the number of removals still to be confirmed.
    // OnLocalUserRemovedOtherPlayerFromFriends counts it down, so 2 goes to 1 and then to 0, where
    // the list is filled again. The second popup below stays up until then.
    _isFriendsRemoving = ComradesManager::Instance()->SentRequestsManager().RemoveExpired(
        [](int32_t id) { Master::FriendRemove(id); });
    if (_isFriendsRemoving > 0) {
        engine::Ref<RequestsTab> self(this);
        WaitingPopup::ShowPopupWhile([self] {
            const RequestsTab* tab = self.Get();
            return tab && tab->_isFriendsRemoving > 0 && tab->Content() &&
                   tab->Content()->activeInHierarchy();
        });
    }
    ShowWaitingPopup();
    Fill();
}

// Rebuilds both groups of rows from the friend list. The maps are cleared and the old rows hidden
// first, since AddSingleRequest only ever adds. Filling the tab also marks new requests as seen,
// which is why the badges are told at the end.
void RequestsTab::Fill() {
    _requests.clear();
    _localRequests.clear();
    if (_grid)
        GUIHelper::HideItems<RequestsTabItem>(_grid->transform());
    if (const FriendlyList* friends = Friends()) {
        for (const auto& [id, user] : friends->Requests())
            AddSingleRequest(user, false);
        for (const auto& [id, user] : friends->NotConfirmedRequests())
            AddSingleRequest(user, true);
    }
    Reposition();
    _isFilled = true;
    OnRequestCountChanged();
    if (FriendsNotificationsManager* badges = Badges())
        badges->OnFriendsRequestsHaveBeenSeen();
}

void RequestsTab::AddSingleRequest(const SocialPlayerPtr& user, bool sent) {
    if (!_grid || !user)
        return;
    GUIHelper::FillComplicatedGUIList<RequestsTabItem>(
        _grid->transform(), 1, false,
        [&](int32_t, RequestsTabItem* item) { FillNewRequest(item, user, sent); });
    Reposition();
}

void RequestsTab::FillNewRequest(RequestsTabItem* item, const SocialPlayerPtr& user, bool sent) {
    item->_tab = this;
    item->Fill(user, sent);
    (sent ? _localRequests : _requests).try_emplace(user->UserID(), item);
    // Puts the row last for now. The Reposition that follows in AddSingleRequest moves it to its
    // place by age.
    item->transform()->SetAsLastSibling();
    OnRequestCountChanged();
}

void RequestsTab::OnRequestCountChanged() {
    if (_totalRequestsCountLocParams)
        _totalRequestsCountLocParams->SetParameterValue(
            "value", std::to_string(_requests.size() + _localRequests.size()));
}

void RequestsTab::Reposition() {
    if (!_grid)
        return;
    // The most recent requests first, received and sent mixed.
    std::vector<RequestsTabItem*> rows;
    for (const Rows* table : {&_requests, &_localRequests})
        for (const auto& [id, row] : *table)
            if (RequestsTabItem* r = row.Get())
                rows.push_back(r);
    // A smaller age is more recent, so the order is ascending: a request made 30 seconds ago comes
    // before one made two hours ago, with 30 against 7200.
    std::stable_sort(rows.begin(), rows.end(), [](RequestsTabItem* x, RequestsTabItem* y) {
        return x->GetAdditionTime() < y->GetAdditionTime();
    });
    for (RequestsTabItem* r : rows)
        r->transform()->SetAsLastSibling();
    _grid->Reposition();
}

// An id without a row is ignored, which matters because one removal can arrive twice. Cancelling a
// sent request removes the row at once, and the server's remove event then asks for the same id
// again.
void RequestsTab::RemoveRequestIfItExists(Rows& rows, int32_t id) {
    auto it = rows.find(id);
    if (it == rows.end())
        return;
    if (RequestsTabItem* row = it->second.Get())
        row->gameObject()->SetActive(false);
    rows.erase(it);
    OnRequestCountChanged();
    Reposition();
}

void RequestsTab::OnFriendList() {
    const FriendlyList* friends = Friends();
    if (!friends)
        return;
    const auto received = friends->Requests();
    // std::exchange empties the queue while handing over its ids, so each id is tried once against
    // this list and dropped if it is not there. An id that already has a row is skipped to avoid
    // showing it twice.
    for (int32_t id : std::exchange(_requestsQueue, {}))
        if (auto it = received.find(id); it != received.end() && !_requests.count(id))
            AddSingleRequest(it->second, false);
    const auto sent = friends->NotConfirmedRequests();
    for (int32_t id : std::exchange(_localRequestsQueue, {}))
        if (auto it = sent.find(id); it != sent.end() && !_localRequests.count(id))
            AddSingleRequest(it->second, true);
}

// A confirmation or a refusal by the other player answers a request the local player sent, so it
// is the sent rows that lose an entry.
void RequestsTab::OnFriendRequestConfirmedByOtherUser(int32_t id) {
    RemoveRequestIfItExists(_localRequests, id);
}

void RequestsTab::OnFriendRequestDeclinedByOtherUser(int32_t id) {
    RemoveRequestIfItExists(_localRequests, id);
}

// A player who withdraws a request does it through a friend removal, as OnLocalRequestCancel does
// on this side. The row to drop is therefore among the received ones.
void RequestsTab::OnOtherPlayerRemovedLocalUserFromFriends(int32_t id) {
    RemoveRequestIfItExists(_requests, id);
}

void RequestsTab::OnLocalUserRemovedOtherPlayerFromFriends(int32_t id) {
    RemoveRequestIfItExists(_localRequests, id);
    if (_isFriendsRemoving <= 0)
        return;
    // The expired requests were removed one by one, and the list is rebuilt once, after the last
    // of them. With no such removals pending the method has already returned, and only the single
    // row is dropped.
    if (--_isFriendsRemoving <= 0)
        Fill();
}

void RequestsTab::OnRequestConfirmed(RequestsTabItem* item) {
    UISounds::PlaySoundByEvent(UIEventTypes::BtnSecondary);
    // The id is copied before anything is sent or removed, as both calls below need it. The row is
    // dropped without waiting for the server's event.
    const int32_t id = item->FriendData->UserID();
    Master::FriendConfirm(id);
    RemoveRequestIfItExists(_requests, id);
}

void RequestsTab::OnRequestRejected(RequestsTabItem* item) {
    UISounds::PlaySoundByEvent(UIEventTypes::BtnCancel);
    const int32_t id = item->FriendData->UserID();
    Master::FriendDecline(id);
    RemoveRequestIfItExists(_requests, id);
}

void RequestsTab::OnLocalRequestCancel(RequestsTabItem* item) {
    UISounds::PlaySoundByEvent(UIEventTypes::BtnCancel);
    const int32_t id = item->FriendData->UserID();
    Master::FriendRemove(id);
    RemoveRequestIfItExists(_localRequests, id);
}

void RequestsTab::OnRemoveAllRequestsBtnClicked() {
    UISounds::PlaySoundByEvent(UIEventTypes::BtnSecondary);
    auto* prompt = PopupManager::Instance()->ShowPopup<PromptPopup>(PopupType::PromptPopup);
    if (!prompt)
        return;
    prompt->FillWithLocalization("Popups/titleDeleteRequests",
                                 "Popups/txtDeleteRequestsNotification");
    prompt->SetMainBtn(false);
    engine::Ref<RequestsTab> self(this);
    // Nothing is removed unless the prompt closes with its yes result. The tab may be destroyed
    // while the prompt is open, hence the test of the Ref.
    prompt->AddDestroyEventListener([self](const std::string& result) {
        if (RequestsTab* tab = self.Get(); tab && result == PromptPopup::YES_BTN_CLICKED)
            tab->RemoveAllRequests();
    });
}

void RequestsTab::RemoveAllRequests() {
    // The loops run over copies of the maps because OnRequestRejected and OnLocalRequestCancel
    // erase from the originals, which would invalidate the iterator in use.
    for (const auto& [id, row] : Rows(_requests))
        if (RequestsTabItem* r = row.Get())
            OnRequestRejected(r);
    for (const auto& [id, row] : Rows(_localRequests))
        if (RequestsTabItem* r = row.Get())
            OnLocalRequestCancel(r);
}

void RequestsTab::OnCloned(const engine::CloneMap& map) {
    FriendsTabBase::OnCloned(map);
    RemapRef(_grid, map);
    RemapRef(_totalRequestsCountLocParams, map);
}

// [SECTION] The find tab

void FindFriendsTabUserItem::Fill(const SocialPlayerPtr& user, bool fromLastBattle) {
    UserData = user;
    IsLastBattlePlayers = fromLastBattle;
    if (_nameLabel)
        _nameLabel->SetText(PlayerText(user ? user->Name() : std::string()));
}

void FindFriendsTabUserItem::OnSentRequestBtnClicked() {
    if (FindFriendsTab* tab = _tab.Get())
        tab->OnSentRequestToUserBtnClicked(this);
}

void FindFriendsTabUserItem::OnCloned(const engine::CloneMap& map) {
    RemapRef(_nameLabel, map);
}

void FindFriendsTab::OnMasterServerConnected() {
    ::LastBattleFriendsManager& last = ComradesManager::Instance()->LastBattleFriendsManager();
    // This must come before the list is read on the next line, so that players who have become
    // friends since the battle are not offered.
    last.RemoveAlreadyAddedFriends();
    Fill(last.LastBattlePlayers, true);
    _isFilled = true;
}

// Used for both the players of the last battle and search results. The flag goes into each row,
// where it later decides whether sending a request also removes the player from the stored last
// battle list.
void FindFriendsTab::Fill(const std::vector<ComradesManager::Player>& players,
                          bool fromLastBattle) {
    const FriendlyList* friends = Friends();
    const auto sent = friends ? friends->NotConfirmedRequests()
                              : std::map<int32_t, ZarvoCommon::Social::FriendPtr>{};
    const int32_t self = static_cast<int32_t>(LocalUser::UserID());
    std::vector<SocialPlayerPtr> kept;
    for (const ComradesManager::Player& p : players) {
        // Leaves out people to whom a request makes no sense: the player, existing friends and
        // those already asked. Without a friend list only the player's own id is filtered.
        if (p.ID == self || (friends && friends->IsFriend(p.ID)) || sent.count(p.ID))
            continue;
        kept.push_back(std::make_shared<SocialPlayer>(p.ID, p.Name.value_or(std::string()), p.Level,
                                                      UserStatus::Offline,
                                                      ZarvoCommon::Social::UserState::NotFriend));
        // The limit counts the players kept, not those looked at, so entries that were filtered
        // out do not use up places.
        if (kept.size() >= ComradesManager::kMaxFoundUsers)
            break;
    }
    if (kept.empty() || !_grid)
        return;
    _friendsItems.clear();
    GUIHelper::FillComplicatedGUIList<FindFriendsTabUserItem>(
        _grid->transform(), static_cast<int32_t>(kept.size()), true,
        [&](int32_t index, FindFriendsTabUserItem* item) {
            item->_tab = this;
            item->Fill(kept[static_cast<size_t>(index)], fromLastBattle);
            item->transform()->SetAsLastSibling();
            _friendsItems.emplace_back(item);
        });
    _grid->Reposition();
}

void FindFriendsTab::OnSentRequestToUserBtnClicked(FindFriendsTabUserItem* item) {
    UISounds::PlaySoundByEvent(UIEventTypes::BtnSecondary);
    if (!item->UserData)
        return;
    const int32_t id = item->UserData->UserID();
    Master::SendFriendRequest(id);
    // The row leaves the list and is hidden at once, so the same player cannot be asked twice from
    // it.
    std::erase_if(_friendsItems, [item](const auto& r) { return r.Get() == item; });
    item->gameObject()->SetActive(false);
    if (_grid)
        _grid->Reposition();
    if (item->IsLastBattlePlayers) {
        ::LastBattleFriendsManager& last = ComradesManager::Instance()->LastBattleFriendsManager();
        // The list is saved only if the player was really in it, which avoids a needless write.
        if (last.Remove(id))
            last.Store();
    }
}

void FindFriendsTab::SetSearchState(bool canFind) {
    if (_errorPanelObj)
        _errorPanelObj->SetActive(!canFind);
}

void FindFriendsTab::OnFindByIDBtnClicked() {
    UISounds::PlaySoundByEvent(UIEventTypes::BtnSecondary);
    // Hides the error panel of an earlier search before a new one begins.
    SetSearchState(true);
    engine::Ref<FindFriendsTab> self(this);
    NativeKeyboard::Instance()->Open(
        "", "", NativeKeyboard::KeyboardType::Default, false,
        [self](const std::string& text, bool canceled) {
            if (FindFriendsTab* tab = self.Get(); tab && !canceled)
                tab->SearchName(text);
        },
        static_cast<int32_t>(32));
}

// Starts a search and returns whether a request was sent. A name of nothing but white space
// returns false before the button is touched, so the button stays usable.
bool FindFriendsTab::SearchName(const std::string& name) {
    const std::string trimmed = FriendsTab::NormalizeText(name);
    if (trimmed.empty())
        return false;
    // The button is disabled until the answer comes, so that searches do not overlap. Success and
    // failure both lead to OnSearchName, which enables it again; a new way of ending the request
    // must do so too.
    if (_findBtn)
        _findBtn->SetIsEnabled(false);
    engine::http::Form form;
    form.AddField("v", trimmed);  // form-encoded by the request, never pasted into the URL
    auto request = std::make_shared<AjaxRequest>(WebUrls::SEARCH_PLAYER_URL(), std::any(trimmed),
                                                 std::move(form));
    engine::Ref<FindFriendsTab> self(this);
    request->OnComplete += [self](const AjaxResult& answer, AjaxRequest&) {
        if (FindFriendsTab* tab = self.Get())
            tab->OnSearchName(answer.ToString(), true);
    };
    request->OnFail += [self](const AjaxResult&, AjaxRequest&) {
        if (FindFriendsTab* tab = self.Get())
            tab->OnSearchName({}, false);
    };
    Ajax::Request(request);
    return true;
}

void FindFriendsTab::OnSearchName(const std::string& answer, bool ok) {
    if (_findBtn)
        _findBtn->SetIsEnabled(true);
    // Stays empty if the request failed or the answer could not be read, and that alone brings up
    // the error panel. An answer that was read but holds no players is not an error.
    std::optional<std::vector<ComradesManager::Player>> found;
    try {
        if (ok)
            found = ComradesManager::ReadFoundUsers(answer);
    } catch (const std::invalid_argument& e) {
        ExceptionAnalytic::Instance()->AddException(
            "[FindUserPopup.OnSearchName(...)] Json = {0}, Exception Msg = {1}, Exception "
            "stacktrace = {2}",
            answer, e.what(), "");
    }
    SetSearchState(found.has_value());
    if (found)
        Fill(*found, false);
}

void FindFriendsTab::OnCloned(const engine::CloneMap& map) {
    FriendsTabBase::OnCloned(map);
    RemapRef(_grid, map);
    RemapRef(_errorPanelObj, map);
    RemapRef(_findBtn, map);
}

// [SECTION] The window and the home button

void FriendsWindow::OnEnable() {
    TabsWindowBase::OnEnable();
    FriendsNotificationsManager* badges = Badges();
    if (!badges)
        return;
    // The present count is set by hand because the subscription below reports only changes made
    // after it.
    if (RequestsTab* requests = _requestsTab.Get())
        requests->SetNotificationsCount(badges->NewFriendsRequestsCount());
    _badges =
        badges->OnSomeChangesOccurred.Subscribe(engine::Bind(this, &FriendsWindow::OnBadgeChanged));
}

void FriendsWindow::OnDisable() {
    _badges = {};
}

void FriendsWindow::OnBadgeChanged(EventType type, int32_t id) {
    FriendsNotificationsManager* badges = Badges();
    if (!badges)
        return;
    FriendsTab* friends = _friendsTab.Get();
    RequestsTab* requests = _requestsTab.Get();
    switch (type) {
        case EventType::NewMessages:
            // A message for the chat the player has open on screen does not raise the counter. All
            // three conditions are needed: the tab is visible, a friend is selected, and the
            // message is from that friend. Otherwise the case falls through to the same refresh as
            // for seen messages.
            if (friends && friends->Content() && friends->Content()->activeInHierarchy() &&
                friends->SelectedFriendItem() && friends->SelectedFriendItem()->FriendData &&
                friends->SelectedFriendItem()->FriendData->UserID() == id)
                return;
            [[fallthrough]];
        case EventType::MessagesHaveBeenSeen:
            if (_chatNotifications)
                _chatNotifications->SetCount(badges->GetNewMessagesCount());
            return;
        case EventType::NewRequests:
            // While the requests tab is on screen a new request does not raise its counter.
            if (requests && requests->Content() && requests->Content()->activeInHierarchy())
                return;
            [[fallthrough]];
        case EventType::RequestsHaveBeenSeen:
            if (requests)
                requests->SetNotificationsCount(badges->NewFriendsRequestsCount());
            return;
        default:
            return;
    }
}

void FriendsWindow::OnCloned(const engine::CloneMap& map) {
    TabsWindowBase::OnCloned(map);
    RemapRef(_friendsTab, map);
    RemapRef(_requestsTab, map);
    RemapRef(_findTab, map);
    RemapRef(_chatNotifications, map);
}

void FriendsButton::OnEnable() {
    if (FriendsNotificationsManager* badges = Badges())
        _badges =
            badges->OnSomeChangesOccurred.Subscribe([this](EventType, int32_t) { Refresh(); });
    // Runs even if there is no badge manager yet. The task it starts waits for the session and
    // then makes the subscription that was skipped above.
    Refresh();
}

void FriendsButton::OnDisable() {
    // The callback captures this directly, so the subscription must not outlast the button's
    // active time. The task is stopped for the same reason.
    _badges = {};
    StopTask(_task);
    _task = {};
}

// Shows 0 at first, then restarts the task that reads the real count. Stopping the old task keeps
// a quick series of badge changes from leaving several waits running.
void FriendsButton::Refresh() {
    SetCount(0);
    StopTask(_task);
    _task = StartTask(ShowWhenConnected());
}

engine::Task FriendsButton::ShowWhenConnected() {
    while (!Master::IsSessionConnected())
        co_await engine::NextFrame();
    // The session may have come after this button was enabled.
    if (!_badges)
        if (FriendsNotificationsManager* badges = Badges())
            _badges =
                badges->OnSomeChangesOccurred.Subscribe([this](EventType, int32_t) { Refresh(); });
    // The button shows one sum for both kinds of news: 2 new requests and 3 unread messages give
    // 5.
    if (const FriendsNotificationsManager* badges = Badges())
        SetCount(badges->NewFriendsRequestsCount() + badges->GetNewMessagesCount());
}

void FriendsButton::SetCount(int32_t count) {
    _count = count;
    if (_notificationView)
        _notificationView->SetCount(count);
}

void FriendsButton::OnChatBtnClicked() {
    // Clears only the number shown, not the badge manager's counts. What is still unread comes
    // back at the next Refresh, on a badge change or when the button is enabled again.
    SetCount(0);
    if (WindowsManager* wm = WindowsManager::Instance();
        wm && wm->FindWindowBase(WindowType::FriendsWindow))
        wm->FadeOutShow(WindowType::FriendsWindow);
}

void FriendsButton::OnCloned(const engine::CloneMap& map) {
    RemapRef(_notificationView, map);
}

}  // namespace GameUI::FriendsUI
