// Sections: map items, mode items, create-room and quick-battle tabs, rooms
// tab, window.

#include "game/matchmaking/modes_window.h"

#include <algorithm>
#include <cctype>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_grid.h"
#include "engine/ui/ui_input.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_layout.h"
#include "engine/ui/ui_localize.h"
#include "engine/ui/ui_sprite.h"
#include "engine/ui/ui_tools.h"
#include "engine/ui/ui_widget.h"
#include "game/foundation/composite_format.h"
#include "game/foundation/exception_analytic.h"
#include "game/matchmaking/access_limiter.h"
#include "game/matchmaking/battle_connection.h"
#include "game/matchmaking/battle_servers_manager.h"
#include "game/matchmaking/battle_settings_window.h"
#include "game/matchmaking/local_user_access.h"
#include "game/matchmaking/map_list.h"
#include "game/matchmaking/map_mode_helper.h"
#include "game/matchmaking/master_server_network_controller.h"
#include "game/matchmaking/room_list_manager.h"
#include "game/net/realtime/connection_manager.h"
#include "game/net/realtime/gm_network_manager.h"
#include "game/ui/popup_manager.h"
#include "game/ui/ui_sounds.h"
#include "game/ui/waiting_popup.h"
#include "game/ui/windows_manager.h"

namespace GameUI::ModesTabs {
namespace {

// A missing network manager counts as not connected, so callers need only this one test.
bool GameLogicUp() {
    GMNetworkManager* gm = ConnectionManager::GMNetworkManager();
    return gm && gm->Connected();
}

// The access checks below take this world position along with the refused item.
glm::vec3 PositionOf(const engine::Component* c) {
    return c->transform()->position();
}

// A tappable item made at run time, its click bound to the item.
template <class T>
T* MakeItem(engine::GameObject* parent, const char* name, void (T::*onClick)()) {
    engine::GameObject* go = engine::ui::UITools::AddChild(parent, name);
    // Its tap area is its list's cell.
    auto* widget = go->AddComponent<engine::ui::UIWidget>();
    // The size is the cell less 10 units each way: a 200 by 80 cell gives a 190 by 70 widget. A
    // parent without a UIGrid leaves the widget at its own default size.
    if (const auto* grid = parent->GetComponent<engine::ui::UIGrid>())
        widget->SetDimensions(static_cast<int32_t>(grid->cellWidth) - 10,
                              static_cast<int32_t>(grid->cellHeight) - 10);
    engine::ui::UITools::AddWidgetCollider(go, true);
    auto* item = go->AddComponent<T>();
    // The button holds a raw pointer to the item. Both sit on the same game object, so they go
    // away together.
    go->AddComponent<engine::ui::UIButton>()->onClick.emplace_back(item, onClick);
    return item;
}

std::string Lower(std::string text) {
    // Works byte by byte. The cast to unsigned char is needed because std::tolower is undefined
    // for negative values, which bytes above 127 can be where char is signed.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

void ShowWaiting() {
    if (PopupManager* popups = PopupManager::Instance())
        popups->ShowPopup(PopupType::WaitingPopup, PopupPriority::Normal, true, false);
}

}  // namespace

// [SECTION] Map items

void CreateRoomTabItemBase::Fill(std::shared_ptr<::Map> map, bool isSelected) {
    // The map may be null; the item then still shows its selection state.
    Map = std::move(map);
    SetSelection(isSelected);
}

void CreateRoomTabItemBase::SetSelection(bool selected) {
    _selected = selected;
    if (_selectedStateObj)
        _selectedStateObj->SetActive(selected);
    if (_unselectedStateObj)
        _unselectedStateObj->SetActive(!selected);
}

void CreateRoomTabItemBase::OnItemClicked() {
    UISounds::PlaySoundByEvent(UIEventTypes::BtnSecondary);
    // The callback's answer becomes the new selection state: true selects the item, false
    // deselects it. Without a callback the state stays as it was.
    if (_onItemClicked)
        SetSelection(_onItemClicked(this));
}

void CreateRoomTabItem::Fill(std::shared_ptr<::Map> map, bool isSelected) {
    // The base call comes first because it moves the map into the member Map, which the lock test
    // reads; the parameter is empty afterwards. A null map counts as locked.
    CreateRoomTabItemBase::Fill(std::move(map), isSelected);
    _locked = !Map || !AccessLimiter::IsMapAccessible(*Map, LocalUserAccess::Level(),
                                                      LocalUserAccess::IsAdmin());
    if (_lockStateGO)
        _lockStateGO->SetActive(_locked);
}

void CreateRoomTabItem::OnItemClicked() {
    // Access is tested again at the tap instead of reading _locked, since the player's level may
    // have changed after Fill. A refused tap ends here, before the sound and the callback.
    if (!Map || !AccessLimiter::IsMapAccessible(*Map, LocalUserAccess::Level(),
                                                LocalUserAccess::IsAdmin(), true, PositionOf(this)))
        return;
    CreateRoomTabItemBase::OnItemClicked();
}

// [SECTION] Mode items

void CreateRoomTabModeItem::Fill(bool isSelected, bool isLocked) {
    // The lock wins over the selection: Fill(true, true) leaves the item unselected with the
    // locked sprite.
    IsLocked = isLocked;
    if (_lockSprite)
        _lockSprite->gameObject()->SetActive(isLocked);
    if (isLocked) {
        _selected = false;
        if (_backgroundSprite)
            _backgroundSprite->SetSpriteName(_lockedSpriteName);
        // Going on to SetSelection would replace the locked sprite with the inactive or active
        // one.
        return;
    }
    SetSelection(isSelected);
}

void CreateRoomTabModeItem::SetSelection(bool selected) {
    _selected = selected;
    if (_backgroundSprite)
        _backgroundSprite->SetSpriteName(selected ? _activeSpriteName : _inactiveSpriteName);
}

void CreateRoomTabModeItem::OnItemClicked() {
    UISounds::PlaySoundByEvent(UIEventTypes::BtnSecondary);
    const bool selected = _onItemClicked && _onItemClicked(this);
    // Refilling with the stored lock paints the locked sprite again on a locked item, whatever the
    // callback answered.
    Fill(selected, IsLocked);
}

// [SECTION] Create-room and quick-battle tabs

void CreateRoomTab::Awake() {
    // This order decides which open mode FillModes falls back to. Items with equal positions keep
    // the order they already had.
    std::stable_sort(_modesItems.begin(), _modesItems.end(), [](const auto& a, const auto& b) {
        return a->_positionInViewList < b->_positionInViewList;
    });
    // Made here, ahead of Start, because SelectMode and SelectMap write into it without a null
    // test. The same object later goes to the settings window and the room creator.
    _roomSettings = std::make_shared<MyRoomSetting>(0, "");
}

void CreateRoomTab::Start() {
    // FillModes must run first, as the map list depends on the selected mode. With no open mode,
    // FindAllowedMaps returns early and FillMaps still puts up the any-map item.
    FillModes();
    FindAllowedMaps();
    FillMaps();
}

void CreateRoomTab::FillModes() {
    // Selects the default mode if it is open, otherwise the first open one in view order. With A
    // locked and B and C open, a default of C selects C, while a default of A selects B. If no
    // mode is open, nothing is selected.
    const auto& allowed = MapList::Instance()->GetAllowedMap();
    CreateRoomTabModeItem* chosen = nullptr;
    CreateRoomTabModeItem* firstOpen = nullptr;
    for (auto& ref : _modesItems) {
        CreateRoomTabModeItem* item = ref.Get();
        if (!item)
            continue;
        item->_onItemClicked = [this](CreateRoomTabModeItem* i) { return OnModeItemClicked(i); };
        // A mode that no allowed map supports is locked even when the player's level is high
        // enough for it.
        const bool hasMap = std::any_of(allowed.begin(), allowed.end(), [&](const auto& m) {
            return m && m->HaveMode(item->_mapMode);
        });
        const bool open =
            AccessLimiter::IsGameModeAccessible(item->_mapMode, LocalUserAccess::Level()) && hasMap;
        // Every item starts unselected; SelectMode marks the chosen one after the loop.
        item->Fill(false, !open);
        if (!open)
            continue;
        if (!firstOpen)
            firstOpen = item;
        if (!chosen && item->_mapMode == _defaultMode)
            chosen = item;
    }
    if (!chosen)
        chosen = firstOpen;
    if (chosen)
        SelectMode(chosen, true);
}

bool CreateRoomTab::SelectMode(CreateRoomTabModeItem* item, bool setSelection) {
    // A refusal returns before anything is changed, so the former mode, its maps and the room
    // settings stay in force.
    if (!item || !AccessLimiter::IsGameModeAccessible(item->_mapMode, LocalUserAccess::Level(),
                                                      true, PositionOf(item)))
        return false;
    if (_selectedModeItem && _selectedModeItem.Get() != item)
        _selectedModeItem->SetSelection(false);
    _selectedModeItem = item;
    _roomSettings->SetGameMode(item->_mapMode);
    // With setSelection false the item's look is left to the caller. That suits a tap, where the
    // item repaints itself from the callback's answer.
    if (setSelection)
        item->SetSelection(true);
    // The maps must be found before the grid is filled, because FillMaps reads only _allowedMaps.
    FindAllowedMaps();
    FillMaps();
    return true;
}

void CreateRoomTab::FindAllowedMaps() {
    if (!_selectedModeItem)
        return;
    const auto& allowed = MapList::Instance()->GetAllowedMap();
    // The matching maps go into a separate vector, so sorting them doesn't disturb the order
    // inside MapList.
    std::vector<std::shared_ptr<::Map>> maps;
    for (const auto& m : allowed)
        if (m && m->HaveMode(_selectedModeItem->_mapMode))
            maps.push_back(m);
    // Null entries were dropped above, so the comparison can dereference both sides. Maps that
    // compare equal keep their order from MapList.
    std::stable_sort(maps.begin(), maps.end(),
                     [](const auto& a, const auto& b) { return a->CompareTo(*b) < 0; });
    _allowedMaps = std::move(maps);
}

std::vector<CreateRoomTabItemBase*> CreateRoomTab::MapItems() const {
    // The returned pointers last only until the next FillMaps, which destroys the items and makes
    // new ones.
    std::vector<CreateRoomTabItemBase*> items;
    if (!_mapsGrid)
        return items;
    for (engine::Transform* child : _mapsGrid->transform()->children())
        if (child->gameObject()->activeSelf())
            if (auto* item = child->gameObject()->GetComponent<CreateRoomTabItemBase>())
                items.push_back(item);
    return items;
}

void CreateRoomTab::FillMaps() {
    if (!_mapsGrid)
        return;
    for (engine::Transform* child : _mapsGrid->transform()->children())
        engine::Destroy(child->gameObject());
    // Detaching empties the grid at once, whenever the engine carries out the Destroy calls, so
    // MapItems and the layout don't count old items along with the new.
    _mapsGrid->transform()->DetachChildren();
    // The any-map item first, then the maps in their order.
    auto* empty = MakeItem<CreateRoomTabEmptyItem>(_mapsGrid.Get(), "AnyMap",
                                                   &CreateRoomTabItemBase::OnItemClicked);
    empty->_onItemClicked = [this](CreateRoomTabItemBase* i) { return OnMapItemClicked(i); };
    // This item carries a Map of its own instead of null, so selecting it passes the test in
    // SelectMap and replaces the former map in the room settings.
    empty->Fill(std::make_shared<::Map>("Default", "map_Default_name", "", 0, 4), false);
    for (const auto& map : _allowedMaps) {
        auto* item = MakeItem<CreateRoomTabItem>(_mapsGrid.Get(), map->SystemName.c_str(),
                                                 &CreateRoomTabItem::OnItemClicked);
        item->_onItemClicked = [this](CreateRoomTabItemBase* i) { return OnMapItemClicked(i); };
        item->Fill(map, false);
    }
    // Cleared before the new selection, since it still refers to an item of the old grid and
    // SelectMap would otherwise try to deselect that one.
    _selectedMapItem = nullptr;
    // Each refill goes back to any map, so a map chosen under one mode is not carried into another
    // that may not support it.
    SelectMap(empty, true);
    if (auto* layout = _mapsGrid->GetComponent<engine::ui::UILayout>())
        layout->Reposition();
}

bool CreateRoomTab::SelectMap(CreateRoomTabItemBase* item, bool setSelection) {
    // Tapping the selected item again doesn't deselect it first. A null item clears the selection
    // but leaves the last map in the room settings.
    if (_selectedMapItem && _selectedMapItem.Get() != item)
        _selectedMapItem->SetSelection(false);
    _selectedMapItem = item;
    if (item && item->Map)
        _roomSettings->SetMap(item->Map);
    if (item && setSelection)
        item->SetSelection(true);
    return true;
}

void CreateRoomTab::OnCreateRoomBtnClicked() {
    // Disabled before the request goes out, so a second tap on the button doesn't start another
    // room.
    if (_createBattleBtn)
        _createBattleBtn->SetEnabled(false);
    ShowWaiting();
    _roomSettings->RoomMode = RoomMode::Create;
    // The member keeps the creator alive after this method returns, until the next request
    // replaces it.
    _roomCreator = std::make_shared<RoomConnectionTactics::RoomCreator>();
    _roomCreator->Create(_roomSettings);
}

void CreateRoomTab::OnOpenRoomSettingsBtnClicked() {
    UISounds::PlaySoundByEvent(UIEventTypes::BtnSecondary);
    WindowsManager* windows = WindowsManager::Instance();
    if (!windows)
        return;
    // The lambda holds its own share of the settings, so it doesn't depend on this tab still
    // existing when the window opens. The window gets the same object, so changes made to it there
    // apply to the room created later.
    auto settings = _roomSettings;
    windows->FadeOutShow(WindowType::BattleSettingsWindow, [settings](WindowBase* window) {
        if (auto* battleSettings = dynamic_cast<BattleSettingsWindow*>(window))
            battleSettings->Init(settings);
    });
}

void FastConnectTab::OnCreateRoomBtnClicked() {
    ShowWaiting();
    if (_createBattleBtn)
        _createBattleBtn->SetIsEnabled(false);
    // The mode is written just before connecting, because the settings object outlives a single
    // request and may still hold an earlier mode.
    _roomSettings->RoomMode = RoomMode::Fast;
    _roomFastConnector = std::make_shared<RoomConnectionTactics::RoomFastConnector>();
    _roomFastConnector->Connect(*_roomSettings);
}

// [SECTION] Rooms tab

void RoomsTabItem::Fill(int32_t, std::shared_ptr<ResponseRoom> room, bool isSelected) {
    // With a null room the labels keep their former text; only the background follows the
    // selection.
    Room = std::move(room);
    _selected = isSelected;
    if (_nameLocLabel && Room)
        _nameLocLabel->SetTerm(Room->MapName);
    if (_roomIDLabel && Room)
        _roomIDLabel->SetText(Room->Name());
    if (_gameModeLocLabel && Room)
        _gameModeLocLabel->SetTerm(std::string(MapModeHelper::ToString(Room->GameMode())));
    if (_backgroundSprite)
        _backgroundSprite->SetSpriteName(isSelected ? _selectedSpriteName : _notSelectedSpriteName);
    // The colour tag covers only the online count. With 3 of 8 players and levels 1 to 10 the text
    // is "3/8", then "lvl 1 - 10" on a second line.
    if (_playersCountLabel && Room)
        _playersCountLabel->SetText(
            game::FormatComposite("[F9BE33BF]{0}[-]/{1}", Room->UserOnline, Room->UserMax) +
            game::FormatComposite("\nlvl {0} - {1}", Room->UserLvlMin, Room->UserLvlMax));
}

void RoomsTabItem::OnItemClicked() {
    UISounds::PlaySoundByEvent(UIEventTypes::BtnSecondary);
    _selected = _onItemClicked && _onItemClicked(this);
}

void RoomsTab::OnContentEnabled() {
    // A failure left from an earlier opening would end the waiting popup's condition at once.
    _isFailed = false;
    if (GMNetworkManager* gm = ConnectionManager::GMNetworkManager()) {
        _subscriptions +=
            gm->OnChangeConnectionState.Subscribe([this] { UpdateInBattleBtnState(); });
        _subscriptions += gm->OnConnectionFailed.Subscribe([this] {
            UpdateInBattleBtnState();
            _isFailed = true;
        });
    }
    _subscriptions += RoomListManager::Instance()->OnRoomsListChanged.Subscribe([this] { Fill(); });
    // The popup stays until the first successful Fill or a failed connection. Fill doesn't set
    // _isFilled while the game connection is down, so the wait covers connecting as well.
    if (!_isFilled)
        WaitingPopup::ShowPopupWhile([this] { return !_isFilled && !_isFailed; });
    UpdateInBattleBtnState();
    Fill();
    if (BattleServersManager* discovery = BattleServersManager::Instance()) {
        // Subscribed before the query, so a refresh raised while the query runs is not missed.
        // OnContentDisabled ends the updating with FinishInfiniteUpdate.
        _subscriptions += discovery->OnRefreshServers.Subscribe([this](bool) { Fill(); });
        discovery->QueryBattleServers(true);
    }
}

void RoomsTab::OnContentDisabled() {
    // Cleared first, so later events don't refill a closed tab and the next opening doesn't
    // subscribe twice.
    _subscriptions.Clear();
    if (BattleServersManager* discovery = BattleServersManager::Instance())
        discovery->FinishInfiniteUpdate();
    // Rows are hidden, not destroyed, because Fill reuses them by index.
    if (_grid)
        for (engine::Transform* child : _grid->transform()->children())
            child->gameObject()->SetActive(false);
    _selectedRoomModel.reset();
    _selectedRoomView = nullptr;
}

std::vector<RoomsTabItem*> RoomsTab::ShownItems() const {
    // Hidden rows are spare ones kept for reuse and may still hold an old room, so they are left
    // out.
    std::vector<RoomsTabItem*> items;
    if (!_grid)
        return items;
    for (engine::Transform* child : _grid->transform()->children())
        if (child->gameObject()->activeSelf())
            if (auto* item = child->gameObject()->GetComponent<RoomsTabItem>())
                items.push_back(item);
    return items;
}

void RoomsTab::Fill() {
    // Zeroed before the early return, so without a game connection the counter reads 0 instead of
    // the last total.
    _roomsCount = 0;
    if (_roomsCountLocParams)
        _roomsCountLocParams->SetParameterValue("COUNT", "0");
    // Rows are reused by index, so the selected room may land in a different one. The selection is
    // carried by _selectedRoomModel, and the loop finds its row again.
    _selectedRoomView = nullptr;
    if (!GameLogicUp() || !_grid)
        return;
    std::vector<std::shared_ptr<ResponseRoom>> rooms;
    // An empty filter lets every room through. Otherwise both sides are in lower case: typing "Ab"
    // is stored as "ab" and finds a room named "xAB1".
    for (const auto& [server, list] : RoomListManager::Instance()->Rooms())
        for (const auto& room : list)
            if (_currentFilter.empty() ||
                Lower(room->Name()).find(_currentFilter) != std::string::npos)
                rooms.push_back(room);
    auto children = _grid->transform()->children();
    // Runs over the longer of the two lists. With 3 rooms and 5 rows, rows 0 to 2 are filled and 3
    // and 4 hidden; with 5 rooms and 3 rows, two rows are made.
    for (size_t i = 0; i < std::max(rooms.size(), children.size()); ++i) {
        RoomsTabItem* item = nullptr;
        if (i < children.size()) {
            item = children[i]->gameObject()->GetComponent<RoomsTabItem>();
        } else {
            item = MakeItem<RoomsTabItem>(_grid.Get(), "Room", &RoomsTabItem::OnItemClicked);
        }
        if (!item)
            continue;
        if (i >= rooms.size()) {
            item->gameObject()->SetActive(false);
            continue;
        }
        item->gameObject()->SetActive(true);
        item->_onItemClicked = [this](RoomsTabItem* it) { return OnRoomItemClicked(it); };
        // Compares the objects, not the names, so a room that comes back as a new object is no
        // longer selected. A room hidden by the filter stays in _selectedRoomModel and is selected
        // again once the filter lets it through.
        const bool selected = _selectedRoomModel && rooms[i] == _selectedRoomModel;
        item->Fill(static_cast<int32_t>(i), rooms[i], selected);
        if (selected)
            _selectedRoomView = item;
    }
    _roomsCount = static_cast<int32_t>(rooms.size());
    if (_roomsCountLocParams)
        _roomsCountLocParams->SetParameterValue("COUNT", std::to_string(_roomsCount));
    if (auto* layout = _grid->GetComponent<engine::ui::UILayout>())
        layout->Reposition();
    // Set even when no room was found, so an empty list also ends the waiting popup.
    _isFilled = true;
    // Comes last because the button depends on _selectedRoomView, which the loop has just set.
    UpdateInBattleBtnState();
}

bool RoomsTab::BattleButtonEnabled() const {
    // A row that is hidden, by itself or through a parent, doesn't count as a selection.
    if (!GameLogicUp() || !_selectedRoomView ||
        !_selectedRoomView->gameObject()->activeInHierarchy())
        return false;
    const ResponseRoom* room = _selectedRoomView->Room.get();
    return room && !room->IsRoomFull() &&
           AccessLimiter::IsGameModeAccessible(room->GameMode(), LocalUserAccess::Level()) &&
           room->IsRoomMapAvailByLevel();
}

void RoomsTab::UpdateInBattleBtnState() {
    if (_inBattleBtn)
        _inBattleBtn->SetIsEnabled(BattleButtonEnabled());
}

bool RoomsTab::OnRoomItemClicked(RoomsTabItem* item) {
    // Keeps a single row selected. Tapping the selected row again leaves it selected, since true
    // is returned in either case.
    if (_selectedRoomView && _selectedRoomView.Get() != item)
        _selectedRoomView->SetSelected(false);
    _selectedRoomView = item;
    // View and model are set together: the button reads the room through the view, while Fill
    // restores the selection from the model.
    _selectedRoomModel = item ? item->Room : nullptr;
    UpdateInBattleBtnState();
    return true;
}

void RoomsTab::OnFilterChanged() {
    // Stored in lower case because Fill lowers only the room's name. A missing input field means
    // no filter.
    _currentFilter = _filterInput ? Lower(_filterInput->value()) : std::string();
    Fill();
}

void RoomsTab::TryEnterRoom() {
    if (!_selectedRoomView)
        return;
    // The room may have filled up or the connection dropped since the last update, so the state is
    // worked out again at the tap and the button shows the result.
    UpdateInBattleBtnState();
    if (!BattleButtonEnabled())
        return;
    if (_inBattleBtn)
        _inBattleBtn->SetIsEnabled(false);
    // Holding the room itself keeps it valid even if a refill gives the row another one.
    auto room = _selectedRoomView->Room;
    room->RoomMode = RoomMode::Join;
    _roomConnector = std::make_shared<RoomConnectionTactics::RoomConnector>();
    // A false result means no attempt is under way, so no waiting popup is shown and the button
    // gets its computed state back. After true it stays disabled until the next update.
    if (_roomConnector->Connect(room))
        ShowWaiting();
    else
        UpdateInBattleBtnState();
}

// [SECTION] Friends' rooms tab

void ConnectToFriendTabItem::Fill(std::shared_ptr<ZarvoCommon::Social::Friend> friendData) {
    FriendData = std::move(friendData);
    if (_nameLabel && FriendData)
        _nameLabel->SetText(FriendData->Name());
    // A null friend is shown as offline, though the name label keeps its former text.
    SetStatus(FriendData ? FriendData->Status : UserStatus::Offline);
}

void ConnectToFriendTabItem::SetStatus(UserStatus status) {
    // Exactly one of the three labels is shown: any status other than Online or Fighting counts as
    // offline.
    const bool online = status == UserStatus::Online;
    const bool fighting = status == UserStatus::Fighting;
    if (_statusSprite) {
        _statusSprite->gameObject()->SetActive(online || fighting);
        _statusSprite->SetSpriteName(fighting ? "BgGreenMark" : "BgOnlineMark");
    }
    if (_onlineLabelGO)
        _onlineLabelGO->SetActive(online);
    if (_inBattleLabelGO)
        _inBattleLabelGO->SetActive(fighting);
    if (_offlineLabelGO)
        _offlineLabelGO->SetActive(!online && !fighting);
    _battleActive = fighting;
    if (_battleBtn) {
        _battleBtn->SetIsEnabled(fighting);
        _battleBtn->SetDefaultColor(fighting ? glm::vec4(1.0f) : glm::vec4(0.5f, 0.5f, 0.5f, 1.0f));
    }
}

void ConnectToFriendTabItem::OnBattleBtnClicked() {
    // Rows made at run time bind their own tap to this method, so disabling _battleBtn alone would
    // not stop it. _battleActive lets only a fighting friend through.
    if (_battleActive && _onBattleBtnClicked)
        _onBattleBtnClicked(this);
}

void ConnectToFriendTab::OnContentEnabled() {
    // Any master event refills the whole list; its code and data are not looked at. Without a
    // master session the tab is filled once and shows no friends.
    if (MasterServerNetworkController* master = MasterServerNetworkController::Instance())
        _subscriptions += master->OnNewNetlinkEventProcessed.Subscribe(
            [this](uint8_t, const MasterServerNetworkController::EventData&) { Fill(); });
    Fill();
}

void ConnectToFriendTab::OnContentDisabled() {
    _subscriptions.Clear();
}

std::vector<ConnectToFriendTabItem*> ConnectToFriendTab::ShownItems() const {
    std::vector<ConnectToFriendTabItem*> items;
    if (!_grid)
        return items;
    for (engine::Transform* child : _grid->transform()->children())
        if (child->gameObject()->activeSelf())
            if (auto* item = child->gameObject()->GetComponent<ConnectToFriendTabItem>())
                items.push_back(item);
    return items;
}

void ConnectToFriendTab::Fill() {
    if (!_grid)
        return;
    std::vector<std::shared_ptr<ZarvoCommon::Social::Friend>> shown;
    MasterServerNetworkController* master = MasterServerNetworkController::Instance();
    // The friend list can still be null while the session exists; the tab is then empty.
    if (master && master->FriendList())
        for (const auto& [id, f] : master->FriendList()->FriendsList())
            if (f && f->Status != UserStatus::Offline)
                shown.push_back(f);
    auto children = _grid->transform()->children();
    // Rows are reused as in RoomsTab::Fill: missing ones are made and spare ones hidden.
    for (size_t i = 0; i < std::max(shown.size(), children.size()); ++i) {
        ConnectToFriendTabItem* item =
            i < children.size()
                ? children[i]->gameObject()->GetComponent<ConnectToFriendTabItem>()
                : MakeItem<ConnectToFriendTabItem>(_grid.Get(), "Friend",
                                                   &ConnectToFriendTabItem::OnBattleBtnClicked);
        if (!item)
            continue;
        item->gameObject()->SetActive(i < shown.size());
        if (i >= shown.size())
            continue;
        item->_onBattleBtnClicked = [this](ConnectToFriendTabItem* it) { OnBattleBtnClicked(it); };
        item->Fill(shown[i]);
    }
    if (auto* layout = _grid->GetComponent<engine::ui::UILayout>())
        layout->Reposition();
}

void ConnectToFriendTab::OnBattleBtnClicked(ConnectToFriendTabItem* item) {
    if (!item || !item->FriendData)
        return;
    const auto& where = item->FriendData->RoomInfo;
    // The room is built from the friend's own data, so it needn't be in RoomListManager's list.
    RoomInfo info(where.roomName, where.serverAddress, where.levelMin, where.levelMax,
                  where.mapSystemName);
    _connector = std::make_shared<RoomConnectionTactics::FriendRoomConnector>();
    _connector->Connect(std::make_shared<ResponseRoom>(info));
}

}  // namespace GameUI::ModesTabs

namespace GameUI {

void ModesWindow::RegisterOpenTabs() {
    // The tests are handed over as functions, so AccessLimiter needs no knowledge of the tab
    // types. The cast looks at the object's real type, and a tab of another, unrelated class fails
    // it.
    AccessLimiter::SetOpenTabTest("FastConnectTab", [](const TabViewBase& tab) {
        return dynamic_cast<const ModesTabs::FastConnectTab*>(&tab) != nullptr;
    });
    AccessLimiter::SetOpenTabTest("ConnectToFriendTab", [](const TabViewBase& tab) {
        return dynamic_cast<const ModesTabs::ConnectToFriendTab*>(&tab) != nullptr;
    });
}

void ModesWindow::Awake() {
    TabsWindowBase::Awake();
    FillTabsList();
}

void ModesWindow::OnEnable() {
    TabsWindowBase::OnEnable();
    // Filled again at each enabling, so a change in admin rights since the last one shows up in
    // the tabs.
    FillTabsList();
}

void ModesWindow::FillTabsList() {
    const bool admin = LocalUserAccess::IsAdmin();
    if (_fastBattleTabGO)
        _fastBattleTabGO->SetActive(true);
    if (_friendsRoomsTabGO)
        _friendsRoomsTabGO->SetActive(true);
    if (_roomsListTabGO)
        _roomsListTabGO->SetActive(admin);
    if (_createRoomTabGO)
        _createRoomTabGO->SetActive(admin);
    // Done after all four tabs have their visibility, so the table is laid out from the final set.
    if (_tabsListTable)
        _tabsListTable->Reposition();
}

void ModesWindow::ShowTab(TabViewBase* tab) {
    // A refused tab is reported and the current one stays open, as the base ShowTab is not
    // reached. The report writes "null" for a missing tab instead of reading its name.
    if (!AccessLimiter::IsTabAccessible(WindowType::Modes, tab, 0)) {
        ExceptionAnalytic::Instance()->AddException(
            "[ModesWindow.ShowTab(TabViewBase)] Tab is not accessible. tab={0}",
            tab ? tab->gameObject()->name() : std::string("null"));
        return;
    }
    TabsWindowBase::ShowTab(tab);
}

}  // namespace GameUI
