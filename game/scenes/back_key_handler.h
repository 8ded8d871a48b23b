#pragma once
// The back key's prompts, for the scene switcher: outside a game scene it
// asks whether to quit ("Popups/txtExitPopup") and quits on yes; in a game
// scene (the battle tutorial, the exit scene, every battle map) it asks
// whether to leave ("Popups/txtExitToMenuPopup"), and on yes leaves at once
// when nothing has been earned yet or the round is over, else asks again
// with the leave-battle popup, showing what staying to the end would earn.

#include <cstdint>
#include <string_view>

class BackKeyHandler {
public:
    // Makes this the scene switcher's back-key handler.
    static void Install();
    // A frame in which the back key went down.
    static void OnBackKey();

    static bool IsGameScene(std::string_view sceneName);

    // The battle states the prompts look at (GameHUD.GameState).
    static constexpr int32_t TimeOver = 3;
    static constexpr int32_t TimeOverReady = 4;
};
