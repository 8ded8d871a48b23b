/*
 * Shows a level-up with its reward and has the player confirm it. The popup is built once as a
 * template and cloned; each clone is given an event, confirms it through the events manager, and
 * on the processing signal moves to the next chained level event or closes.
 */
#include "game/progression/new_level_popup.h"

#include <string>

#include "engine/ui/ui_button.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_localize.h"
#include "game/foundation/configuration.h"
#include "game/progression/game_events.h"
#include "game/ui/popup_manager.h"
#include "game/ui/ref_remap.h"
#include "game/ui/stock_popup_templates.h"
#include "game/ui/template_widgets.h"
#include "game/ui/ui_sounds.h"

namespace GameUI {

// The copied references still point at the source's widgets until OnCloned remaps them. The
// current event and the subscription are not copied.
NewLevelPopup::NewLevelPopup(const NewLevelPopup& other)
    : PopupInfo(other),
      _levelLabel(other._levelLabel),
      _rewardLabel(other._rewardLabel),
      _confirmBtn(other._confirmBtn) {}

void NewLevelPopup::Awake() {
    _processingDone = GameEventsManager::Instance()->OnEventProcessingDone.Subscribe(
        engine::Bind(this, &NewLevelPopup::OnEventProcessingDone));
}

void NewLevelPopup::OnDestroy() {
    _processingDone.Reset();
    PopupInfo::OnDestroy();
}

void NewLevelPopup::OnEnable() {
    UISounds::PlaySoundByEvent(UIEventTypes::PopupGood_fifth);
}

// A null event marks the end of the chain and closes the popup.
void NewLevelPopup::ProcessNewLvlData(std::shared_ptr<GameNewLvlEvent> event) {
    if (!event) {
        Destroy();
        return;
    }
    _current = std::move(event);
    FillView(*_current);
}

void NewLevelPopup::FillView(const GameNewLvlEvent& event) {
    if (_levelLabel)
        _levelLabel->SetText(std::to_string(event.Level));
    if (_rewardLabel)
        _rewardLabel->SetText(std::to_string(Configuration::LEVEL_UP_REWARD()));
    if (_confirmBtn)
        _confirmBtn->SetIsEnabled(true);
}

// The button is switched off after confirming, so the same event is not confirmed twice by
// clicking; FillView switches it on again for the next one.
void NewLevelPopup::OnButtonClicked() {
    if (!_current)
        return;
    GameEventsManager::Instance()->Confirm(_current);
    if (_confirmBtn)
        _confirmBtn->SetIsEnabled(false);
}

// The signal comes for every kind of event, and the type check is what makes the static_cast
// valid.
void NewLevelPopup::OnEventProcessingDone(bool, const std::string&, GameEvent& event) {
    if (event.Type != GameEventType::NewLevel)
        return;
    auto& level = static_cast<GameNewLvlEvent&>(event);
    ProcessNewLvlData(level.NextNewLvlEvent);
}

// Without this remapping a clone would write its texts into the template's labels.
void NewLevelPopup::OnCloned(const engine::CloneMap& map) {
    PopupInfo::OnCloned(map);
    RemapRef(_levelLabel, map);
    RemapRef(_rewardLabel, map);
    RemapRef(_confirmBtn, map);
}

namespace {

// The popup component is added before the widgets because the button needs it as the target of its
// click handler.
engine::GameObject* BuildNewLevelPopup() {
    namespace W = TemplateWidgets;
    engine::GameObject* root = W::Root("NewLevelPopup");
    auto* popup = root->AddComponent<NewLevelPopup>();
    popup->SetCurrentType(PopupType::NewLevelPopup);
    W::Sprite(root, "Back", {0.0f, 0.0f, 0.0f}, 700, 460, "PopupBack");
    W::Term(root, "Title", {0.0f, 170.0f, 0.0f}, 640, 40, "Popups/txtNewLevelTitle");
    popup->_levelLabel = W::Label(root, "Level", {0.0f, 70.0f, 0.0f}, 300, 72);
    W::Term(root, "RewardTitle", {0.0f, -20.0f, 0.0f}, 640, 28, "Popups/txtNewLevelReward");
    W::Sprite(root, "RewardIcon", {-60.0f, -80.0f, 0.0f}, 56, 56, "IconContrabucks");
    popup->_rewardLabel = W::Label(root, "Reward", {40.0f, -80.0f, 0.0f}, 200, 36);
    popup->_confirmBtn = W::Button(root, "BtnOk", {0.0f, -170.0f, 0.0f}, 260, 90, "BtnGreen", popup,
                                   &NewLevelPopup::OnButtonClicked);
    W::Caption(popup->_confirmBtn.Get())->SetTerm("Gui/btnOk");
    return root;
}

}  // namespace

void NewLevelPopup::RegisterTemplate() {
    RegisterPopupTemplate(PopupType::NewLevelPopup, &BuildNewLevelPopup);
}

}  // namespace GameUI
