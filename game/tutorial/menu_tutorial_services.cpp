#include "game/tutorial/menu_tutorial_services.h"

#include "engine/core/game_object.h"
#include "engine/core/scenes.h"
#include "engine/core/statics.h"
#include "game/battle_ui/game_hud.h"
#include "game/battle_ui/game_windows_manager.h"
#include "game/foundation/scenes_names.h"
#include "game/menu/settings_other_tab.h"
#include "game/tutorial/menu_tutorial_template.h"

namespace MenuTutorial {

namespace {

bool& HandOver() {
    static bool on = true;
    static const engine::StaticReset reset{"MenuTutorial.handOver", [] { on = true; }};
    return on;
}

}  // namespace

bool HandOverOn() {
    return HandOver();
}

void Install() {
    // The battle tutorial runs exactly while its scene is the active one.
    GameHUD::TutorialActiveSlot() = [] {
        return engine::Scenes::ActiveSceneName() == ScenesNames::Training;
    };
    GameUI::GameMenuWindow::TutorialLeftSlot() = [] { StartAfterBattleTutorial(); };
    GameUI::SettingsOtherTab::OnTutorialReplay += [] { HandOver() = false; };
}

}  // namespace MenuTutorial
