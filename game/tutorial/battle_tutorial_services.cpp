#include "game/tutorial/battle_tutorial_services.h"

#include "engine/core/game_object.h"
#include "game/battle_ui/game_hud.h"
#include "game/battle_ui/game_windows_manager.h"
#include "game/foundation/tutorial_flag.h"
#include "game/menu/settings_other_tab.h"
#include "game/tutorial/battle_tutorial_manager.h"
#include "game/tutorial/tutorial_soldier_assembly.h"

void BattleTutorialServices::Install() {
    TutorialSoldierAssembly::Register();
    GameHUD::TutorialActiveSlot() = [] { return TutorialFlag::Active(); };
    // A replay from the settings ends in the menu without the hand-over.
    GameUI::SettingsOtherTab::OnTutorialReplay +=
        [] { TutorialManager::showMenuTutorAfter() = false; };
    // Leaving early through the in-battle menu hands over once the menu
    // has loaded, as the end of the last lesson does.
    GameUI::GameMenuWindow::TutorialLeftSlot() = [] { TutorialManager::HandOver(); };
}
