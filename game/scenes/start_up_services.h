#pragma once
// Fills the hooks through which foundation and start-up code reach the
// subsystems above them: the platform's ads, analytics and silent sign-in,
// the connection hub's silence, the game restarts asked for by the hub and
// the platform services, and the restart steps of the subsystems built.
// The client program calls it once before the first scene.

namespace game::scenes {

void InstallStartUpServices();

}  // namespace game::scenes
