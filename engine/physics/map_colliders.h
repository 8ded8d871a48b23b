#pragma once
// Scene objects with colliders from map data: one object per map object,
// named, layered and placed as the map says, parented as its tree says.
// A shape becomes the matching collider ("enabled" is the collider's flag);
// an object without a shape is a plain object ("enabled" is its active
// flag). Returns the map's first root (null for a map without objects).

#include "engine/maps/map_data.h"

namespace engine {

class GameObject;
class Transform;

GameObject* BuildMapObjects(const maps::MapData& map, Transform* parent = nullptr);

}  // namespace engine
