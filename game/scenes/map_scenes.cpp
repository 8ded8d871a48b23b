/*
 * Turns the map files on disk into scenes that can be loaded by name. Registration only lists the
 * names and stores a builder for each; a map's data is read when its builder runs BuildMapScene,
 * which creates the objects and then takes the gate doors out.
 */
#include "game/scenes/map_scenes.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scenes.h"
#include "engine/core/transform.h"
#include "engine/maps/map_data.h"
#include "engine/physics/map_colliders.h"
#include "engine/resources/resources.h"

namespace game::scenes {
namespace {

std::filesystem::path MapsFolder() {
    return engine::Resources::DataFolder() / "maps";
}

// The path of object `index` below the map's root, as Transform::Find reads it.
std::string PathBelowRoot(const engine::maps::MapData& map, int32_t index) {
    // Climbs from the object through its parents, putting each name in front, and stops at the
    // root without adding it: a door under "Gates" gives "Gates/Door", the root itself an empty
    // path.
    std::string path;
    for (int32_t at = index; at >= 0; at = map.objects[static_cast<size_t>(at)].parent) {
        if (map.objects[static_cast<size_t>(at)].parent < 0)
            break;
        const std::string& name = map.objects[static_cast<size_t>(at)].name;
        path = path.empty() ? name : name + "/" + path;
    }
    return path;
}

}  // namespace

bool BuildMapScene(const std::string& systemName) {
    std::string error;
    const auto map =
        engine::maps::ReadMapFile(engine::maps::MapFile(MapsFolder(), systemName), &error);
    if (!map) {
        engine::Log::Error("[MapScene] {0}: {1}", systemName, error);
        return false;
    }
    engine::GameObject* root = engine::BuildMapObjects(*map);
    if (!root)
        return true;
    // A static copy of a door would stand in the gate after it opens.
    for (const engine::maps::Gate& gate : map->gates) {
        const int32_t door = map->Find(gate.door);
        // A door that the map lacks is skipped, and so is one that is a root object, for which the
        // path would be empty.
        if (door < 0 || map->objects[static_cast<size_t>(door)].parent < 0)
            continue;
        if (engine::Transform* t = root->transform()->Find(PathBelowRoot(*map, door)))
            engine::DestroyImmediate(t->gameObject());
    }
    return true;
}

std::vector<std::string> RegisterMapScenes(bool keepRegistered) {
    std::vector<std::string> registered;
    for (const std::string& name : engine::maps::ListMaps(MapsFolder())) {
        if (keepRegistered && engine::Scenes::CanLoad(name))
            continue;
        // The name is captured by copy because the list it comes from is gone when the builder
        // runs.
        engine::Scenes::Register(name, [name] { BuildMapScene(name); });
        registered.push_back(name);
    }
    return registered;
}

}  // namespace game::scenes
