/*
 * Turns a map's data into the BattleMap a room plays on: spawns, pickups, flags, points, gates,
 * outer bounds and two sight tests. MapRulesOf keeps each blocking object as a Solid with an
 * inverse matrix and a world box; the sight functions it stores walk that list, and Blocks rejects
 * by box before testing the exact shape. PlaceFault needs the finished bounds and sight function
 * to judge where feet may be. MapFolder builds the rules on first request under a lock and hands
 * the same shared const object to later callers.
 */
#include "backend/battle/map_rules.h"

#include "backend/battle/weapon_rules.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/mat4x4.hpp>

namespace backend::battle {
namespace {

using engine::maps::MapData;
using engine::maps::Shape;

// One blocking object, prepared for repeated segment tests. The kind decides which size fields are
// filled; the others keep their defaults, so each case in Blocks may read only its own.
struct Solid {
    Shape::Kind kind;
    // World to shape space with the shape's centre at the origin, which lets the tests use extents
    // symmetric about zero.
    glm::mat4 toLocal;
    glm::vec3 half{0};  // box
    float radius = 0;
    float axisHalf = 0;  // capsule: half the straight part
    std::vector<glm::vec3> vertices;
    std::vector<uint32_t> triangles;
    glm::vec3 worldMin{0}, worldMax{0};
    int32_t gate = -1;  // the team gate whose leaf this is
};

// Whether the segment p + t d, t in [0, 1], meets the box [lo, hi].
bool SegmentBox(const glm::vec3& p, const glm::vec3& d, const glm::vec3& lo, const glm::vec3& hi) {
    // Clips t to the slab between the two faces of each axis; whatever is left after three axes
    // lies inside the box. With p.x = -2, d.x = 4 and faces at -1 and 1, a is 0.25 and b is 0.75.
    float t0 = 0, t1 = 1;
    for (int axis = 0; axis < 3; ++axis) {
        // A segment along the face planes would divide by almost zero, so here it only has to
        // start between them.
        if (std::abs(d[axis]) < 1e-9f) {
            if (p[axis] < lo[axis] || p[axis] > hi[axis])
                return false;
            continue;
        }
        float a = (lo[axis] - p[axis]) / d[axis];
        float b = (hi[axis] - p[axis]) / d[axis];
        if (a > b)
            std::swap(a, b);
        t0 = std::max(t0, a);
        t1 = std::min(t1, b);
        if (t0 > t1)
            return false;
    }
    return true;
}

// Squared distance between segments [p1, q1] and [p2, q2].
float SegmentSegment(const glm::vec3& p1, const glm::vec3& q1, const glm::vec3& p2,
                     const glm::vec3& q2) {
    const glm::vec3 d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
    const float a = glm::dot(d1, d1), e = glm::dot(d2, d2), f = glm::dot(d2, r);
    float s = 0, t = 0;
    // Zero-length segments count as points, and are sorted out first to keep a and e from dividing
    // as zero. Blocks passes such a point for a sphere.
    if (a <= 1e-9f && e <= 1e-9f)
        return glm::dot(r, r);
    if (a <= 1e-9f) {
        t = std::clamp(f / e, 0.0f, 1.0f);
    } else {
        const float c = glm::dot(d1, r);
        if (e <= 1e-9f) {
            s = std::clamp(-c / a, 0.0f, 1.0f);
        } else {
            const float b = glm::dot(d1, d2), denom = a * e - b * b;
            // Nearest point of the two endless lines, with s clamped to the first segment.
            // Parallel lines have no single nearest pair, so s starts at 0 and t follows from it.
            s = denom > 1e-9f ? std::clamp((b * f - c * e) / denom, 0.0f, 1.0f) : 0.0f;
            t = (b * s + f) / e;
            // t ran past an end of the second segment, so it is pinned there and s worked out
            // again for that end. For (0,0,0)-(4,0,0) and (1,3,0)-(1,5,0), t comes out as -1.5 and
            // becomes 0, s is 0.25 and the squared distance 9.
            if (t < 0) {
                t = 0;
                s = std::clamp(-c / a, 0.0f, 1.0f);
            } else if (t > 1) {
                t = 1;
                s = std::clamp((b - c) / a, 0.0f, 1.0f);
            }
        }
    }
    const glm::vec3 gap = (p1 + d1 * s) - (p2 + d2 * t);
    return glm::dot(gap, gap);
}

// Möller-Trumbore test: solves for the barycentric u and v of the crossing and for t along the
// segment. The sign of det rejects nothing, so a triangle blocks from both sides.
bool SegmentTriangle(const glm::vec3& p, const glm::vec3& d, const glm::vec3& a, const glm::vec3& b,
                     const glm::vec3& c) {
    const glm::vec3 e1 = b - a, e2 = c - a, h = glm::cross(d, e2);
    const float det = glm::dot(e1, h);
    // The segment runs parallel to the triangle, or the triangle has no area; neither counts as a
    // hit.
    if (std::abs(det) < 1e-9f)
        return false;
    const float inv = 1.0f / det;
    const glm::vec3 s = p - a;
    const float u = inv * glm::dot(s, h);
    if (u < 0 || u > 1)
        return false;
    const glm::vec3 q = glm::cross(s, e1);
    const float v = inv * glm::dot(d, q);
    if (v < 0 || u + v > 1)
        return false;
    const float t = inv * glm::dot(e2, q);
    return t >= 0 && t <= 1;
}

bool Blocks(const Solid& solid, const glm::vec3& from, const glm::vec3& to) {
    const glm::vec3 lo = glm::min(from, to), hi = glm::max(from, to);
    if (glm::any(glm::lessThan(solid.worldMax, lo)) ||
        glm::any(glm::greaterThan(solid.worldMin, hi)))
        return false;
    // The matrix is affine, so t from 0 to 1 still spans the same segment in shape space, and the
    // object's rotation and scale are already accounted for.
    const glm::vec3 p = glm::vec3(solid.toLocal * glm::vec4(from, 1));
    const glm::vec3 q = glm::vec3(solid.toLocal * glm::vec4(to, 1));
    switch (solid.kind) {
        case Shape::Kind::Box:
            return SegmentBox(p, q - p, -solid.half, solid.half);
        case Shape::Kind::Sphere:
            return SegmentSegment(p, q, glm::vec3(0), glm::vec3(0)) <= solid.radius * solid.radius;
        case Shape::Kind::Capsule:
            return SegmentSegment(p, q, glm::vec3(0, -solid.axisHalf, 0),
                                  glm::vec3(0, solid.axisHalf, 0)) <= solid.radius * solid.radius;
        case Shape::Kind::Mesh:
            // Indices go unchecked here because MapRulesOf drops a mesh that has one out of range.
            // An incomplete last triple is ignored.
            for (size_t i = 0; i + 2 < solid.triangles.size(); i += 3)
                if (SegmentTriangle(p, q - p, solid.vertices[solid.triangles[i]],
                                    solid.vertices[solid.triangles[i + 1]],
                                    solid.vertices[solid.triangles[i + 2]]))
                    return true;
            return false;
        default:
            return false;
    }
}

}  // namespace

std::shared_ptr<const BattleMap> MapRulesOf(const MapData& data) {
    auto map = std::make_shared<BattleMap>();
    map->systemName = data.name;
    for (const auto& s : data.spawns)
        map->spawns.push_back({s.team, s.modes, s.position, s.yaw});
    for (const auto& p : data.pickups) {
        if (p.kind == "weapon") {
            // A weapon whose name maps to no type is left out of the map.
            if (const uint8_t type = WeaponTypeOfName(p.item); type != weapon::kNone)
                map->weapons.push_back({type, p.modes, p.position});
            continue;
        }
        if (p.kind != "kit")
            continue;
        const uint8_t type = p.item == "ammo"     ? 99
                             : p.item == "armor"  ? 100
                             : p.item == "health" ? 101
                                                  : 0;
        if (type)
            map->kits.push_back({type, p.modes, p.position});
    }
    for (const auto& f : data.flags)
        if (f.team == 1 || f.team == 2)
            map->flags.push_back({static_cast<int16_t>(f.team), f.position, f.yaw, f.radius});
    for (const auto& c : data.controlPoints)
        if (c.index >= 1 && c.index <= 5)
            map->points.push_back({static_cast<int16_t>(c.index), c.position, c.radius});
    // InitModes copies the points in this order, and the snapshot keys them by their place in it.
    std::sort(map->points.begin(), map->points.end(),
              [](const PointSpot& x, const PointSpot& y) { return x.index < y.index; });
    map->escortPath = data.escortPath;
    for (const auto& z : data.zombieSpawns)
        map->zombieSpawns.push_back({2, engine::maps::mode::kZombie, z.position, z.yaw});
    auto solids = std::make_shared<std::vector<Solid>>();
    const auto sees = [](int32_t layer) {
        // The range is checked first because shifting a 32-bit value by a negative count or by 32
        // and more is undefined.
        return layer >= 0 && layer < 32 &&
               ((static_cast<uint32_t>(engine::maps::mask::kSight) >> layer) & 1u);
    };
    // Each object's gate: the gate's door object and everything under it.
    std::vector<int32_t> gateOf(data.objects.size(), -1);
    for (size_t g = 0; g < data.gates.size() && g < kMaxGates; ++g) {
        const int32_t door = data.Find(data.gates[g].door);
        if (door >= 0)
            gateOf[static_cast<size_t>(door)] = static_cast<int32_t>(g);
    }
    // Children take over the parent's gate unless they are a gate's door themselves. One pass
    // reaches deep descendants only when parents stand before their children in data.objects.
    for (size_t i = 0; i < data.objects.size(); ++i)
        if (gateOf[i] < 0 && data.objects[i].parent >= 0)
            gateOf[i] = gateOf[static_cast<size_t>(data.objects[i].parent)];
    for (size_t i = 0; i < data.objects.size(); ++i) {
        const auto& o = data.objects[i];
        if (!o.enabled || o.trigger || o.shape.kind == Shape::Kind::None || !sees(o.layer))
            continue;
        Solid solid;
        solid.kind = o.shape.kind;
        // Moving by the centre inside the object's own frame makes the shape's centre the local
        // origin that toLocal maps to.
        const glm::mat4 world = glm::translate(data.WorldMatrix(i), o.shape.center);
        solid.toLocal = glm::inverse(world);
        glm::vec3 localMin{0}, localMax{0};
        switch (o.shape.kind) {
            case Shape::Kind::Box:
                solid.half = o.shape.size * 0.5f;
                localMin = -solid.half;
                localMax = solid.half;
                break;
            case Shape::Kind::Sphere:
                solid.radius = o.shape.radius;
                localMin = glm::vec3(-solid.radius);
                localMax = glm::vec3(solid.radius);
                break;
            case Shape::Kind::Capsule:
                solid.radius = o.shape.radius;
                // The height includes both round ends: height 2 and radius 0.5 leave a half axis
                // of 0.5. A capsule shorter than its two ends becomes a sphere.
                solid.axisHalf = std::max(0.0f, o.shape.height * 0.5f - o.shape.radius);
                localMin = glm::vec3(-solid.radius, -solid.axisHalf - solid.radius, -solid.radius);
                localMax = -localMin;
                break;
            case Shape::Kind::Mesh:
                solid.vertices = o.shape.vertices;
                solid.triangles = o.shape.triangles;
                if (solid.vertices.empty())
                    continue;
                localMin = localMax = solid.vertices[0];
                for (const auto& v : solid.vertices) {
                    localMin = glm::min(localMin, v);
                    localMax = glm::max(localMax, v);
                }
                // One index past the vertices drops the whole mesh; this continue, like the others
                // in the switch, goes on to the next object.
                if (std::any_of(solid.triangles.begin(), solid.triangles.end(),
                                [&](uint32_t t) { return t >= solid.vertices.size(); }))
                    continue;
                break;
            default:
                continue;
        }
        solid.worldMin = glm::vec3(std::numeric_limits<float>::max());
        solid.worldMax = glm::vec3(std::numeric_limits<float>::lowest());
        // Bits 0, 1 and 2 of corner pick max or min for x, y and z, so 5 is max x, min y, max z.
        // All eight are needed since a rotation can make any of them the outermost.
        for (int corner = 0; corner < 8; ++corner) {
            const glm::vec3 c{corner & 1 ? localMax.x : localMin.x,
                              corner & 2 ? localMax.y : localMin.y,
                              corner & 4 ? localMax.z : localMin.z};
            const glm::vec3 w = glm::vec3(world * glm::vec4(c, 1));
            solid.worldMin = glm::min(solid.worldMin, w);
            solid.worldMax = glm::max(solid.worldMax, w);
        }
        solid.gate = gateOf[i];
        map->boundsMin = map->bounded ? glm::min(map->boundsMin, solid.worldMin) : solid.worldMin;
        map->boundsMax = map->bounded ? glm::max(map->boundsMax, solid.worldMax) : solid.worldMax;
        map->bounded = true;
        solids->push_back(std::move(solid));
    }
    // The box the map file states holds too.
    if (glm::all(glm::lessThan(data.boundsMin, data.boundsMax))) {
        map->boundsMin = map->bounded ? glm::min(map->boundsMin, data.boundsMin) : data.boundsMin;
        map->boundsMax = map->bounded ? glm::max(map->boundsMax, data.boundsMax) : data.boundsMax;
        map->bounded = true;
    }
    for (size_t g = 0; g < data.gates.size() && g < kMaxGates; ++g) {
        const auto& gate = data.gates[g];
        GateSpot spot;
        spot.id = gate.id;
        spot.team = static_cast<int16_t>(gate.team);
        spot.touch = gate.touch;
        // Travel time plus delay in milliseconds: an opening of length 3 at speed 1.5 with delay
        // 0.5 gives 2500. The floor of 0.1 on speed prevents a division by zero.
        spot.openMs = static_cast<int64_t>(
            (glm::length(gate.open) / std::max(0.1f, gate.speed) + std::max(0.0f, gate.delay)) *
            1000.0f);
        bool any = false;
        for (const Solid& solid : *solids)
            if (solid.gate == static_cast<int32_t>(g)) {
                spot.min = any ? glm::min(spot.min, solid.worldMin) : solid.worldMin;
                spot.max = any ? glm::max(spot.max, solid.worldMax) : solid.worldMax;
                any = true;
            }
        map->gates.push_back(spot);  // kept in the map's order: bit g is gate g
    }
    // Both sight functions share ownership of the solids, so the list lives as long as either
    // does. This one treats every gate leaf as closed.
    map->clearSight = [solids](const glm::vec3& from, const glm::vec3& to) {
        for (const Solid& s : *solids)
            if (Blocks(s, from, to))
                return false;
        return true;
    };
    map->clearSightPast = [solids](const glm::vec3& from, const glm::vec3& to, uint64_t open) {
        // Leaves of open gates are passed over: open = 5 has bits 0 and 2 set, so gates 0 and 2 do
        // not block. Testing for a negative gate first keeps the shift valid.
        for (const Solid& s : *solids)
            if ((s.gate < 0 || !((open >> s.gate) & 1u)) && Blocks(s, from, to))
                return false;
        return true;
    };
    return map;
}

// Returns a fixed text for the fault. A map without bounds gives no ground to judge by, so any
// place passes.
const char* PlaceFault(const BattleMap& map, const glm::vec3& feet) {
    if (!map.bounded)
        return nullptr;
    const glm::vec3 lo = map.boundsMin - glm::vec3(kBoundsMargin, kBelowFloor, kBoundsMargin);
    const glm::vec3 hi = map.boundsMax + glm::vec3(kBoundsMargin);
    if (glm::any(glm::lessThan(feet, lo)) || glm::any(glm::greaterThan(feet, hi)))
        return "a place out of the map";
    // Something of the map lies below the body: over a void, or under the
    // lowest floor, nobody stands.
    const glm::vec3 body = feet + glm::vec3(0, 1.0f, 0);
    // A clear line is the fault here: it runs from 1 above the feet to below the lowest allowed
    // height, and meeting nothing means there is no floor. Starting above the feet keeps a floor
    // at foot height within the segment.
    if (map.clearSight && map.clearSight(body, glm::vec3(feet.x, lo.y - 1.0f, feet.z)))
        return "a place under the floor";
    return nullptr;
}

std::shared_ptr<const BattleMap> MapFolder::Get(const std::string& systemName) {
    if (!engine::maps::IsSafeMapName(systemName))
        return nullptr;
    // Held through the read as well, so two callers asking for the same new map cannot both load
    // it; callers for other maps wait meanwhile.
    std::lock_guard lock(mutex_);
    auto it = maps_.find(systemName);
    if (it != maps_.end())
        return it->second;
    std::string error;
    auto data = engine::maps::ReadMapFile(engine::maps::MapFile(folder_, systemName), &error);
    auto rules = data ? MapRulesOf(*data) : nullptr;
    // A failed read is stored as null too, so the file is not tried again for the life of this
    // folder.
    maps_[systemName] = rules;
    return rules;
}

MapProvider MapFolder::Provider() {
    // The provider holds a plain pointer to this folder, which must outlive it.
    return [this](const std::string& name) { return Get(name); };
}

}  // namespace backend::battle
