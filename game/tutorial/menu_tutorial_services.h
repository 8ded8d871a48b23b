#pragma once
// What the lower layers take from the tutorials: whether the battle
// tutorial runs (the battle HUD asks), the hand-over to the menu tutorial
// once the menu has loaded after the battle tutorial was left early, and
// the settings' replay, which turns that hand-over off for the process.

namespace MenuTutorial {

void Install();

// False once the settings' replay of the battle tutorial was asked for.
bool HandOverOn();

}  // namespace MenuTutorial
