#include "game/tutorial/battle_tutorial_services.h"

#include "engine/core/game_object.h"
#include "game/battle_ui/game_hud.h"
#include "game/battle_ui/game_windows_manager.h"
#include "game/foundation/tutorial_flag.h"
#include "game/menu/settings_other_tab.h"
#include "game/soldier/control/soldier_hooks.h"
#include "game/tutorial/battle_tutorial_manager.h"
#include "game/tutorial/tutorial_hud_state.h"
#include "game/tutorial/tutorial_soldier_assembly.h"

void BattleTutorialServices::Install() {
    TutorialSoldierAssembly::Register();
    GameHUD::TutorialActiveSlot() = [] { return TutorialFlag::Active(); };
    // While the tutorial runs the soldier reads the tutorial's HUD; the
    // battle's otherwise.
    SoldierHooks::HudSlot() = [battle = SoldierHooks::HudSlot()]() -> SoldierHud* {
        if (TutorialFlag::Active())
            if (TutorialHUDManager* hud = TutorialHUDManager::Instance())
                return hud;
        return battle ? battle() : nullptr;
    };
    // A replay from the settings ends in the menu without the hand-over.
    GameUI::SettingsOtherTab::OnTutorialReplay +=
        [] { TutorialManager::showMenuTutorAfter() = false; };
    // Leaving early through the in-battle menu hands over once the menu
    // has loaded, as the end of the last lesson does.
    GameUI::GameMenuWindow::TutorialLeftSlot() = [] { TutorialManager::HandOver(); };
}
