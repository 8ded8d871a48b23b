#pragma once
// The settings of a room to create, opened from the create-room tab: player
// count (the map's counts), round duration and friendly fire, edited in the
// tab's own setting so the choices outlive the window. The only-pistols
// toggle is shown and does nothing. The window always opens on the first
// round duration, whatever the setting holds.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/object.h"
#include "game/matchmaking/my_room_setting.h"
#include "game/ui/ui_toggle.h"
#include "game/ui/window_base.h"

namespace engine::ui {
class UILabel;
}

namespace GameUI {

class BattleSettingsWindow : public SimpleWindowBase {
public:
    struct ComplexUITogglePartLabels {
        engine::Ref<engine::ui::UILabel> _onLabel;
        engine::Ref<engine::ui::UILabel> _offLabel;
        void Fill(const std::string& text);
    };

    BattleSettingsWindow() = default;
    // A copy starts unsubscribed.
    BattleSettingsWindow(const BattleSettingsWindow& other)
        : SimpleWindowBase(other),
          _maxPlayersCountToggle(other._maxPlayersCountToggle),
          _maxPlayersCountLabels(other._maxPlayersCountLabels),
          _friendlyFireToggle(other._friendlyFireToggle),
          _onlyPistolsToggle(other._onlyPistolsToggle),
          _roundTimeToggle(other._roundTimeToggle),
          _roundTimeLabels(other._roundTimeLabels) {}

    engine::Ref<Additional::ComplexUIToggle> _maxPlayersCountToggle;
    std::vector<ComplexUITogglePartLabels> _maxPlayersCountLabels;
    engine::Ref<Additional::UIToggle> _friendlyFireToggle;
    engine::Ref<Additional::UIToggle> _onlyPistolsToggle;
    engine::Ref<Additional::ComplexUIToggle> _roundTimeToggle;
    std::vector<ComplexUITogglePartLabels> _roundTimeLabels;

    void Init(std::shared_ptr<MyRoomSetting> roomSettings);
    void OnFriendlyFireStateToggled();
    void OnOnlyPistolsStateToggled() {}
    const std::shared_ptr<MyRoomSetting>& RoomSettings() const { return _roomSettings; }

protected:
    void Start() override;
    void OnDestroy() override;

private:
    void Fill();

    std::shared_ptr<MyRoomSetting> _roomSettings;
    engine::Subscriptions _subscriptions;
};

}  // namespace GameUI
