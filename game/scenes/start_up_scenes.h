#pragma once
// The scenes of the start-up road and the exit scene, registered with the
// engine by name: "FirstLoadingPerfomance" (the terms panel, the calibration
// and its controller), "FirstLoadingAuth", "FirstLoadingMain" (where the
// main loading chain runs), "LoadingBattle", "UnloadBattleScene", "Menu" and
// one scene per battle map (map_scenes.h). Registering also makes the
// back-key prompts the scene switcher's.

namespace game::scenes {

// With `keepRegistered`, a name that already has a scene keeps it.
void RegisterStartUpScenes(bool keepRegistered = false);

}  // namespace game::scenes
