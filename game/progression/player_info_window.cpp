/*
 * Shows one player's lifetime figures, equipment and achievements in a tabbed window, and builds
 * the template of that window. OpenPlayerInfo shows the window and LoadAndFill asks
 * StatisticManager for the record; the success callback and the change subscription then go
 * through ShownRecord, which passes only a ready record of the asked player. The profile tab keeps
 * a pointer to the record it was filled from, while the equipment tab reads the current record
 * when its content is enabled. The menu's soldier is reached through slots set from outside. The
 * builders at the end wire the references that the OnCloned methods remap in a copy.
 */
#include "game/progression/player_info_window.h"

// Sections: opening; the profile tab; the equipment tab; the window; the
// soldier's slots; the template.

#include <algorithm>
#include <string>

#include <fmt/format.h>

#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/core/statics.h"
#include "engine/core/transform.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_grid.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_localize.h"
#include "engine/ui/ui_sprite.h"
#include "engine/ui/ui_widget.h"
#include "game/foundation/wiring.h"
#include "game/profile/local_user.h"
#include "game/profile/player_view.h"
#include "game/profile/weapon.h"
#include "game/profile/wear.h"
#include "game/progression/achievement_manager.h"
#include "game/progression/achievements_tab.h"
#include "game/progression/statistic_manager.h"
#include "game/progression/user_rating_advanced.h"
#include "game/social/clan.h"
#include "game/ui/gui_helper.h"
#include "game/ui/ref_remap.h"
#include "game/ui/small_notification_view.h"
#include "game/ui/tab_button.h"
#include "game/ui/template_widgets.h"
#include "game/ui/waiting_popup.h"
#include "game/ui/windows_manager.h"

namespace GameUI {

// [SECTION] Opening

bool OpenPlayerInfo(int32_t userId) {
    // Both the manager and a window of this kind must exist before anything is shown, so a false
    // result means that nothing on screen has changed.
    WindowsManager* wm = WindowsManager::Instance();
    if (!wm || !wm->FindWindowBase(WindowType::InfoStats))
        return false;
    // Loading needs the concrete window class, hence the cast. The true returned below says that
    // the window was found, not that the record is in; a failed load shows in LoadFailed().
    if (auto* window = dynamic_cast<PlayerInfoWindow*>(wm->FadeOutShow(WindowType::InfoStats)))
        window->LoadAndFill(userId);
    return true;
}

namespace PlayerInfo {

namespace {

// An unset or expired reference is skipped, so a template without some of the labels can still be
// filled.
void SetText(const engine::Ref<engine::ui::UILabel>& label, const std::string& text) {
    if (engine::ui::UILabel* l = label.Get())
        l->SetText(text);
}

// Two wins to three losses, 0.666..., is shown as "0.7".
std::string OneDecimal(float value) {
    return fmt::format("{:.1f}", value);
}

}  // namespace

// [SECTION] The profile tab

ProfileTab::ProfileTab(const ProfileTab& other)
    : TabView(other),
      _winsCountLabel(other._winsCountLabel),
      _losesCountLabel(other._losesCountLabel),
      _winsToLosesCountLabel(other._winsToLosesCountLabel),
      _winsToLosesCountLabel_2(other._winsToLosesCountLabel_2),
      _nameLabel(other._nameLabel),
      _idLabel(other._idLabel),
      _clanLabel(other._clanLabel),
      _levelLabel(other._levelLabel),
      _playedBattlesCountLabel(other._playedBattlesCountLabel),
      _timeInGameLabel(other._timeInGameLabel),
      _killsCountLabel(other._killsCountLabel),
      _deathesCountLabel(other._deathesCountLabel),
      _killsToDeathesCountLabel(other._killsToDeathesCountLabel),
      _killsToDeathesCountLabel_2(other._killsToDeathesCountLabel_2),
      _accuraryLabel(other._accuraryLabel),
      _assistanceCountLabel(other._assistanceCountLabel),
      _dominationCountLabel(other._dominationCountLabel),
      _chainKillsCountLabel(other._chainKillsCountLabel),
      _suicideCountLabel(other._suicideCountLabel),
      _headShotsCountLabel(other._headShotsCountLabel),
      _nutsShotsCountLabel(other._nutsShotsCountLabel),
      _winToLoseProgressSprite(other._winToLoseProgressSprite),
      _killToDeathProgressSprite(other._killToDeathProgressSprite),
      _userIsNotInClanLocComp(other._userIsNotInClanLocComp),
      _figures(other._figures),
      _placeholder(other._placeholder) {}

// The record is forgotten along with the figures, so UpdateClanLabel cannot go on reading the
// previous player while another one is loading.
void ProfileTab::ShowPlaceholder() {
    _userInfo = nullptr;
    if (_figures)
        _figures->SetActive(false);
    if (_placeholder)
        _placeholder->SetActive(true);
}

// A null record leaves the tab untouched; going back to the placeholder takes a call to
// ShowPlaceholder.
void ProfileTab::Fill(const UserRatingAdvanced* record) {
    if (!record)
        return;
    // Stored before the labels are filled because UpdateClanLabel, called below, reads this
    // member. The tab does not own the record, which must stay alive as long as it is kept here.
    _userInfo = record;
    if (_figures)
        _figures->SetActive(true);
    if (_placeholder)
        _placeholder->SetActive(false);
    SetText(_winsCountLabel, std::to_string(record->Win()));
    SetText(_losesCountLabel, std::to_string(record->Lose()));
    // The casts keep the fraction: 3 wins and 2 losses give 1.5, where integer division would give
    // 1. Without losses the divisor is 1, so 5 wins and no loss give 5.0.
    const float ratio = static_cast<float>(record->Win()) /
                        static_cast<float>(record->Lose() != 0 ? record->Lose() : 1);
    SetText(_winsToLosesCountLabel, OneDecimal(ratio));
    SetText(_winsToLosesCountLabel_2, OneDecimal(ratio));
    // The bar is full at a ratio of MAX_WINS_TO_LOSES, so 1.5 out of 2.0 fills 0.75 of it. The
    // kills bar below is scaled the same way by its own maximum.
    if (engine::ui::UISprite* bar = _winToLoseProgressSprite.Get())
        bar->SetFillAmount(ratio / MAX_WINS_TO_LOSES);
    SetText(_nameLabel, record->Name());
    SetText(_idLabel, std::to_string(record->UserID()));
    UpdateClanLabel();
    SetText(_levelLabel, std::to_string(record->Level()));
    SetText(_timeInGameLabel, record->PlayedTimeString());
    SetText(_killsCountLabel, std::to_string(record->Kill()));
    SetText(_deathesCountLabel, std::to_string(record->Death()));
    SetText(_killsToDeathesCountLabel, OneDecimal(record->KD()));
    SetText(_killsToDeathesCountLabel_2, OneDecimal(record->KD()));
    if (engine::ui::UISprite* bar = _killToDeathProgressSprite.Get())
        bar->SetFillAmount(record->KD() / MAX_KILLS_TO_DEATHES);
    // Only the sign is added, with no scaling, so Accuracy() has to be in percent already: 37.5
    // becomes "37.5%".
    SetText(_accuraryLabel, OneDecimal(record->Accuracy()) + "%");
    SetText(_assistanceCountLabel, std::to_string(record->KillAssist()));
    SetText(_dominationCountLabel, std::to_string(record->Domination()));
    SetText(_suicideCountLabel, std::to_string(record->Suicide()));
    SetText(_headShotsCountLabel, std::to_string(record->HeadShot()));
    SetText(_nutsShotsCountLabel, std::to_string(record->NutsShot()));
    // The record counts neither battles nor kill chains: their labels, which
    // would read "-1", stay hidden.
    for (const auto* label : {&_playedBattlesCountLabel, &_chainKillsCountLabel})
        if (engine::ui::UILabel* l = label->Get(); l && l->gameObject()->activeSelf())
            l->gameObject()->SetActive(false);
}

// For the signed-in player the clan is taken from LocalUser instead of the record, so running this
// again shows a changed clan without a new record being loaded.
void ProfileTab::UpdateClanLabel() {
    std::string text;
    if (_userInfo) {
        if (_userInfo->UserID() == LocalUser::UserID()) {
            // A clan without a name gives an empty text and is then treated like having no clan.
            if (const auto& clan = LocalUser::Clan())
                text = clan->ClanNameWithTag().value_or("");
        } else {
            text = _userInfo->ClanNameWithTag().value_or("");
        }
    }
    engine::ui::UILocalize* notInClan = _userIsNotInClanLocComp.Get();
    if (text.empty()) {
        // The localize component sits on the clan label itself, so it and SetText write to the
        // same place. Without a clan it is switched on and writes its own term.
        if (notInClan) {
            notInClan->SetEnabled(true);
            notInClan->OnLocalize();
        }
        return;
    }
    // Switched off before the clan's name is written, so that the component does not put its term
    // over the name.
    if (notInClan)
        notInClan->SetEnabled(false);
    SetText(_clanLabel, text);
}

// The clan is read again on each opening of the tab. The soldier is brought back here because the
// equipment tab hides it.
void ProfileTab::OnContentEnabled() {
    UpdateClanLabel();
    PlayerInfoWindow::ShowSoldier(true);
}

// The copy constructor takes over the source's references, which still point at the source's
// widgets; here they are turned to the clone's own. A new widget member therefore has to be added
// in both places. The record pointer is not copied, so a clone starts without a player.
void ProfileTab::OnCloned(const engine::CloneMap& map) {
    TabView::OnCloned(map);
    for (auto* label : {&_winsCountLabel,
                        &_losesCountLabel,
                        &_winsToLosesCountLabel,
                        &_winsToLosesCountLabel_2,
                        &_nameLabel,
                        &_idLabel,
                        &_clanLabel,
                        &_levelLabel,
                        &_playedBattlesCountLabel,
                        &_timeInGameLabel,
                        &_killsCountLabel,
                        &_deathesCountLabel,
                        &_killsToDeathesCountLabel,
                        &_killsToDeathesCountLabel_2,
                        &_accuraryLabel,
                        &_assistanceCountLabel,
                        &_dominationCountLabel,
                        &_chainKillsCountLabel,
                        &_suicideCountLabel,
                        &_headShotsCountLabel,
                        &_nutsShotsCountLabel})
        RemapRef(*label, map);
    RemapRef(_winToLoseProgressSprite, map);
    RemapRef(_killToDeathProgressSprite, map);
    RemapRef(_userIsNotInClanLocComp, map);
    RemapRef(_figures, map);
    RemapRef(_placeholder, map);
}

// [SECTION] The equipment tab

void EquipmentTabItem::Fill(const std::string& nameTerm, const std::string& iconName,
                            int32_t itemId) {
    // The name is a localization term, not finished text, and the icon is a sprite name. The id is
    // kept even when the cell has neither label nor sprite.
    ItemID = itemId;
    if (_nameLocLabel)
        _nameLocLabel->SetTerm(nameTerm);
    if (_icoSprite)
        _icoSprite->SetSpriteName(iconName);
}

void EquipmentTabItem::OnCloned(const engine::CloneMap& map) {
    RemapRef(_nameLocLabel, map);
    RemapRef(_icoSprite, map);
}

namespace {

// Three cells, each filled from its item or hidden without one.
template <class T>
void FillThree(engine::ui::UIGrid* grid, const std::shared_ptr<T> (&items)[3]) {
    if (!grid)
        return;
    GUIHelper::FillComplicatedGUIList<EquipmentTabItem>(
        grid->transform(), 3, true, [&items](int32_t index, EquipmentTabItem* cell) {
            const auto& item = items[index];
            // A missing item hides its cell instead of shifting the later ones: with slots 1 and 3
            // taken, the second cell is hidden and the third still shows slot 3.
            cell->gameObject()->SetActive(item != nullptr);
            if (item)
                cell->Fill(item->Name(), item->SystemName(), item->ItemID());
            // Moving each cell to the end as it is handled leaves the siblings in the order in
            // which they were handled.
            cell->transform()->SetAsLastSibling();
        });
    // Laid out last, once the order and the active state of the cells are settled.
    grid->Reposition();
}

}  // namespace

// Slots count from 1 and the array from 0, so slot 2 lands in slots[1]. Weapons outside slots 1 to
// 3 are left out, and of two weapons in one slot the first is kept. The list must hold no null
// entries, since each is dereferenced.
void EquipmentTab::FillWeapons(const UserRatingAdvanced& record) {
    std::shared_ptr<Weapon> slots[3];
    for (const auto& weapon : record.EquippedWeapons()) {
        const int32_t slot = weapon->WeaponSlot();
        if (slot >= 1 && slot <= 3 && !slots[slot - 1])
            slots[slot - 1] = weapon;
    }
    FillThree(_wpnsGrid.Get(), slots);
}

// The cell is chosen by the position of the item's kind in kinds, so the shirt comes first
// whatever the order of the record. Unlike the weapons, a later item of the same kind replaces an
// earlier one.
void EquipmentTab::FillWears(const UserRatingAdvanced& record) {
    std::shared_ptr<Wear> cells[3];
    const KXWearType kinds[3] = {KXWearType::Shirts, KXWearType::Others, KXWearType::Masks};
    for (const auto& wear : record.WornItems())
        for (int i = 0; i < 3; ++i)
            if (wear->WearType() == kinds[i])
                cells[i] = wear;
    FillThree(_wearsGrid.Get(), cells);
}

// Refilled on each opening; with no current record the cells keep what they had. The soldier is
// hidden in either case.
void EquipmentTab::OnContentEnabled() {
    if (const UserRatingAdvanced* record = StatisticManager::Instance()->CurrentUser()) {
        FillWeapons(*record);
        FillWears(*record);
    }
    PlayerInfoWindow::ShowSoldier(false);
}

void EquipmentTab::OnCloned(const engine::CloneMap& map) {
    TabView::OnCloned(map);
    RemapRef(_wpnsGrid, map);
    RemapRef(_wearsGrid, map);
}

}  // namespace PlayerInfo

// [SECTION] The window

PlayerInfoWindow::PlayerInfoWindow(const PlayerInfoWindow& other)
    : TabsWindowBase(other),
      _profileTab(other._profileTab),
      _equipmentTab(other._equipmentTab),
      _achievementsTab(other._achievementsTab),
      _equipmentTabBtn(other._equipmentTabBtn),
      _achievementsTabBtn(other._achievementsTabBtn),
      _googlePlayBtn(other._googlePlayBtn),
      _changeNameBtn(other._changeNameBtn),
      _achievementsNotifications(other._achievementsNotifications),
      _waitingPopupClosingDelay(other._waitingPopupClosingDelay),
      _waitingPopupTimeout(other._waitingPopupTimeout) {}

// The manager's current record may still belong to the player viewed before. With _shownUserId at
// 7 and a current record of player 5 this gives null, as it does for a record that is not ready.
const UserRatingAdvanced* PlayerInfoWindow::ShownRecord() const {
    const UserRatingAdvanced* current = StatisticManager::Instance()->CurrentUser();
    return current && current->Ready() && current->UserID() == _shownUserId ? current : nullptr;
}

// The id is set before anything else because ShownRecord and both callbacks compare against it.
void PlayerInfoWindow::LoadAndFill(int32_t userId) {
    _shownUserId = userId;
    _loadFailed = false;
    // Until the asked player's record is in, nothing of the one shown before
    // stands beside buttons meant for the new one.
    if (!ShownRecord()) {
        // The profile tab is the one that stays reachable during the load, so it is the one that
        // needs a placeholder; the other tabs' buttons are hidden below until OnLoaded decides
        // which of them fit the player.
        if (PlayerInfo::ProfileTab* profile = _profileTab.Get())
            profile->ShowPlaceholder();
        for (auto* button :
             {&_equipmentTabBtn, &_achievementsTabBtn, &_googlePlayBtn, &_changeNameBtn})
            if (engine::GameObject* go = button->Get())
                go->SetActive(false);
    }
    // The callbacks hold a Ref to the window, not a bare pointer, because the window may be gone
    // by the time the load ends.
    StatisticManager::Instance()->View(
        userId,
        [self = engine::Ref<PlayerInfoWindow>(this), userId] {
            if (PlayerInfoWindow* window = self.Get())
                window->OnLoaded(userId);
        },
        [self = engine::Ref<PlayerInfoWindow>(this), userId] {
            PlayerInfoWindow* window = self.Get();
            // A late failure must not spoil a newer request: if player 5 was asked for and then
            // player 7, the failure for 5 is ignored.
            if (window && window->_shownUserId == userId)
                window->_loadFailed = true;
        });
}

void PlayerInfoWindow::OnLoaded(int32_t userId) {
    // The same rule for success: an answer for a player who is no longer the asked one changes
    // nothing.
    if (userId != _shownUserId)
        return;
    const UserRatingAdvanced* record = ShownRecord();
    if (!record) {
        // Not accepted: the placeholder stays, and so does no button.
        _loadFailed = true;
        return;
    }
    SetOwnButtons(userId == LocalUser::UserID());
    if (PlayerInfo::ProfileTab* profile = _profileTab.Get())
        profile->Fill(record);
    // Comes after the buttons and the profile are set, since it also marks the window as filled
    // and so lets the waiting popup run out.
    FillView();
}

// The equipment tab's button is for other players, the remaining three for the signed-in one. Each
// reference is checked because some may be empty, as _googlePlayBtn is when the template has no
// BtnPlatform.
void PlayerInfoWindow::SetOwnButtons(bool own) {
    if (engine::GameObject* go = _equipmentTabBtn.Get())
        go->SetActive(!own);
    for (auto* button : {&_googlePlayBtn, &_changeNameBtn, &_achievementsTabBtn})
        if (engine::GameObject* go = button->Get())
            go->SetActive(own);
}

// The worn items are gathered into a fresh PlayerView that is handed to the soldier. Both callers
// in this class make sure of an accepted record first.
void PlayerInfoWindow::FillView() {
    if (const UserRatingAdvanced* record = ShownRecord()) {
        auto view = std::make_shared<PlayerView>();
        for (const auto& wear : record->WornItems())
            view->SetWear(wear->WearType(), wear);
        if (auto& dress = Soldier().dressOther)
            dress(view);
        else
            Wiring::ReportEmpty("PlayerInfoWindow::Soldier.dressOther", "the shown player's items");
    }
    // Set even when the soldier's slot is empty, so a missing soldier does not hold the waiting
    // popup until its timeout.
    _isFilled = true;
}

// Called when the window is enabled and again from the callback that OnEnable gives to the
// achievements tab.
void PlayerInfoWindow::UpdateAchievementNotificationsCount() {
    if (SmallNotificationView* badge = _achievementsNotifications.Get())
        badge->SetCount(AchievementManager::Instance()->GetNotificationsCount());
}

void PlayerInfoWindow::OnEnable() {
    TabsWindowBase::OnEnable();
    // The member is declared with the base tab type, so the cast is needed to reach InitCallbacks.
    if (auto* achievements = dynamic_cast<PlayerInfo::AchievementsTab*>(_achievementsTab.Get()))
        achievements->InitCallbacks([self = engine::Ref<PlayerInfoWindow>(this)] {
            if (PlayerInfoWindow* window = self.Get())
                window->UpdateAchievementNotificationsCount();
        });
    // The window opens on the profile tab, whichever tab was open when it was last closed.
    if (PlayerInfo::ProfileTab* profile = _profileTab.Get())
        ShowTab(profile);
    // Must come before the waiting popup starts and before FillView below sets it again. A true
    // left from the last opening would start the popup's closing countdown with no record in.
    _isFilled = false;
    ShowWaitingPopup();
    // The callback ignores the record it is given and asks ShownRecord, so a change to another
    // player's record does not reach the tab. It captures a bare this, which is why OnDisable has
    // to end the subscription.
    _onChange = StatisticManager::OnChange().Subscribe([this](UserRatingAdvanced*) {
        if (const UserRatingAdvanced* record = ShownRecord())
            if (PlayerInfo::ProfileTab* profile = _profileTab.Get())
                profile->Fill(record);
    });
    // The record may be in already, for instance when the same player is opened again; the window
    // is then filled at once, without waiting for OnLoaded.
    if (const UserRatingAdvanced* record = ShownRecord()) {
        if (PlayerInfo::ProfileTab* profile = _profileTab.Get())
            profile->Fill(record);
        FillView();
    }
    ShowSoldier(true);
    UpdateAchievementNotificationsCount();
}

void PlayerInfoWindow::ShowWaitingPopup() {
    // The popup closes a moment after the window is filled, or when the load
    // is given up or takes too long: it is modal and must not stay.
    auto left = std::make_shared<float>(_waitingPopupClosingDelay);
    // A fixed point in time, not a countdown: opened at 100 s with a timeout of 30, the popup ends
    // by 130 s even if no frame ever found the window filled.
    const double deadline = engine::Time::time() + _waitingPopupTimeout;
    // The lambda is the condition for staying open. The remaining delay lives behind a shared
    // pointer so that the lambda can change it and its copies share one countdown.
    WaitingPopup::ShowPopupWhile([self = engine::Ref<PlayerInfoWindow>(this), left, deadline] {
        PlayerInfoWindow* window = self.Get();
        // A window that is destroyed or hidden lets the popup go at once.
        if (!window || !window->gameObject()->activeInHierarchy())
            return false;
        // The delay runs only after filling: at 1.0 s and frames of 0.25 s, the fourth check after
        // it reaches 0 and closes the popup.
        if (window->_isFilled)
            *left -= engine::Time::deltaTime();
        return *left > 0.0f && !window->_loadFailed && engine::Time::time() < deadline;
    });
}

void PlayerInfoWindow::OnDisable() {
    TabsWindowBase::OnDisable();
    // The soldier goes back to the signed-in player's own items, undoing what FillView put on. An
    // empty slot is passed over here without a report.
    if (auto& dress = Soldier().dressDefault)
        dress();
    // Ends the subscription made in OnEnable, whose callback points at this window.
    _onChange.Reset();
}

// Turns the copied references to the clone's own tabs and buttons. The asked player, the filled
// and failed flags and the subscription are not taken over by the copy constructor, so a clone
// starts with none of them.
void PlayerInfoWindow::OnCloned(const engine::CloneMap& map) {
    TabsWindowBase::OnCloned(map);
    RemapRef(_profileTab, map);
    RemapRef(_equipmentTab, map);
    RemapRef(_achievementsTab, map);
    RemapRef(_equipmentTabBtn, map);
    RemapRef(_achievementsTabBtn, map);
    RemapRef(_googlePlayBtn, map);
    RemapRef(_changeNameBtn, map);
    RemapRef(_achievementsNotifications, map);
}

// [SECTION] The soldier's slots

PlayerInfoWindow::SoldierSlots& PlayerInfoWindow::Soldier() {
    // Created on the first call, so the slots can be used during static initialization, whichever
    // source file is initialized first.
    static SoldierSlots slots;
    // When this reset runs it empties all three slots, and they have to be filled again before the
    // soldier can be dressed or shown.
    static const engine::StaticReset reset{"PlayerInfoWindow.Soldier", [] { slots = {}; }};
    return slots;
}

// Calling an empty std::function would throw, so an unfilled slot is reported instead.
void PlayerInfoWindow::ShowSoldier(bool shown) {
    if (auto& setShown = Soldier().setShown)
        setShown(shown);
    else
        Wiring::ReportEmpty("PlayerInfoWindow::Soldier.setShown", "the menu soldier's state");
}

namespace {
// The constant exists for the calls that initialize it, hence maybe_unused. Because of the &&,
// each declaration is made only if the one before returned true. The lambdas look at the slots
// when they are called, not now, so the slots may be filled later.
[[maybe_unused]] const bool kSoldierDeclared =
    Wiring::DeclareSlot("PlayerInfoWindow::Soldier.dressOther", "scenes",
                        [] { return static_cast<bool>(PlayerInfoWindow::Soldier().dressOther); }) &&
    Wiring::DeclareSlot(
        "PlayerInfoWindow::Soldier.dressDefault", "scenes",
        [] { return static_cast<bool>(PlayerInfoWindow::Soldier().dressDefault); }) &&
    Wiring::DeclareSlot("PlayerInfoWindow::Soldier.setShown", "scenes",
                        [] { return static_cast<bool>(PlayerInfoWindow::Soldier().setShown); });
}  // namespace

// [SECTION] The template

namespace {

using engine::GameObject;
namespace W = TemplateWidgets;

// A tab's button in the bar (bound to the window) and its hidden content.
template <class T>
T* Tab(PlayerInfoWindow* window, GameObject* bar, float x, const char* name, const char* term,
       GameObject** content) {
    // The background sprite's object carries everything the tab needs in the bar: collider, tab
    // component, button and TabButton. Hiding that one object therefore removes the whole tab from
    // the bar.
    engine::ui::UISprite* back = W::Sprite(bar, name, {x, 0, 0}, 360, 80, "TabInactive");
    GameObject* go = back->gameObject();
    engine::ui::UITools::AddWidgetCollider(go, true);
    auto* tab = go->AddComponent<T>();
    tab->_inactiveSprite = back;
    tab->_activeSprite = W::Sprite(go, "Active", glm::vec3(0.0f), 360, 80, "TabActive");
    // Raised above the inactive background, which belongs to the same button and covers the same
    // area.
    tab->_activeSprite->SetDepth(1);
    engine::ui::UILabel* caption = nullptr;
    auto* button = go->AddComponent<engine::ui::UIButton>();
    // Caption hands back two things: the localize component as its result and the label through
    // the pointer.
    tab->_textLocalize = W::Caption(button, &caption);
    tab->_textLocalize->SetTerm(term);
    tab->_textLabel = caption;
    auto* tabButton = go->AddComponent<TabButton>();
    // TabButton is the link between a click and the window: it knows both the window and the tab
    // that belongs to this button.
    tabButton->_window = window;
    tabButton->_tab = tab;
    button->onClick.emplace_back(tabButton, &TabButton::OnClick);
    *content = W::Child(window->gameObject(), (std::string("Content") + name).c_str(), {0, -60, 0});
    (*content)->SetActive(false);
    // The content hangs under the window, not under the button, so the tab has to be told about
    // it. It is already inactive here, and the tab itself starts unselected.
    tab->SetContent(*content);
    tab->SetView(false);
    return tab;
}

// A figure: its caption and its value label.
engine::ui::UILabel* Figure(GameObject* parent, const char* name, const char* term, float x,
                            float y) {
    // The given x lies between the two parts: for 300 the caption stands at 140 and the value at
    // 420. The "Title" suffix matters, as BuildProfileTab finds captions by it.
    W::Term(parent, (std::string(name) + "Title").c_str(), {x - 160, y, 0}, 300, 24, term);
    return W::Label(parent, name, {x + 120, y, 0}, 200, 24);
}

engine::ui::UISprite* Bar(GameObject* parent, const char* name, float x, float y) {
    W::Sprite(parent, (std::string(name) + "Back").c_str(), {x, y, 0}, 400, 20, "ExpBarBack");
    engine::ui::UISprite* bar = W::Sprite(parent, name, {x, y, 0}, 400, 20, "ExpBar");
    // The fill amount that ProfileTab::Fill sets needs the Filled type; the depth below keeps the
    // bar in front of its background.
    bar->SetType(engine::ui::UISprite::Type::Filled);
    bar->SetDepth(1);
    return bar;
}

void BuildProfileTab(PlayerInfoWindow* window, GameObject* bar) {
    GameObject* content = nullptr;
    auto* tab = Tab<PlayerInfo::ProfileTab>(window, bar, -380, "Profile", "Gui/btnInfo", &content);
    window->_profileTab = tab;
    // The profile tab suits every player, while the other two have their buttons hidden for some.
    window->SetDefaultTab(tab);
    // The placeholder and the figures are siblings under the content, so either can be shown while
    // the other is hidden.
    tab->_placeholder =
        W::Term(content, "Placeholder", {0, 0, 0}, 600, 30, "Gui/txtPlayerLoading")->gameObject();
    GameObject* f = W::Child(content, "Figures", glm::vec3(0.0f));
    tab->_figures = f;
    tab->_nameLabel = W::Label(f, "Name", {-500, 300, 0}, 500, 34);
    // A name is the player's own text: shown as typed, never read as markup.
    tab->_nameLabel->SetSupportEncoding(false);
    tab->_idLabel = Figure(f, "Id", "Gui/lblPlayerId", -500, 250);
    tab->_levelLabel = Figure(f, "Level", "Gui/lblPlayerLevel", -500, 210);
    engine::ui::UILabel* clan = Figure(f, "Clan", "Gui/lblPlayerClan", -500, 170);
    clan->SetSupportEncoding(false);
    tab->_clanLabel = clan;
    // Placed on the clan label itself, so the clan's name and the text for having no clan share
    // one spot; UpdateClanLabel switches between them.
    tab->_userIsNotInClanLocComp = W::Localized(clan);
    tab->_userIsNotInClanLocComp->SetTerm("Gui/txtNotInClan");
    tab->_timeInGameLabel = Figure(f, "TimeInGame", "Gui/lblTimeInGame", -500, 130);
    tab->_playedBattlesCountLabel = Figure(f, "Battles", "Gui/lblBattles", -500, 90);
    tab->_winsCountLabel = Figure(f, "Wins", "Gui/lblWins", 300, 300);
    tab->_losesCountLabel = Figure(f, "Loses", "Gui/lblLoses", 300, 260);
    tab->_winsToLosesCountLabel = Figure(f, "WinsToLoses", "Gui/lblWinsToLoses", 300, 220);
    tab->_winToLoseProgressSprite = Bar(f, "WinsToLosesBar", 300, 185);
    tab->_winsToLosesCountLabel_2 = W::Label(f, "WinsToLosesOnBar", {520, 185, 0}, 80, 20);
    tab->_killsCountLabel = Figure(f, "Kills", "Gui/lblKills", 300, 140);
    tab->_deathesCountLabel = Figure(f, "Deaths", "Gui/lblDeaths", 300, 100);
    tab->_killsToDeathesCountLabel = Figure(f, "KillsToDeaths", "Gui/lblKillsToDeaths", 300, 60);
    tab->_killToDeathProgressSprite = Bar(f, "KillsToDeathsBar", 300, 25);
    tab->_killsToDeathesCountLabel_2 = W::Label(f, "KillsToDeathsOnBar", {520, 25, 0}, 80, 20);
    tab->_accuraryLabel = Figure(f, "Accuracy", "Battlescreens/txtAccuracy", 300, -20);
    tab->_assistanceCountLabel = Figure(f, "Assists", "Gui/lblAssists", 300, -60);
    tab->_dominationCountLabel = Figure(f, "Dominations", "Gui/lblDominations", 300, -100);
    tab->_chainKillsCountLabel = Figure(f, "ChainKills", "Gui/lblChainKills", 300, -140);
    tab->_suicideCountLabel = Figure(f, "Suicides", "Gui/lblSuicides", 300, -180);
    tab->_headShotsCountLabel = Figure(f, "HeadShots", "Gui/lblHeadShots", 300, -220);
    tab->_nutsShotsCountLabel = Figure(f, "NutsShots", "Gui/lblNutsShots", 300, -260);
    // The record counts neither: hidden from the start.
    for (engine::ui::UILabel* none :
         {tab->_playedBattlesCountLabel.Get(), tab->_chainKillsCountLabel.Get()}) {
        none->gameObject()->SetActive(false);
        // The caption is a separate object, found by the name that Figure gave it: "Battles" leads
        // to "BattlesTitle". The result of Find is used unchecked, so the two names must stay in
        // step.
        f->transform()
            ->Find((none->gameObject()->name() + "Title").c_str())
            ->gameObject()
            ->SetActive(false);
    }
}

engine::ui::UIGrid* Cells(GameObject* content, const char* name, float y) {
    // Starting at -300 with a cell width of 300, three cells in a row stand at -300, 0 and 300,
    // centred in the content.
    GameObject* go = W::Child(content, name, {-300, y, 0});
    auto* grid = go->AddComponent<engine::ui::UIGrid>();
    grid->cellWidth = 300.0f;
    GameObject* cell = W::Child(go, "Cell", glm::vec3(0.0f));
    auto* item = cell->AddComponent<PlayerInfo::EquipmentTabItem>();
    item->_icoSprite = W::Sprite(cell, "Icon", {0, 30, 0}, 200, 160, "");
    item->_nameLocLabel = W::Term(cell, "Name", {0, -80, 0}, 280, 24, "");
    // Hidden until FillThree decides, cell by cell, whether there is an item to show.
    cell->SetActive(false);
    return grid;
}

void BuildEquipmentTab(PlayerInfoWindow* window, GameObject* bar) {
    GameObject* content = nullptr;
    auto* tab =
        Tab<PlayerInfo::EquipmentTab>(window, bar, 0, "Equipment", "Gui/btnEquipment", &content);
    window->_equipmentTab = tab;
    // The tab component sits on its button's object, so this reference is what the window uses to
    // show or hide the button.
    window->_equipmentTabBtn = tab->gameObject();
    tab->_wpnsGrid = Cells(content, "Weapons", 150);
    tab->_wearsGrid = Cells(content, "Wears", -150);
}

void BuildAchievements(PlayerInfoWindow* window, GameObject* bar) {
    // This tab comes with its own button and content, so only the wiring that Tab does for the
    // others is repeated here. The position puts it to the right of the equipment tab.
    PlayerInfo::AchievementsTab* tab = PlayerInfo::BuildAchievementsTab(bar, window->gameObject());
    tab->transform()->SetLocalPosition({380, 0, 0});
    auto* tabButton = tab->gameObject()->AddComponent<TabButton>();
    tabButton->_window = window;
    tabButton->_tab = tab;
    // The button is used unchecked, so BuildAchievementsTab must put a UIButton on the tab's own
    // object.
    tab->gameObject()->GetComponent<engine::ui::UIButton>()->onClick.emplace_back(
        tabButton, &TabButton::OnClick);
    window->_achievementsTab = tab;
    window->_achievementsTabBtn = tab->gameObject();
    // The platform button is optional: without it the reference stays empty and SetOwnButtons
    // skips it.
    if (engine::Transform* platform = tab->Content()->transform()->Find("BtnPlatform"))
        window->_googlePlayBtn = platform->gameObject();
    GameObject* badgeGo = W::Child(tab->gameObject(), "Badge", {160, 30, 0});
    auto* badge = badgeGo->AddComponent<SmallNotificationView>();
    badge->_MainObj =
        W::Sprite(badgeGo, "Back", glm::vec3(0.0f), 40, 40, "BadgeBack")->gameObject();
    badge->_countLabel = W::Label(badge->_MainObj.Get(), "Count", glm::vec3(0.0f), 36, 22);
    badge->_countLabel->SetDepth(4);
    // Only the visible part starts hidden; the object holding the badge component stays active
    // beneath the tab's button.
    badge->_MainObj->SetActive(false);
    window->_achievementsNotifications = badge;
}

}  // namespace

PlayerInfoWindow* BuildPlayerInfoWindow(GameObject* parent) {
    GameObject* root = engine::ui::UITools::AddChild(parent, "PlayerInfoWindow");
    // Switched off before any component is added, so the window is not enabled half built, while
    // its tab references are still empty.
    root->SetActive(false);
    root->AddComponent<engine::ui::UIWidget>()->SetDimensions(1920, 1080);
    auto* window = root->AddComponent<PlayerInfoWindow>();
    // Has to be the same kind that OpenPlayerInfo looks up, or the window would not be found.
    window->SetType(WindowType::InfoStats);
    GameObject* bar = W::Child(root, "Tabs", {0, 380, 0});
    BuildProfileTab(window, bar);
    BuildEquipmentTab(window, bar);
    BuildAchievements(window, bar);
    return window;
}

}  // namespace GameUI
