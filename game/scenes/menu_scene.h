#pragma once
// The scene "Menu": the UI root with the window manager, its blocker and
// fader, the head bar, the home and settings windows, and the scene manager
// that walks the pre-home popup chain.

namespace game::scenes {

void BuildMenuScene();

}  // namespace game::scenes
