#pragma once
// The battle maps as scenes: every map under the data folder's "maps" is a
// scene of its system name, the one the battle's scene loader asks for. The
// scene holds the map's geometry as colliders; the gate doors are left to
// the roster, which builds them as moving doors from the same data.

#include <string>
#include <vector>

namespace game::scenes {

// The system names registered; with `keepRegistered`, a name that already
// has a scene keeps it (and is not listed).
std::vector<std::string> RegisterMapScenes(bool keepRegistered = false);

// Builds the named map's scene objects into the current scene; false (with
// a logged error) when its data cannot be read.
bool BuildMapScene(const std::string& systemName);

}  // namespace game::scenes
