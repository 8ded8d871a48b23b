/*
 * Binds the window's toggles to a shared room setting. Init stores the setting and fills the
 * controls from it; the handlers subscribed in Start and the friendly-fire callback write the
 * player's choices back into that same object. The handlers look at _roomSettings when they run,
 * so Start may come before Init, and a later Init redirects them to the new setting.
 */
#include "game/matchmaking/battle_settings_window.h"

#include "engine/ui/ui_label.h"
#include "game/matchmaking/map.h"

namespace GameUI {

void BattleSettingsWindow::ComplexUITogglePartLabels::Fill(const std::string& text) {
    if (_onLabel)
        _onLabel->SetText(text);
    if (_offLabel)
        _offLabel->SetText(text);
}

void BattleSettingsWindow::Start() {
    if (_maxPlayersCountToggle)
        _subscriptions +=
            _maxPlayersCountToggle->OnToggleEnabled.Subscribe([this](int32_t i, int32_t) {
                if (_roomSettings)
                    _roomSettings->SetSelectPlayerIndex(i);
            });
    if (_roundTimeToggle)
        _subscriptions += _roundTimeToggle->OnToggleEnabled.Subscribe([this](int32_t i, int32_t) {
            if (_roomSettings)
                _roomSettings->SetTimeLimitIndex(static_cast<int16_t>(i));
        });
}

void BattleSettingsWindow::OnDestroy() {
    // The handlers capture this, so they must not outlive the window.
    _subscriptions.Clear();
}

void BattleSettingsWindow::Init(std::shared_ptr<MyRoomSetting> roomSettings) {
    _roomSettings = std::move(roomSettings);
    Fill();
}

void BattleSettingsWindow::Fill() {
    if (!_roomSettings)
        return;
    if (_friendlyFireToggle)
        _friendlyFireToggle->SetState(_roomSettings->FriendlyFire);
    if (_onlyPistolsToggle)
        _onlyPistolsToggle->SetState(false);
    if (_maxPlayersCountToggle)
        _maxPlayersCountToggle->EnableByIndex(_roomSettings->SelectPlayerIndex());
    if (_roundTimeToggle)
        _roundTimeToggle->EnableByIndex(0);
    const auto& map = _roomSettings->Map();
    // A setting without a map counts as having no player counts, which hides every option below.
    const size_t counts = map ? map->AvailPlayers.size() : 0;
    // Runs over the labels, not the counts, so counts beyond the last label are not shown. With
    // seven labels and a map offering three counts, options 0 to 2 get a text and 3 to 6 are
    // hidden.
    for (size_t i = 0; i < _maxPlayersCountLabels.size(); ++i) {
        const bool shown = i < counts;
        if (shown)
            _maxPlayersCountLabels[i].Fill(map->AvailPlayers[i]);
        if (_maxPlayersCountToggle)
            _maxPlayersCountToggle->SetVisibleStateByIndex(static_cast<int32_t>(i), shown);
    }
    const auto& durations = _roomSettings->RoundDurations();
    for (size_t i = 0; i < _roundTimeLabels.size(); ++i) {
        const bool shown = i < durations.size();
        if (shown)
            _roundTimeLabels[i].Fill(std::to_string(durations[i]));
        if (_roundTimeToggle)
            _roundTimeToggle->SetVisibleStateByIndex(static_cast<int32_t>(i), shown);
    }
}

void BattleSettingsWindow::OnFriendlyFireStateToggled() {
    if (_roomSettings && _friendlyFireToggle)
        _roomSettings->FriendlyFire = _friendlyFireToggle->State();
}

}  // namespace GameUI
