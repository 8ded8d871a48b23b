/*
 * Turns map data into scene objects in one pass, in the map's own order. BuildMapObjects creates
 * and places an object, then AddShape gives it a collider when the map entry has a shape. The list
 * of objects made so far is what later entries use to find their parent.
 */
#include "engine/physics/map_colliders.h"

#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/physics/collider.h"

namespace engine {

namespace {

Collider* AddShape(GameObject* o, const maps::Shape& s) {
    using Kind = maps::Shape::Kind;
    switch (s.kind) {
        case Kind::Box: {
            auto* c = o->AddComponent<BoxCollider>();
            c->SetSize(s.size);
            c->SetCenter(s.center);
            return c;
        }
        case Kind::Sphere: {
            auto* c = o->AddComponent<SphereCollider>();
            c->SetRadius(s.radius);
            c->SetCenter(s.center);
            return c;
        }
        case Kind::Capsule: {
            auto* c = o->AddComponent<CapsuleCollider>();
            c->SetRadius(s.radius);
            c->SetHeight(s.height);
            c->SetCenter(s.center);
            return c;
        }
        case Kind::Mesh: {
            auto* c = o->AddComponent<MeshCollider>();
            // A mesh gets its offset baked into a copy of the vertices, so the map data stays as
            // it was: centre (0, 1, 0) turns vertex (2, 0, 0) into (2, 1, 0).
            std::vector<glm::vec3> vertices = s.vertices;
            for (glm::vec3& v : vertices)
                v += s.center;
            c->SetMesh(std::move(vertices), s.triangles);
            return c;
        }
        case Kind::None:
            break;
    }
    return nullptr;
}

}  // namespace

GameObject* BuildMapObjects(const maps::MapData& map, Transform* parent) {
    std::vector<GameObject*> made;
    made.reserve(map.objects.size());
    GameObject* first = nullptr;
    for (const maps::MapObject& m : map.objects) {
        // A parent must stand earlier in the list than its children: entry 3 may name 0 to 2. A
        // negative index is a root, placed under the caller's parent.
        Transform* up = m.parent >= 0 ? made[static_cast<size_t>(m.parent)]->transform() : parent;
        GameObject* o = GameObject::Create(m.name, up);
        o->SetLayer(m.layer);
        o->transform()->SetLocalPosition(m.position);
        o->transform()->SetLocalEulerAngles(m.rotation);
        if (Collider* c = AddShape(o, m.shape)) {
            c->SetIsTrigger(m.trigger);
            c->SetEnabled(m.enabled);
        } else if (!m.enabled) {
            o->SetActive(false);
        }
        if (!first && m.parent < 0)
            first = o;
        made.push_back(o);
    }
    return first;
}

}  // namespace engine
