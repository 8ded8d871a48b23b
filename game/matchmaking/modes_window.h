/*
 * Declares the window where a player picks a way into battle, together with its four tabs and the
 * list items they show. A click goes from an item to its tab through a callback that takes the
 * item itself. The quick-battle tab derives from the create-room tab and replaces only the start
 * button's handler, so mode and map selection stay common to both. The rooms and friends tabs each
 * hold a connector and event subscriptions of their own, and neither is carried over when such a
 * tab is copied.
 */
#pragma once
// The menu's place to choose how to go into battle: quick battle by mode
// and map, and the friends' rooms for everybody; the room list and room
// creation for administrators only (the servers check the right again).
//
// The create-room and quick-battle tabs share their code: a mode list
// (locked where the level or the catalogue closes a mode, team deathmatch
// selected first when open, else the first open mode), the maps of the
// selected mode, and the any-map item placed first and selected.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "game/matchmaking/map.h"
#include "game/matchmaking/my_room_setting.h"
#include "game/matchmaking/room_connectors.h"
#include "game/social/friends_models.h"
#include "game/social/user_status.h"
#include "game/ui/tab_view.h"
#include "game/ui/tabs_window_base.h"

namespace engine::ui {
class UIButton;
class UIInput;
class UILabel;
class UILayout;
class UILocalize;
class UILocalizeParams;
class UISprite;
}  // namespace engine::ui

namespace GameUI::ModesTabs {

// Common part of the map items, so a tab can keep its selected map as one pointer type whether
// that is a catalogue map or the any-map item.
class CreateRoomTabItemBase : public engine::Component {
public:
    // This member hides the global type of the same name, which is why declarations inside the
    // class have to write ::Map.
    std::shared_ptr<::Map> Map;
    engine::Ref<engine::GameObject> _selectedStateObj;
    engine::Ref<engine::GameObject> _unselectedStateObj;
    // Has the same shape as CreateRoomTab::OnMapItemClicked, whose bool is the result of
    // SelectMap. It is empty until assigned.
    std::function<bool(CreateRoomTabItemBase*)> _onItemClicked;

    // Virtual because a catalogue map also has a lock to handle: CreateRoomTabItem overrides this
    // and OnItemClicked but inherits SetSelection, while the any-map item inherits all three.
    virtual void Fill(std::shared_ptr<::Map> map, bool isSelected);
    virtual void SetSelection(bool selected);
    virtual void OnItemClicked();
    bool Selected() const { return _selected; }

protected:
    bool _selected = false;
};

// A catalogue map: shown locked below its level.
class CreateRoomTabItem : public CreateRoomTabItemBase {
public:
    static constexpr float UNLOCK_ALPHA = 1.0f;
    // Half transparent for a locked map against fully opaque for an open one.
    static constexpr float LOCK_ALPHA = 0.5f;
    engine::Ref<engine::GameObject> _lockStateGO;
    void Fill(std::shared_ptr<::Map> map, bool isSelected) override;
    void OnItemClicked() override;
    bool Locked() const { return _locked; }

private:
    // Kept apart from _selected in the base, so being locked and being selected are two
    // independent flags.
    bool _locked = false;
};

// The any-map item.
class CreateRoomTabEmptyItem : public CreateRoomTabItemBase {};

class CreateRoomTabModeItem : public engine::Component {
public:
    // Place in the mode list counted from 0. The window builder gives team deathmatch 0 and
    // control points, the last, 4.
    int32_t _positionInViewList = 0;
    // NONE until the builder assigns the mode, so an item added by hand needs this set before its
    // tab uses it.
    MapMode::MODE _mapMode = MapMode::MODE::NONE;
    engine::Ref<engine::ui::UISprite> _backgroundSprite;
    engine::Ref<engine::ui::UISprite> _lockSprite;
    std::string _activeSpriteName = "BtnBlueMoodModes";
    // The builder creates the background with this same sprite name, so a mode looks unselected
    // before its first Fill. Rename both together.
    std::string _inactiveSpriteName = "BtnGreyMoodModesInactive";
    std::string _lockedSpriteName = "BtnGreyMoodModesLocked";
    bool IsLocked = false;
    std::function<bool(CreateRoomTabModeItem*)> _onItemClicked;

    void Fill(bool isSelected, bool isLocked);
    void SetSelection(bool selected);
    void OnItemClicked();
    bool Selected() const { return _selected; }

private:
    bool _selected = false;
};

class CreateRoomTab : public TabView {
public:
    engine::Ref<engine::GameObject> _mapsGrid;
    engine::Ref<engine::ui::UIButton> _createBattleBtn;
    // Only the preferred first choice; a lock on this mode makes the selection fall to another
    // one.
    MapMode::MODE _defaultMode = MapMode::MODE::TEAM_DEATHMATCH;
    // Filled by the window builder in display order, one entry for each mode button, before the
    // window is first shown.
    std::vector<engine::Ref<CreateRoomTabModeItem>> _modesItems;

    void FillModes();
    void FindAllowedMaps();
    void FillMaps();
    bool SelectMode(CreateRoomTabModeItem* item, bool setSelection);
    // Virtual, unlike SelectMode, so a derived tab can react to a new map. OnMapItemClicked goes
    // through this call and therefore reaches the override too.
    virtual bool SelectMap(CreateRoomTabItemBase* item, bool setSelection);
    bool OnMapItemClicked(CreateRoomTabItemBase* item) { return SelectMap(item, true); }
    bool OnModeItemClicked(CreateRoomTabModeItem* item) { return SelectMode(item, true); }
    // The builder binds the start button of both tabs to this base method. Since it is virtual, a
    // click on the quick-battle tab still runs FastConnectTab's override.
    virtual void OnCreateRoomBtnClicked();
    // Opens the battle settings window on this tab's setting.
    void OnOpenRoomSettingsBtnClicked();

    // The pointer itself can't be replaced through this reference, but the setting it points to
    // can be changed, and the tab sees such changes at once.
    const std::shared_ptr<MyRoomSetting>& RoomSettings() const { return _roomSettings; }
    CreateRoomTabModeItem* SelectedMode() const { return _selectedModeItem.Get(); }
    CreateRoomTabItemBase* SelectedMap() const { return _selectedMapItem.Get(); }
    const std::vector<std::shared_ptr<::Map>>& AllowedMaps() const { return _allowedMaps; }
    // Builds a new vector of plain pointers on each call, unlike AllowedMaps, which refers to the
    // tab's own list. Don't keep these pointers past a refill of the grid.
    std::vector<CreateRoomTabItemBase*> MapItems() const;

protected:
    void Awake() override;
    void Start() override;

    // Protected rather than private, so that FastConnectTab can start its battle from the same
    // maps, setting and selection.
    std::vector<std::shared_ptr<::Map>> _allowedMaps;
    std::shared_ptr<MyRoomSetting> _roomSettings;
    engine::Ref<CreateRoomTabItemBase> _selectedMapItem;
    engine::Ref<CreateRoomTabModeItem> _selectedModeItem;
    std::shared_ptr<RoomConnectionTactics::RoomCreator> _roomCreator;
};

// Inherits the mode and map choice whole and differs in what the start button does, using a fast
// connector of its own.
class FastConnectTab : public CreateRoomTab {
public:
    void OnCreateRoomBtnClicked() override;
    const std::shared_ptr<RoomConnectionTactics::RoomFastConnector>& Connector() const {
        return _roomFastConnector;
    }

private:
    std::shared_ptr<RoomConnectionTactics::RoomFastConnector> _roomFastConnector;
};

class RoomsTabItem : public engine::Component {
public:
    engine::Ref<engine::ui::UILocalize> _nameLocLabel;
    engine::Ref<engine::ui::UILocalize> _gameModeLocLabel;
    engine::Ref<engine::ui::UILabel> _roomIDLabel;
    engine::Ref<engine::ui::UILabel> _playersCountLabel;
    engine::Ref<engine::ui::UISprite> _backgroundSprite;
    std::string _selectedSpriteName = "BtnBlueMoodModes";
    std::string _notSelectedSpriteName = "BtnGreyMoodModesInactive";
    std::shared_ptr<ResponseRoom> Room;
    std::function<bool(RoomsTabItem*)> _onItemClicked;
    void Fill(int32_t index, std::shared_ptr<ResponseRoom> room, bool isSelected);
    void OnItemClicked();
    bool Selected() const { return _selected; }
    // Changes the flag alone and leaves the background sprite as it is, so the look has to be
    // changed separately.
    void SetSelected(bool selected) { _selected = selected; }

private:
    bool _selected = false;
};

// The rooms every battle server lists, kept current while the tab shows.
class RoomsTab : public TabView {
public:
    // Has to be spelled out, because declaring the copy constructor below removes the implicit
    // default one. That copy lists the widget references by hand: a new field left off the list
    // takes its default in the copy, as _isFilled, _currentFilter and _selectedRoomModel do.
    RoomsTab() = default;
    // A copy starts unsubscribed, with its own connector.
    RoomsTab(const RoomsTab& other)
        : TabView(other),
          _grid(other._grid),
          _inBattleBtn(other._inBattleBtn),
          _filterInput(other._filterInput),
          _roomsCountLocParams(other._roomsCountLocParams) {}

    engine::Ref<engine::GameObject> _grid;
    engine::Ref<engine::ui::UIButton> _inBattleBtn;
    engine::Ref<engine::ui::UIInput> _filterInput;
    engine::Ref<engine::ui::UILocalizeParams> _roomsCountLocParams;

    void Fill();
    void UpdateInBattleBtnState();
    void TryEnterRoom();
    bool OnRoomItemClicked(RoomsTabItem* item);
    void OnFilterChanged();
    int32_t RoomsCount() const { return _roomsCount; }
    std::vector<RoomsTabItem*> ShownItems() const;
    bool BattleButtonEnabled() const;

protected:
    void OnContentEnabled() override;
    void OnContentDisabled() override;

private:
    bool _isFilled = false;
    bool _isFailed = false;
    std::string _currentFilter;
    int32_t _roomsCount = 0;
    // The selected room is held twice: this shared pointer keeps the room's data alive by itself,
    // while _selectedRoomView refers to the list item showing it. Change the two together, or the
    // highlighted item and the room to enter may differ.
    std::shared_ptr<ResponseRoom> _selectedRoomModel;
    engine::Ref<RoomsTabItem> _selectedRoomView;
    std::shared_ptr<RoomConnectionTactics::RoomConnector> _roomConnector;
    engine::Subscriptions _subscriptions;
};

class ConnectToFriendTabItem : public engine::Component {
public:
    engine::Ref<engine::ui::UISprite> _statusSprite;
    engine::Ref<engine::ui::UILabel> _nameLabel;
    engine::Ref<engine::GameObject> _onlineLabelGO;
    engine::Ref<engine::GameObject> _offlineLabelGO;
    engine::Ref<engine::GameObject> _inBattleLabelGO;
    engine::Ref<engine::ui::UIButton> _battleBtn;
    std::shared_ptr<ZarvoCommon::Social::Friend> FriendData;
    // Returns nothing, unlike the callbacks of the map, mode and room items: a press here asks for
    // a battle and selects no item.
    std::function<void(ConnectToFriendTabItem*)> _onBattleBtnClicked;

    void Fill(std::shared_ptr<ZarvoCommon::Social::Friend> friendData);
    void SetStatus(UserStatus status);
    void OnBattleBtnClicked();
    bool BattleButtonActive() const { return _battleActive; }

private:
    bool _battleActive = false;
};

// The friends who are online, with a battle button for those fighting; it
// follows the master's friend and user events while it shows.
class ConnectToFriendTab : public TabView {
public:
    ConnectToFriendTab() = default;
    // Copies the base and the grid only, so the new tab has a null connector and no subscriptions.
    // Sharing them would tie two tabs to one connection attempt.
    ConnectToFriendTab(const ConnectToFriendTab& other) : TabView(other), _grid(other._grid) {}

    engine::Ref<engine::GameObject> _grid;

    void Fill();
    void OnBattleBtnClicked(ConnectToFriendTabItem* item);
    std::vector<ConnectToFriendTabItem*> ShownItems() const;
    // May hold null: the member has no initial value, and a copied tab starts without one.
    const std::shared_ptr<RoomConnectionTactics::FriendRoomConnector>& Connector() const {
        return _connector;
    }

protected:
    void OnContentEnabled() override;
    void OnContentDisabled() override;

private:
    std::shared_ptr<RoomConnectionTactics::FriendRoomConnector> _connector;
    engine::Subscriptions _subscriptions;
};

}  // namespace GameUI::ModesTabs

namespace GameUI {

class ModesWindow : public TabsWindowBase {
public:
    // These four are the tab buttons in the bar, not the content panels, which hang directly under
    // the window and are reached through each tab's Content().
    engine::Ref<engine::GameObject> _fastBattleTabGO;
    engine::Ref<engine::GameObject> _roomsListTabGO;
    engine::Ref<engine::GameObject> _createRoomTabGO;
    engine::Ref<engine::GameObject> _friendsRoomsTabGO;
    engine::Ref<engine::ui::UILayout> _tabsListTable;

    // Registers the tabs open to everyone with the access limiter.
    static void RegisterOpenTabs();
    void FillTabsList();
    void ShowTab(TabViewBase* tab) override;

protected:
    void Awake() override;
    void OnEnable() override;
};

}  // namespace GameUI
