#pragma once
// What the battle UI gives the layers below it: the battle UI root the map
// loader builds, the HUD state machine the roster drives, the HUD the
// soldier, its cameras and the effects reach, and its parts of a game
// restart. The program's set-up calls Install once.

class BattleUiServices {
public:
    static void Install();
    // The game modes' calls on the HUD (mode_hud_install.cpp).
    static void InstallModeHud();
};
