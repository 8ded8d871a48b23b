/*
 * Keeps the single set of HUD hooks and declares two groups of them to the wiring, each with a
 * test that holds once all hooks of the group are filled.
 */
#include "game/battle/mode_hud.h"

#include "engine/core/statics.h"
#include "game/foundation/wiring.h"

namespace {

// Built on first use, so initialisers in other files may call it in whatever order they run. The
// reset empties every hook; the UI has to install them again afterwards.
ModeHud& Storage() {
    static ModeHud hooks;
    static const engine::StaticReset reset{"ModeHud.Hooks", [] { hooks = ModeHud{}; }};
    return hooks;
}

// The array exists only so that DeclareSlot runs during static initialisation. The tests read
// Storage() when called, not a copy taken here.
[[maybe_unused]] const bool kDeclared[] = {
    // The centre message, the HUD's set-up and the battle-state machine.
    Wiring::DeclareSlot("ModeHud::Hooks", "battle_ui",
                        [] {
                            const ModeHud& h = Storage();
                            return h.isMessagePanelActive && h.showCenterMessage &&
                                   h.hideCenterMessage && h.setCenterMessageParameters &&
                                   h.isInited && h.init && h.setZombieMode;
                        }),
    // The HUD's flag and control-point panels.
    Wiring::DeclareSlot("ModeHud::PanelHooks", "battle_ui",
                        [] {
                            const ModeHud& h = Storage();
                            return h.setTeamFlagState && h.changeFlagPanelObjectState &&
                                   h.changePointPanelObjectState && h.changePointState &&
                                   h.setPointProgress && h.setPointTeam;
                        }),
};

}  // namespace

ModeHud& ModeHud::Hooks() {
    return Storage();
}
