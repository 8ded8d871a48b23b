// The game modes' calls on the HUD: the centre message of the waiting pass,
// the HUD's set-up, the zombie round's phases and the flag and
// control-point panels.

#include "engine/core/game_object.h"
#include "game/battle/mode_hud.h"
#include "game/battle_ui/battle_ui_services.h"
#include "game/battle_ui/game_hud.h"
#include "game/battle_ui/game_ui_manager.h"
#include "game/battle_ui/hud_controller.h"
#include "game/battle_ui/hud_manager.h"

namespace {

// Looks the HUD up afresh on each call instead of keeping a pointer, and gives null while there is
// no UI manager, so callers have to test the result.
GameUI::HUDManager* Hud() {
    GameUI::GameUIManager* root = GameUI::GameUIManager::Instance();
    return root ? root->HUD() : nullptr;
}

}  // namespace

// Each hook finds its target when it is called, not here, so the hooks can be installed before a
// HUD exists. Until then the actions do nothing and the queries answer false.
void BattleUiServices::InstallModeHud() {
    ModeHud& h = ModeHud::Hooks();
    h.isMessagePanelActive = [] {
        GameUI::HUDManager* hud = Hud();
        return hud && hud->IsMessagePanelActive();
    };
    // The mode passes the message type as a plain integer. The cast does not check it, so the
    // number has to match a CenterMessageType value.
    h.showCenterMessage = [](int32_t type) {
        if (GameUI::HUDManager* hud = Hud())
            hud->ShowCenterMessage(static_cast<GameUI::CenterMessageType>(type), nullptr, nullptr);
    };
    h.hideCenterMessage = [] {
        if (GameUI::HUDManager* hud = Hud())
            hud->HideCenterMessage();
    };
    h.setCenterMessageParameters = [](const std::vector<std::string>& parameters) {
        if (GameUI::HUDManager* hud = Hud())
            hud->SetCenterMessageParameters(parameters);
    };
    // False means either that the HUD is not set up or that there is none. Since init does nothing
    // without a HUD, a caller can't take a call to it as proof of set-up and should ask again.
    h.isInited = [] {
        GameUI::HUDManager* hud = Hud();
        return hud && hud->IsInited();
    };
    h.init = [] {
        if (GameUI::HUDManager* hud = Hud())
            hud->Init();
    };
    // The flag and control-point panels.
    auto controller = []() -> GameUI::HUDController* {
        GameUI::HUDManager* hud = Hud();
        return hud ? hud->Controller() : nullptr;
    };
    // The lookup is captured by value because the hooks outlive this function; a reference to the
    // local lambda would dangle.
    h.setTeamFlagState = [controller](ScoreTeam::FlagState state, int32_t team) {
        if (GameUI::HUDController* c = controller())
            c->SetTeamFlagState(state, team);
    };
    h.changeFlagPanelObjectState = [controller](bool shown) {
        if (GameUI::HUDController* c = controller())
            c->SetFlagPanelShown(shown);
    };
    h.changePointPanelObjectState = [controller](bool shown) {
        if (GameUI::HUDController* c = controller())
            c->SetPointPanelShown(shown);
    };
    h.changePointState = [controller](const std::string& letter, bool shown) {
        if (GameUI::HUDController* c = controller())
            c->ChangePointState(letter, shown);
    };
    h.setPointProgress = [controller](int32_t team, const std::string& letter, float progress) {
        if (GameUI::HUDController* c = controller())
            c->SetPointProgress(team, letter, progress);
    };
    h.setPointTeam = [controller](const std::string& letter, int32_t team) {
        if (GameUI::HUDController* c = controller())
            c->SetPointTeam(letter, team);
    };
    // The phase goes to GameHUD, which has its own instance and does not depend on the HUD
    // manager. The byte is cast unchecked and must be a ZombieMode value.
    h.setZombieMode = [](uint8_t code) {
        if (GameHUD* state = GameHUD::Instance())
            state->SetZombieMode(static_cast<ZombieMode>(code));
    };
}
