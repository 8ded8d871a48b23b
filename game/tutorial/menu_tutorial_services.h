#pragma once
// The hand-over from the battle tutorial: on unless the settings' replay of
// the battle tutorial turned it off for the process.

namespace MenuTutorial {

bool HandOverOn();

}  // namespace MenuTutorial
