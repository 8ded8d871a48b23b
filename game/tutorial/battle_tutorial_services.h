#pragma once
// What the battle tutorial gives the layers below and the program's set-up:
// its templates, and the tutorial flag the battle HUD reads.

class BattleTutorialServices {
public:
    static void Install();
};
