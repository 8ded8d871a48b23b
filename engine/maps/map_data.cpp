/*
 * Turns the JSON text of a map into a checked MapData, and answers questions about its objects,
 * spawn points and files on disk. ReadMap is the boundary: below it each reader throws a
 * json::Error naming the key path, and ReadMap turns that into an empty result and a message. Read
 * goes through the document in a fixed order, because objects must exist before gates can name
 * them and an object's parent must precede it. WorldMatrix relies on that parent order later.
 */
#include "engine/maps/map_data.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/quaternion.hpp>

#include "engine/json/json_read.h"

namespace engine::maps {

namespace fs = std::filesystem;
namespace json = engine::json;
using J = nlohmann::json;

namespace {

// For members that are handed on as raw JSON, such as lists, where json::Read would need a C++
// type. The reference points into the document, and o must already be known to be an object.
const J& Req(const J& o, std::string_view key, const json::Context& ctx) {
    const auto it = o.find(key);
    if (it == o.end() || it->is_null())
        ctx.Member(key).Fail("is missing");
    return *it;
}

// Nearly every decimal number of a map comes through here, including speeds, angles and radii, so
// kMaxCoordinate bounds those as well, in both directions.
float Coord(const J& v, const json::Context& ctx) {
    const float f = json::As<float>(v, ctx);
    if (!std::isfinite(f) || std::fabs(f) > kMaxCoordinate)
        ctx.Fail("is out of range");
    return f;
}

glm::vec3 Vec(const J& v, const json::Context& ctx) {
    const J& a = json::AsArray(v, ctx);
    if (a.size() != 3)
        ctx.Fail("is not three numbers");
    return {Coord(a[0], ctx.Element(0)), Coord(a[1], ctx.Element(1)), Coord(a[2], ctx.Element(2))};
}

// Only a value from the document is checked; the fallback is returned as it is.
glm::vec3 VecOr(const J& o, std::string_view key, glm::vec3 fallback, const json::Context& ctx) {
    const auto it = o.find(key);
    if (it == o.end() || it->is_null())
        return fallback;
    return Vec(*it, ctx.Member(key));
}

// Zero fails as well as negative numbers; the upper limit comes from Coord.
float Positive(const J& v, const json::Context& ctx) {
    const float f = Coord(v, ctx);
    if (!(f > 0))
        ctx.Fail("is not above zero");
    return f;
}

// The sign is not tested here; a caller that needs a value above zero tests the result, as the
// gates do for speed.
float FloatOr(const J& o, std::string_view key, float fallback, const json::Context& ctx) {
    const auto it = o.find(key);
    if (it == o.end() || it->is_null())
        return fallback;
    return Coord(*it, ctx.Member(key));
}

uint8_t Modes(const J& o, const json::Context& ctx) {
    // Read as a signed number and checked before narrowing, so that -1 is an error and does not
    // wrap to a full set of flags. An absent member means mode::kAll.
    const int32_t m = json::ReadOr<int32_t>(o, "modes", mode::kAll, ctx);
    if (m < 0 || m > mode::kAll)
        ctx.Member("modes").Fail("is not a set of mode flags");
    return static_cast<uint8_t>(m);
}

// Absent means 0. The flags accept only 1 and 2 and refuse 0 themselves.
int32_t Team(const J& o, const json::Context& ctx) {
    const int32_t t = json::ReadOr<int32_t>(o, "team", 0, ctx);
    if (t < 0 || t > 2)
        ctx.Member("team").Fail("is not a team (0, 1 or 2)");
    return t;
}

// Calls `each(element, context)` for every element of an optional array.
template <class F>
void EachOf(const J& doc, std::string_view key, const json::Context& ctx, size_t limit, F&& each) {
    const J* list = json::ArrayOr(doc, key, ctx);
    if (!list)
        return;
    // Checked before the first element is read, so a list that is too long fails before anything
    // is built from it.
    if (list->size() > limit)
        ctx.Member(key).Fail("has too many entries");
    const json::Context at = ctx.Member(key);
    for (size_t i = 0; i < list->size(); ++i)
        each((*list)[i], at.Element(i));
}

// Each kind found raises the count and fills its own fields; the test at the end demands exactly
// one. A shape with both a box and a sphere fills both and then throws, so a mixed shape never
// reaches the caller. A kind given as null counts as present and fails in its own reader.
Shape ReadShape(const J& v, const json::Context& ctx) {
    const J& o = json::AsObject(v, ctx);
    Shape s;
    s.center = VecOr(o, "center", glm::vec3(0), ctx);
    int kinds = 0;
    if (const auto it = o.find("box"); it != o.end()) {
        ++kinds;
        s.kind = Shape::Kind::Box;
        s.size = Vec(*it, ctx.Member("box"));
        if (!(s.size.x > 0 && s.size.y > 0 && s.size.z > 0))
            ctx.Member("box").Fail("has a size not above zero");
    }
    if (const auto it = o.find("sphere"); it != o.end()) {
        ++kinds;
        s.kind = Shape::Kind::Sphere;
        s.radius = Positive(*it, ctx.Member("sphere"));
    }
    if (const auto it = o.find("capsule"); it != o.end()) {
        ++kinds;
        s.kind = Shape::Kind::Capsule;
        const json::Context c = ctx.Member("capsule");
        const J& a = json::AsArray(*it, c);
        if (a.size() != 2)
            c.Fail("is not [radius, height]");
        s.radius = Positive(a[0], c.Element(0));
        s.height = Positive(a[1], c.Element(1));
        // The height includes both round ends: radius 0.5 needs a height of at least 1.0, at which
        // the capsule is a sphere.
        if (s.height < 2 * s.radius)
            c.Fail("is shorter than its two caps");
    }
    if (const auto it = o.find("mesh"); it != o.end()) {
        ++kinds;
        s.kind = Shape::Kind::Mesh;
        const json::Context c = ctx.Member("mesh");
        const J& m = json::AsObject(*it, c);
        const J& verts = json::AsArray(Req(m, "vertices", c), c.Member("vertices"));
        const J& tris = json::AsArray(Req(m, "triangles", c), c.Member("triangles"));
        // The list is flat, x, y, z after each other, so 6 numbers are 2 points. An empty list
        // passes here, but then no triangle index can be valid.
        if (verts.size() % 3 != 0 || verts.size() / 3 > kMaxMeshVertices)
            c.Member("vertices").Fail("is not a list of up to 65536 points");
        // Also flat, three indices to a triangle; at least one triangle is required, and at most
        // kMaxMeshVertices of them.
        if (tris.empty() || tris.size() % 3 != 0 || tris.size() > 3 * kMaxMeshVertices)
            c.Member("triangles").Fail("is not a list of triangles");
        for (size_t i = 0; i + 2 < verts.size(); i += 3) {
            const json::Context vc = c.Member("vertices");
            s.vertices.emplace_back(Coord(verts[i], vc.Element(i)),
                                    Coord(verts[i + 1], vc.Element(i + 1)),
                                    Coord(verts[i + 2], vc.Element(i + 2)));
        }
        // Must run after the vertices are stored, as each index is compared with their count: with
        // 3 vertices only 0, 1 and 2 pass. Reading as uint32_t already refuses negative numbers.
        for (size_t i = 0; i < tris.size(); ++i) {
            const uint32_t index = json::As<uint32_t>(tris[i], c.Member("triangles").Element(i));
            if (index >= s.vertices.size())
                c.Member("triangles").Element(i).Fail("names no vertex");
            s.triangles.push_back(index);
        }
    }
    if (kinds != 1)
        ctx.Fail("is not exactly one of box, sphere, capsule and mesh");
    return s;
}

// The index is the object's own place in the list, needed to judge its parent.
MapObject ReadObject(const J& v, size_t index, const json::Context& ctx) {
    const J& o = json::AsObject(v, ctx);
    MapObject m;
    m.name = json::Read<std::string>(o, "name", ctx);
    m.parent = json::ReadOr<int32_t>(o, "parent", -1, ctx);
    // Object 3 may name 0, 1 or 2 as its parent, or -1 for none. This rules out an object being
    // its own ancestor, which WorldMatrix needs for its walk to end.
    if (m.parent < -1 || m.parent >= static_cast<int64_t>(index))
        ctx.Member("parent").Fail("is not an earlier object");
    m.layer = json::ReadOr<int32_t>(o, "layer", layer::kDefault, ctx);
    if (m.layer < 0 || m.layer >= layer::kCount)
        ctx.Member("layer").Fail("is not a layer 0..31");
    m.position = VecOr(o, "position", glm::vec3(0), ctx);
    m.rotation = VecOr(o, "rotation", glm::vec3(0), ctx);
    // A null shape is the same as none here, unlike the kinds inside a shape.
    if (const auto it = o.find("shape"); it != o.end() && !it->is_null())
        m.shape = ReadShape(*it, ctx.Member("shape"));
    m.trigger = json::ReadOr(o, "trigger", false, ctx);
    m.enabled = json::ReadOr(o, "enabled", true, ctx);
    m.floor = json::ReadOr(o, "floor", false, ctx);
    return m;
}

MapData Read(const J& doc, const json::Context& ctx) {
    const int32_t format = json::Read<int32_t>(doc, "format", ctx);
    // Comes before all else, so a file of another format is reported as such and not by some
    // member that differs.
    if (format != MapData::kFormat)
        ctx.Member("format").Fail("is not a known map format");
    MapData map;
    map.name = json::Read<std::string>(doc, "name", ctx);
    if (!IsSafeMapName(map.name))
        ctx.Member("name").Fail("is not a map name");
    map.modes = Modes(doc, ctx);
    // Bounds may be left out, but once given they need both corners.
    if (const J* b = json::ObjectOr(doc, "bounds", ctx)) {
        const json::Context bc = ctx.Member("bounds");
        map.boundsMin = Vec(Req(*b, "min", bc), bc.Member("min"));
        map.boundsMax = Vec(Req(*b, "max", bc), bc.Member("max"));
        // Strictly below on all three axes: a min of 0, 0, 0 with a max of 10, 0, 10 fails because
        // of y.
        if (!glm::all(glm::lessThan(map.boundsMin, map.boundsMax)))
            bc.Fail("has min not below max");
    }
    EachOf(doc, "objects", ctx, kMaxObjects, [&](const J& v, const json::Context& c) {
        // The size before the push is the index of the new object; it matches the JSON index
        // because each element is either added or ends the read.
        map.objects.push_back(ReadObject(v, map.objects.size(), c));
    });
    EachOf(doc, "gates", ctx, kMaxEntries, [&](const J& v, const json::Context& c) {
        const J& o = json::AsObject(v, c);
        Gate g;
        g.id = json::Read<int32_t>(o, "id", c);
        g.team = Team(o, c);
        g.door = json::Read<std::string>(o, "door", c);
        // Depends on the objects being read above. With repeated names, Find settles on the first.
        if (map.Find(g.door) < 0)
            c.Member("door").Fail("names no object");
        g.open = VecOr(o, "open", glm::vec3(0), c);
        // The defaults are the values a new Gate starts with, passed as their own fallback.
        g.speed = FloatOr(o, "speed", g.speed, c);
        g.touch = FloatOr(o, "touch", g.touch, c);
        g.delay = FloatOr(o, "delay", g.delay, c);
        if (!(g.speed > 0))
            c.Member("speed").Fail("is not above zero");
        map.gates.push_back(std::move(g));
    });
    EachOf(doc, "spawns", ctx, kMaxEntries, [&](const J& v, const json::Context& c) {
        const J& o = json::AsObject(v, c);
        // The values are matched to SpawnPoint's fields by position, so a change in the order of
        // those fields must be repeated here.
        map.spawns.push_back({Team(o, c), Modes(o, c),
                              Vec(Req(o, "position", c), c.Member("position")),
                              FloatOr(o, "yaw", 0, c)});
    });
    EachOf(doc, "pickups", ctx, kMaxEntries, [&](const J& v, const json::Context& c) {
        const J& o = json::AsObject(v, c);
        Pickup p;
        p.kind = json::Read<std::string>(o, "kind", c);
        if (p.kind != "kit" && p.kind != "weapon")
            c.Member("kind").Fail("is neither \"kit\" nor \"weapon\"");
        // Any text is accepted as the item; only the kind is held to a fixed choice.
        p.item = json::Read<std::string>(o, "item", c);
        p.position = Vec(Req(o, "position", c), c.Member("position"));
        p.modes = Modes(o, c);
        map.pickups.push_back(std::move(p));
    });
    EachOf(doc, "flags", ctx, kMaxEntries, [&](const J& v, const json::Context& c) {
        const J& o = json::AsObject(v, c);
        FlagBase f;
        f.team = Team(o, c);
        if (f.team == 0)
            c.Member("team").Fail("is not a coloured team");
        f.position = Vec(Req(o, "position", c), c.Member("position"));
        f.yaw = FloatOr(o, "yaw", 0, c);
        f.radius = FloatOr(o, "radius", f.radius, c);
        map.flags.push_back(f);
    });
    EachOf(doc, "controlPoints", ctx, kMaxEntries, [&](const J& v, const json::Context& c) {
        const J& o = json::AsObject(v, c);
        ControlPoint p;
        p.index = json::Read<int32_t>(o, "index", c);
        if (p.index < 1 || p.index > 99)
            c.Member("index").Fail("is not 1..99");
        p.position = Vec(Req(o, "position", c), c.Member("position"));
        p.radius = FloatOr(o, "radius", p.radius, c);
        map.controlPoints.push_back(p);
    });
    // The elements are bare points, not objects, and keep the order of the list.
    EachOf(doc, "escortPath", ctx, kMaxEntries,
           [&](const J& v, const json::Context& c) { map.escortPath.push_back(Vec(v, c)); });
    EachOf(doc, "zombieSpawns", ctx, kMaxEntries, [&](const J& v, const json::Context& c) {
        const J& o = json::AsObject(v, c);
        map.zombieSpawns.push_back(
            {Vec(Req(o, "position", c), c.Member("position")), FloatOr(o, "yaw", 0, c)});
    });
    return map;
}

}  // namespace

// Multiplies from the object up to its root, each ancestor going on the left, so a child's place
// is turned and moved by its parents. A child at 1, 0, 0 under a parent at 10, 0, 0 with a yaw of
// 90 degrees ends at 10, 0, -1. An index past the list gives the identity matrix.
glm::mat4 MapData::WorldMatrix(size_t object) const {
    glm::mat4 m(1.0f);
    // Parents come first in the list, so the walk up always ends.
    for (int64_t i = static_cast<int64_t>(object);
         i >= 0 && i < static_cast<int64_t>(objects.size());
         i = objects[static_cast<size_t>(i)].parent) {
        const MapObject& o = objects[static_cast<size_t>(i)];
        const glm::vec3 r = glm::radians(o.rotation);
        // Yaw outermost, then pitch, then roll (the engine's Euler order).
        const glm::quat q = glm::angleAxis(r.y, glm::vec3(0, 1, 0)) *
                            glm::angleAxis(r.x, glm::vec3(1, 0, 0)) *
                            glm::angleAxis(r.z, glm::vec3(0, 0, 1));
        m = glm::translate(glm::mat4(1.0f), o.position) * glm::mat4_cast(q) * m;
    }
    return m;
}

glm::vec3 MapData::WorldPosition(size_t object) const {
    // The fourth column of the matrix holds the translation.
    return glm::vec3(WorldMatrix(object)[3]);
}

// Exact, case-sensitive match by a walk through the list; the first of several equal names wins.
int32_t MapData::Find(std::string_view wanted) const {
    for (size_t i = 0; i < objects.size(); ++i) {
        if (objects[i].name == wanted)
            return static_cast<int32_t>(i);
    }
    return -1;
}

std::vector<SpawnPoint> MapData::SpawnsFor(int32_t team, uint8_t modeFlags) const {
    std::vector<SpawnPoint> out;
    for (const SpawnPoint& s : spawns) {
        // The team must be equal, so spawns of team 0 are not added for team 1 or 2. For the modes
        // one shared bit is enough: a spawn with modes 5 suits flag 4 but not flag 2, and flags of
        // 0 match nothing.
        if (s.team == team && (s.modes & modeFlags) != 0)
            out.push_back(s);
    }
    return out;
}

// No std::exception from reading gets past this function. The error pointer may be null, and on
// success its text is left untouched.
std::optional<MapData> ReadMap(std::string_view text, std::string_view source, std::string* error) {
    const json::Context ctx{std::string(source)};
    try {
        return Read(json::ParseObject(text, ctx), ctx);
    } catch (const json::Error& e) {
        // This text already starts with the source. Other exceptions do not carry it, so the
        // handler below puts it in front; being the more general type, it has to come second.
        if (error)
            *error = e.what();
    } catch (const std::exception& e) {
        if (error)
            *error = std::string(source) + ": " + e.what();
    }
    return std::nullopt;
}

// Reports an unopened file through the error text, where json::ParseFile would throw.
std::optional<MapData> ReadMapFile(const fs::path& file, std::string* error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        if (error)
            *error = file.string() + ": cannot be read";
        return std::nullopt;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return ReadMap(text, file.string(), error);
}

// The name serves as a folder name in MapFile. Slashes are outside the allowed characters and a
// leading dot is refused, so "." and ".." fail while "arena.v2" passes.
bool IsSafeMapName(std::string_view name) {
    if (name.empty() || name.size() > 64 || name.front() == '.')
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '-' || c == '_' || c == '.';
    });
}

// The name is joined as given; checking it with IsSafeMapName is up to the caller.
fs::path MapFile(const fs::path& mapsFolder, std::string_view name) {
    return mapsFolder / std::string(name) / "map.json";
}

std::vector<std::string> ListMaps(const fs::path& mapsFolder) {
    std::vector<std::string> names;
    std::error_code ec;
    // With the error code, a folder that cannot be opened gives an empty range and so an empty
    // list.
    for (const auto& entry : fs::directory_iterator(mapsFolder, ec)) {
        const std::string name = entry.path().filename().string();
        // The listed name is the folder's; the map file is only required to exist and is not
        // opened here.
        if (entry.is_directory() && IsSafeMapName(name) && fs::exists(entry.path() / "map.json"))
            names.push_back(name);
    }
    // A directory walk has no defined order, so sorting keeps the list the same from run to run.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace engine::maps
