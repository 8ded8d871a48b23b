/*
 * Passes on what TutorialManager reports at each call, storing nothing.
 */
#include "game/tutorial/menu_tutorial_services.h"

#include "game/tutorial/battle_tutorial_manager.h"

namespace MenuTutorial {

bool HandOverOn() {
    return TutorialManager::showMenuTutorAfter();
}

}  // namespace MenuTutorial
