#pragma once
// The battle UI's templates: the UI root object the battle map loader asks
// for at BattleSceneLoader::BATTLE_UI_ROOT (the battle-state machine and the
// UI root with the templates of the HUD, its tables and the centre message)
// and the popups of the battle's sequences under the popup manager's path.

#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "game/battle_ui/game_windows_manager.h"

namespace GameUI {

// Puts the in-battle window stack on its object as the UI root wakes: the
// stack itself is made fresh for each battle, never copied from a template.
class GameWindowsSetUp final : public engine::Component {
public:
    GameWindowsSetUp() = default;
    GameWindowsSetUp(const GameWindowsSetUp&) = default;

    engine::Ref<engine::GameObject> blocker, fader, panel;
    engine::Ref<GameHead> head;
    std::vector<engine::Ref<WindowBase>> windowTemplates;

protected:
    void Awake() override;
    void OnCloned(const engine::CloneMap& map) override;
};

// The UI root object with its camera, safe area and window stack; inactive.
engine::GameObject* BuildInGameUIRoot();
// The battle-state machine and the UI root on one object; inactive.
engine::GameObject* BuildGameUIManager();
void RegisterBattleUiTemplates();
// The battle HUD's template under `parent`, inactive.
engine::GameObject* BuildHudTemplate(engine::GameObject* parent);

}  // namespace GameUI
