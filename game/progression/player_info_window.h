#pragma once
// The player info window (window kind InfoStats): one player, the signed-in
// one or anyone else, in three tabs: the profile (name, id, clan, level and
// the lifetime figures with their ratio bars), the equipment (three weapons
// and three worn items; other players only) and the achievements (the
// signed-in player only). While it is open the menu's soldier wears the
// shown player's items.
//
//   GameUI::OpenPlayerInfo(userId);   // the window, then that player's record

#include <cstdint>
#include <functional>
#include <memory>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "game/ui/tab_view.h"
#include "game/ui/tabs_window_base.h"

class UserRatingAdvanced;
class PlayerView;
class Weapon;
class Wear;
class SmallNotificationView;

namespace engine::ui {
class UIGrid;
class UILabel;
class UILocalize;
class UISprite;
}  // namespace engine::ui

namespace GameUI {

// Shows the window and loads the player into it; false without the window.
bool OpenPlayerInfo(int32_t userId);

namespace PlayerInfo {

class ProfileTab final : public TabView {
public:
    static constexpr float MAX_WINS_TO_LOSES = 2.0f;
    static constexpr float MAX_KILLS_TO_DEATHES = 2.0f;

    ProfileTab() = default;
    ProfileTab(const ProfileTab& other);

    engine::Ref<engine::ui::UILabel> _winsCountLabel, _losesCountLabel, _winsToLosesCountLabel,
        _winsToLosesCountLabel_2, _nameLabel, _idLabel, _clanLabel, _levelLabel,
        _playedBattlesCountLabel, _timeInGameLabel, _killsCountLabel, _deathesCountLabel,
        _killsToDeathesCountLabel, _killsToDeathesCountLabel_2, _accuraryLabel,
        _assistanceCountLabel, _dominationCountLabel, _chainKillsCountLabel, _suicideCountLabel,
        _headShotsCountLabel, _nutsShotsCountLabel;
    engine::Ref<engine::ui::UISprite> _winToLoseProgressSprite, _killToDeathProgressSprite;
    engine::Ref<engine::ui::UILocalize> _userIsNotInClanLocComp;
    // Shown instead of the figures while no record of the asked player is in.
    engine::Ref<engine::GameObject> _figures, _placeholder;

    void Fill(const UserRatingAdvanced* record);
    // No record of the asked player yet, or its load failed.
    void ShowPlaceholder();
    void UpdateClanLabel();
    const UserRatingAdvanced* UserInfo() const { return _userInfo; }

protected:
    void OnContentEnabled() override;
    void OnCloned(const engine::CloneMap& map) override;

private:
    const UserRatingAdvanced* _userInfo = nullptr;
};

// A cell of the equipment tab: the item's name and icon.
class EquipmentTabItem final : public engine::Component {
public:
    EquipmentTabItem() = default;
    EquipmentTabItem(const EquipmentTabItem&) = default;

    engine::Ref<engine::ui::UILocalize> _nameLocLabel;
    engine::Ref<engine::ui::UISprite> _icoSprite;
    int32_t ItemID = 0;

    void Fill(const std::string& nameTerm, const std::string& iconName, int32_t itemId);

protected:
    void OnCloned(const engine::CloneMap& map) override;
};

class EquipmentTab final : public TabView {
public:
    EquipmentTab() = default;
    EquipmentTab(const EquipmentTab&) = default;

    engine::Ref<engine::ui::UIGrid> _wpnsGrid, _wearsGrid;

    // Three cells: the first three weapon slots; the shirt, other and mask.
    void FillWeapons(const UserRatingAdvanced& record);
    void FillWears(const UserRatingAdvanced& record);

protected:
    void OnContentEnabled() override;
    void OnCloned(const engine::CloneMap& map) override;
};

}  // namespace PlayerInfo

class PlayerInfoWindow final : public TabsWindowBase {
public:
    PlayerInfoWindow() = default;
    PlayerInfoWindow(const PlayerInfoWindow& other);

    engine::Ref<PlayerInfo::ProfileTab> _profileTab;
    engine::Ref<PlayerInfo::EquipmentTab> _equipmentTab;
    engine::Ref<TabViewBase> _achievementsTab;
    engine::Ref<engine::GameObject> _equipmentTabBtn, _achievementsTabBtn;
    engine::Ref<engine::GameObject> _googlePlayBtn, _changeNameBtn;
    engine::Ref<SmallNotificationView> _achievementsNotifications;
    float _waitingPopupClosingDelay = 1.0f;
    // The waiting popup ends by then when no record came (a load failing on
    // every attempt).
    float _waitingPopupTimeout = 30.0f;

    void LoadAndFill(int32_t userId);
    void FillView();
    void UpdateAchievementNotificationsCount();

    int32_t ShownUserID() const { return _shownUserId; }
    bool IsFilled() const { return _isFilled; }
    bool LoadFailed() const { return _loadFailed; }

    // The menu's soldier, which the window dresses: the shown player's worn
    // items, the signed-in player's again, shown or hidden. The program's
    // set-up fills them.
    struct SoldierSlots {
        std::function<void(std::shared_ptr<PlayerView>)> dressOther;
        std::function<void()> dressDefault;
        std::function<void(bool)> setShown;
    };
    static SoldierSlots& Soldier();
    static void ShowSoldier(bool shown);

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnCloned(const engine::CloneMap& map) override;

private:
    void OnLoaded(int32_t userId);
    void SetOwnButtons(bool own);
    void ShowWaitingPopup();
    // The current record when it is the shown player's.
    const UserRatingAdvanced* ShownRecord() const;

    int32_t _shownUserId = 0;
    bool _isFilled = false;
    bool _loadFailed = false;
    engine::Subscription _onChange;
};

// Built inactive under `parent`, with its three tabs.
PlayerInfoWindow* BuildPlayerInfoWindow(engine::GameObject* parent);

}  // namespace GameUI
