/*
 * Turns the daily bonus events held by GameEventsManager into a row of day panels and hands them
 * back for confirmation. OnEnable takes a snapshot of the pending events, UpdateInfo paints the
 * panels for the one at _currentBonusItem, and either button ends in ConfirmAndMoveOn, which
 * queues the event and steps on. When the index passes the end of the snapshot, the popup takes
 * its events off the pending list and destroys itself. It does not wait for the server: the
 * manager's queue sends the confirmations later and keeps its own references to the events.
 */
#include "game/progression/daily_bonus_popup.h"

#include <charconv>
#include <string>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_grid.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_localize.h"
#include "engine/ui/ui_sprite.h"
#include "engine/ui/ui_tools.h"
#include "game/platform/ads_manager.h"
#include "game/progression/game_events.h"
#include "game/ui/gui_helper.h"
#include "game/ui/popup_manager.h"
#include "game/ui/ref_remap.h"
#include "game/ui/stock_popup_templates.h"
#include "game/ui/template_widgets.h"
#include "game/ui/ui_sounds.h"

namespace GameUI {

// [SECTION] DailyBonusPanel

namespace {

// from_chars leaves the value alone when the text does not start with a number or the number does
// not fit, so such text gives 0. Digits before other characters still count: "15x" gives 15.
int32_t ReadInt(const std::string& text) {
    int32_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

}  // namespace

// If both amounts are 0 the panel shows gems with the value 0.
void DailyBonusPanel::UpdateData(int32_t currentDay, int32_t gold, int32_t gems) {
    SetState(false, true);
    ShowBonus(currentDay, gold != 0, gold != 0 ? gold : gems);
}

// Index 4 reads "15" and "gems" and is shown as day 5. An index outside the table is shown as gems
// with the value 0 instead of reading past the arrays.
void DailyBonusPanel::ShowHardcodeData(int32_t dayIndex, int32_t currentDayIndex) {
    const bool inRange = dayIndex >= 0 && dayIndex < static_cast<int32_t>(_fixedPrices.size());
    const bool gold = inRange && _fixedKinds[static_cast<size_t>(dayIndex)] == GOLD_TYPE;
    const int32_t value = inRange ? ReadInt(_fixedPrices[static_cast<size_t>(dayIndex)]) : 0;
    ShowBonus(dayIndex + 1, gold, value);
    SetState(dayIndex < currentDayIndex, dayIndex == currentDayIndex);
}

// Both ways of filling a panel end here, so icon, colour and name always agree on the currency.
// The day counts from 1 here, unlike the index in ShowHardcodeData.
void DailyBonusPanel::ShowBonus(int32_t day, bool gold, int32_t value) {
    if (_dayLabelParams)
        _dayLabelParams->SetParameterValue("value", std::to_string(day));
    SetValueLabel(value, gold ? _goldValueColor : _gemsValueColor);
    GUIHelper::SetAndFitSprite(_bonusIcon.Get(), gold ? GOLD_SPRITE_NAME : GEMS_SPRITE_NAME,
                               _largestIconSize);
    if (_nameLabel)
        _nameLabel->SetTerm(gold ? "Gui/btnGold" : "Gui/btnCrystals");
}

// Neither flag set means a day still to come. If both were set, both state objects would show and
// the label would take the passed colour.
void DailyBonusPanel::SetState(bool passed, bool current) {
    if (_passedStateObj)
        _passedStateObj->SetActive(passed);
    if (_currentStateObj)
        _currentStateObj->SetActive(current);
    if (_nextStateObj)
        _nextStateObj->SetActive(!passed && !current);
    if (_dayLabel)
        _dayLabel->SetColor(passed    ? _passedDayLabelColor
                            : current ? _currentDayLabelColor
                                      : _nextDayLabelColor);
}

void DailyBonusPanel::SetValueLabel(int32_t value, const glm::vec4& color) {
    if (!_bonusLabel)
        return;
    _bonusLabel->SetText(std::to_string(value));
    _bonusLabel->SetColor(color);
}

// The default copy constructor copies the references as they are, so a cloned panel would go on
// pointing at the widgets it was cloned from. A new widget reference in the panel needs its own
// line here.
void DailyBonusPanel::OnCloned(const engine::CloneMap& map) {
    RemapRef(_bonusIcon, map);
    RemapRef(_bonusLabel, map);
    RemapRef(_dayLabel, map);
    RemapRef(_dayLabelParams, map);
    RemapRef(_nameLabel, map);
    RemapRef(_passedStateObj, map);
    RemapRef(_currentStateObj, map);
    RemapRef(_nextStateObj, map);
}

// [SECTION] DailyBonusPopup

DailyBonusPopup::DailyBonusPopup(const DailyBonusPopup& other)
    : PopupInfo(other),
      _bonusPanels(other._bonusPanels),
      adsButton(other.adsButton),
      takeButton(other.takeButton) {}

// Null until Start has found the button component on adsButton.
engine::ui::UIButton* DailyBonusPopup::AdsUIButton() const {
    return adsUIButton.Get();
}

// Looks up what the copy constructor leaves out: the button component of adsButton and the grid on
// its parent. Both stay null if the object or component is missing, and the later uses check for
// that.
void DailyBonusPopup::Start() {
    if (engine::GameObject* ads = adsButton.Get()) {
        adsUIButton = ads->GetComponent<engine::ui::UIButton>();
        if (engine::Transform* parent = ads->transform()->parent())
            grid = parent->gameObject()->GetComponent<engine::ui::UIGrid>();
    }
    if (adsUIButton)
        adsUIButton->SetIsEnabled(true);
}

void DailyBonusPopup::OnEnable() {
    if (!_walkStarted) {
        // Shown again after a popup above it closed: the walk goes on.
        _walkStarted = true;
        _currentBonusItem = 0;
        // The walk runs over this copy and not over the manager's list, because OnResult removes
        // events from that list while the popup is open and would shift the indexes.
        _bonuses.clear();
        auto* events = GameEventsManager::Instance();
        const int count = events->GetCount(GameEventType::DailyBonus);
        for (int i = 0; i < count; ++i)
            if (auto bonus = std::dynamic_pointer_cast<GameDailyBonusEvent>(
                    events->Get(GameEventType::DailyBonus, i)))
                _bonuses.push_back(std::move(bonus));
        // With no bonus pending, this first call already goes to HideDailyBonusPopup.
        UpdateBonusInfo();
    }
    if (!adsButton)
        engine::Log::Error("[DailyBonusPopup] adsButton is null");
    UISounds::PlaySoundByEvent(UIEventTypes::PopupGood_fifth);
}

void DailyBonusPopup::UpdateBonusInfo() {
    if (_currentBonusItem < static_cast<int32_t>(_bonuses.size()))
        UpdateInfo();
    else
        HideDailyBonusPopup();
}

// The caller must have checked _currentBonusItem against the size of _bonuses, as UpdateBonusInfo
// does. For day 3, panels 1 and 2 come out passed, panel 3 gets the event's amounts, and panels 4
// and 5 show their fixed ones as still to come. Day 0, which an event without data gives, marks no
// panel as current and leaves them all to come.
void DailyBonusPopup::UpdateInfo() {
    _currentBonus = _bonuses[static_cast<size_t>(_currentBonusItem)];
    const int32_t gold = _currentBonus->Item("1");
    const int32_t gems = _currentBonus->Item("2");
    const int32_t day = _currentBonus->Item("3");
    for (size_t i = 0; i < _bonusPanels.size(); ++i) {
        DailyBonusPanel* panel = _bonusPanels[i].Get();
        if (!panel)
            continue;
        const int32_t number = static_cast<int32_t>(i) + 1;
        // Panel i stands for day i + 1, so the order in which the template adds the panels
        // matters.
        if (number == day)
            panel->UpdateData(day, gold, gems);
        else
            panel->ShowHardcodeData(number - 1, day - 1);
    }
}

// Polls because a video can become available at any time while the popup is open. Once the button
// is active the early return ends the work, so the grid is laid out again just once, to make room
// for the second button.
void DailyBonusPopup::LateUpdate() {
    engine::GameObject* ads = adsButton.Get();
    if (!ads || ads->activeSelf() || !ADSManager::HaveAds(Torva::ADS::ADSType::DailyBonus))
        return;
    ads->SetActive(true);
    if (grid)
        grid->Reposition();
}

void DailyBonusPopup::GetButtonClicked() {
    ConfirmAndMoveOn(false);
}

void DailyBonusPopup::GetDoubleButtonClicked() {
    // The callback can come after the popup is gone, so it holds a Ref and checks it instead of
    // capturing this.
    ADSManager::Show(Torva::ADS::ADSType::DailyBonus,
                     [self = engine::Ref<DailyBonusPopup>(this)](Torva::ADS::ShowResult result,
                                                                 const std::string&) {
                         DailyBonusPopup* popup = self.Get();
                         if (!popup)
                             return;
                         const bool finished = result == Torva::ADS::ShowResult::Finished;
                         // One finished video uses up the button: it stays disabled for the
                         // remaining bonuses of the walk, since Start is where it gets enabled.
                         if (finished && popup->adsUIButton)
                             popup->adsUIButton->SetIsEnabled(false);
                         // A video that did not finish still confirms the bonus, at its plain
                         // amount, and moves on.
                         popup->OnShowAds(Torva::ADS::ADSType::DailyBonus, finished);
                     });
}

void DailyBonusPopup::OnShowAds(Torva::ADS::ADSType type, bool result) {
    if (type != Torva::ADS::ADSType::DailyBonus)
        return;
    ConfirmAndMoveOn(result);
}

void DailyBonusPopup::ConfirmAndMoveOn(bool doubled) {
    // Empty once the last bonus has been handed over, so a further click or a late video callback
    // does nothing.
    if (!_currentBonus)
        return;
    // The doubling must be set before the event is queued, because the event reads it when its
    // turn comes and it builds the request.
    _currentBonus->SetDouble(doubled);
    GameEventsManager::Instance()->Confirm(_currentBonus);
    // Cleared before moving on: UpdateInfo sets the next bonus, and after the last one the empty
    // pointer is what stops a second confirmation.
    _currentBonus.reset();
    ++_currentBonusItem;
    UpdateBonusInfo();
}

void DailyBonusPopup::HideDailyBonusPopup() {
    // Only the bonuses walked here leave the pending list (all of them are
    // queued); one that arrived meanwhile stays for the next chain.
    auto* events = GameEventsManager::Instance();
    // An event whose confirmation has already finished is no longer in the list, and removing it
    // again has no effect. Those still waiting are sent all the same, since the queue holds them
    // separately.
    for (const auto& bonus : _bonuses)
        events->RemoveFromList(*bonus);
    Destroy();
}

// The button component and the grid need no remapping, because the copy constructor does not copy
// them and Start finds them again.
void DailyBonusPopup::OnCloned(const engine::CloneMap& map) {
    PopupInfo::OnCloned(map);
    for (auto& panel : _bonusPanels)
        RemapRef(panel, map);
    RemapRef(adsButton, map);
    RemapRef(takeButton, map);
}

// [SECTION] Template

namespace {

namespace W = TemplateWidgets;

DailyBonusPanel* BuildPanel(engine::GameObject* parent, int index) {
    const std::string name = "Day" + std::to_string(index + 1);
    // Spaces five panels evenly around the centre: index 0 lands at x = -440, index 2 at 0 and
    // index 4 at 440.
    engine::GameObject* go =
        W::Child(parent, name.c_str(), {-440.0f + 220.0f * static_cast<float>(index), 40.0f, 0.0f});
    auto* panel = go->AddComponent<DailyBonusPanel>();
    // The three state sprites lie on top of each other at the panel's centre, and SetState
    // switches between them.
    panel->_passedStateObj =
        W::Sprite(go, "Passed", {0, 0, 0}, 200, 280, "DayPassed")->gameObject();
    panel->_currentStateObj =
        W::Sprite(go, "Current", {0, 0, 0}, 200, 280, "DayCurrent")->gameObject();
    panel->_nextStateObj = W::Sprite(go, "Next", {0, 0, 0}, 200, 280, "DayNext")->gameObject();
    engine::ui::UILocalize* day = W::Term(go, "DayLabel", {0, 110, 0}, 180, 26, "Popups/txtDay");
    panel->_dayLabel = day->gameObject()->GetComponent<engine::ui::UILabel>();
    // The parameters sit on the same object as the localized day text, whose "value" ShowBonus
    // fills in.
    panel->_dayLabelParams = day->gameObject()->AddComponent<engine::ui::UILocalizeParams>();
    panel->_bonusIcon = W::Sprite(go, "Icon", {0, 20, 0}, 120, 120, "Gold");
    // The icon overlaps the state sprites, so it is given a depth of its own.
    panel->_bonusIcon->SetDepth(2);
    panel->_bonusLabel = W::Label(go, "Value", {0, -70, 0}, 180, 32);
    panel->_nameLabel = W::Term(go, "Name", {0, -110, 0}, 180, 22, "Gui/btnGold");
    return panel;
}

engine::GameObject* BuildDailyBonusPopup() {
    engine::GameObject* root = W::Root("DailyBonusPopup");
    auto* popup = root->AddComponent<DailyBonusPopup>();
    popup->SetCurrentType(PopupType::DailyBonusPopup);
    W::Sprite(root, "Back", {0, 0, 0}, 1200, 640, "PopupBack");
    W::Term(root, "Title", {0, 270, 0}, 1000, 40, "Popups/txtDailyBonusTitle");
    for (int i = 0; i < 5; ++i)
        popup->_bonusPanels.emplace_back(BuildPanel(root, i));
    // Both buttons are created at the same position and the grid spreads them out: cells of 320
    // leave a gap of 40 between buttons 280 wide. Start finds this grid as the parent of
    // adsButton, so the button has to stay its direct child.
    engine::GameObject* buttons = W::Child(root, "Buttons", {0, -230, 0});
    auto* grid = buttons->AddComponent<engine::ui::UIGrid>();
    grid->cellWidth = 320.0f;
    engine::ui::UIButton* take = W::Button(buttons, "BtnTake", {0, 0, 0}, 280, 90, "BtnGreen",
                                           popup, &DailyBonusPopup::GetButtonClicked);
    W::Caption(take)->SetTerm("Popups/btnTakeDailyBonus");
    popup->takeButton = take->gameObject();
    engine::ui::UIButton* ads = W::Button(buttons, "BtnDouble", {0, 0, 0}, 280, 90, "BtnYellow",
                                          popup, &DailyBonusPopup::GetDoubleButtonClicked);
    W::Caption(ads)->SetTerm("Popups/btnDoubleDailyBonus");
    popup->adsButton = ads->gameObject();
    popup->adsButton->SetActive(false);  // until a video is available
    return root;
}

}  // namespace

// Hands over the builder function itself; nothing is built by this call.
void DailyBonusPopup::RegisterTemplate() {
    RegisterPopupTemplate(PopupType::DailyBonusPopup, &BuildDailyBonusPopup);
}

}  // namespace GameUI
