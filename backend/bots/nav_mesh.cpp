/*
 * Cuts a map's solid shapes into a navigation mesh with Recast and answers walking queries on it
 * with Detour. Build runs one way: shapes become triangles, then height spans, regions, outlines
 * and polygons, which are packed into a single Detour tile. Ground under a team gate gets its own
 * area and flag, so a query can shut a gate through its filter without a new mesh. Each NavQuery
 * keeps its own filter and search state over the shared mesh, and its lookups first snap the given
 * points to the nearest polygon the filter admits.
 */
#include "backend/bots/nav_mesh.h"

#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/mat4x4.hpp>

#include "backend/battle/map_rules.h"

namespace backend::bots {
namespace {

using engine::maps::MapData;
using engine::maps::Shape;

// Cells of the finest cut; a larger map gets coarser cells rather than a
// grid that would not fit in memory.
constexpr float kCell = 0.5f;
constexpr float kCellHeight = 0.2f;
// At the finest cell of 0.5 m this covers 768 m a side.
constexpr int kMaxCellsPerSide = 1536;
constexpr size_t kMaxTriangles = 1 << 20;
// A route through more polygons than this, or with more corners than the next limit, comes back
// cut short from its start, not as a failure.
constexpr int kMaxPathPolys = 256;
constexpr int kMaxCorners = 64;
constexpr float kPi = 3.14159265f;
// How far past a gate's leaf its ground reaches, so the strip under it is
// wide enough to stay a region of its own.
constexpr float kGateMargin = 2.0f;

// Area 1 + i: the ground of gate i.
unsigned char GateArea(size_t gate) {
    // Area 0 means unwalkable to Recast, so gates count from 1. The numbers must also stay clear
    // of RC_WALKABLE_AREA, which marks ordinary ground.
    return static_cast<unsigned char>(gate + 1);
}

// Layers whose shapes block walking: not the triggers, soldiers, hit boxes,
// team gates (they open for their team) or thrown items.
bool Blocking(int32_t layer) {
    namespace l = engine::maps::layer;
    // The range test makes an unknown layer count as not blocking.
    return layer >= 0 && layer < l::kCount && layer != l::kIgnoreRaycast &&
           layer != l::kLocalPlayer && layer != l::kCharacter && layer != l::kHitBox &&
           layer != l::kTeamGate && layer != l::kItem;
}

// Bits 0, 1 and 2 of a corner's index choose the sign of x, y and z: corner 5 is +x, -y, +z. The
// winding matters because Recast judges slope by the normal's upward part, so a top face wound the
// other way would not be walkable.
void AddBox(const glm::mat4& world, const glm::vec3& half, std::vector<glm::vec3>& out) {
    glm::vec3 c[8];
    for (int i = 0; i < 8; ++i)
        c[i] = glm::vec3(world * glm::vec4(i & 1 ? half.x : -half.x, i & 2 ? half.y : -half.y,
                                           i & 4 ? half.z : -half.z, 1));
    // Faces wound so their normals point out (counter-clockwise seen from outside).
    static constexpr int kFaces[6][4] = {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4},
                                         {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6}};
    for (const auto& f : kFaces) {
        out.insert(out.end(), {c[f[0]], c[f[1]], c[f[2]]});
        out.insert(out.end(), {c[f[0]], c[f[2]], c[f[3]]});
    }
}

// A round shape as rings of an upright axis: a sphere (straight part 0) or a capsule.
void AddRound(const glm::mat4& world, float radius, float straightHalf,
              std::vector<glm::vec3>& out) {
    // Rings run from the bottom pole (0) over the equator (3) to the top pole (6), 30 degrees
    // apart.
    constexpr int kSides = 12, kRings = 6;
    auto at = [&](int ring, int side) {
        const float lat = -kPi / 2 + kPi * static_cast<float>(ring) / kRings;
        const float lon = 2 * kPi * static_cast<float>(side) / kSides;
        // Rings below the equator move down by the straight half and those above move up, while
        // the equator stays in the middle. With radius 0.5 and straight half 1, rings 2, 3 and 4
        // lie at -1.25, 0 and 1.25. The full-width side is added separately further down.
        const float y = std::sin(lat) * radius + (ring < kRings / 2   ? -straightHalf
                                                  : ring > kRings / 2 ? straightHalf
                                                                      : 0.0f);
        glm::vec3 p{std::cos(lat) * std::cos(lon) * radius, y,
                    std::cos(lat) * std::sin(lon) * radius};
        return glm::vec3(world * glm::vec4(p, 1));
    };
    for (int r = 0; r < kRings; ++r)
        for (int s = 0; s < kSides; ++s) {
            const glm::vec3 a = at(r, s), b = at(r, s + 1), c = at(r + 1, s + 1), d = at(r + 1, s);
            // Wound to face outward like the box. At a pole two corners coincide, so one triangle
            // of the pair has no area.
            out.insert(out.end(), {a, c, b, a, d, c});
        }
    if (straightHalf > 0)
        for (int s = 0; s < kSides; ++s) {
            // The straight side between the two half rings at the equator.
            const float lon0 = 2 * kPi * static_cast<float>(s) / kSides;
            const float lon1 = 2 * kPi * static_cast<float>(s + 1) / kSides;
            auto p = [&](float lon, float y) {
                return glm::vec3(world *
                                 glm::vec4(std::cos(lon) * radius, y, std::sin(lon) * radius, 1));
            };
            const glm::vec3 a = p(lon0, -straightHalf), b = p(lon1, -straightHalf),
                            c = p(lon1, straightHalf), d = p(lon0, straightHalf);
            out.insert(out.end(), {a, c, b, a, d, c});
        }
}

bool Finite(const glm::vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Owns Recast's working data for one build. The pointers start null and the free functions accept
// null, so Build can return at any step and release just what it had made.
struct Heightfields {
    rcHeightfield* solid = nullptr;
    rcCompactHeightfield* compact = nullptr;
    rcContourSet* contours = nullptr;
    rcPolyMesh* polys = nullptr;
    rcPolyMeshDetail* detail = nullptr;
    ~Heightfields() {
        rcFreeHeightField(solid);
        rcFreeCompactHeightfield(compact);
        rcFreeContourSet(contours);
        rcFreePolyMesh(polys);
        rcFreePolyMeshDetail(detail);
    }
};

std::shared_ptr<const NavMesh> Fail(std::string* error, const char* why) {
    if (error)
        *error = why;
    return nullptr;
}

}  // namespace

// Every three successive points form one triangle in world space; no corners are shared.
std::vector<glm::vec3> SolidTriangles(const MapData& data) {
    std::vector<glm::vec3> out;
    for (size_t i = 0; i < data.objects.size(); ++i) {
        const auto& o = data.objects[i];
        if (!o.enabled || o.trigger || !Blocking(o.layer))
            continue;
        // The centre is an offset in the object's own space, so it is applied before the object's
        // rotation and scale.
        const glm::mat4 world = glm::translate(data.WorldMatrix(i), o.shape.center);
        switch (o.shape.kind) {
            case Shape::Kind::Box:
                AddBox(world, o.shape.size * 0.5f, out);
                break;
            case Shape::Kind::Sphere:
                AddRound(world, o.shape.radius, 0, out);
                break;
            case Shape::Kind::Capsule:
                // The height includes both caps: height 2 and radius 0.5 leave a straight half of
                // 0.5. A capsule no taller than its width comes out as a sphere.
                AddRound(world, o.shape.radius,
                         std::max(0.0f, o.shape.height * 0.5f - o.shape.radius), out);
                break;
            case Shape::Kind::Mesh: {
                const auto& v = o.shape.vertices;
                const auto& t = o.shape.triangles;
                for (size_t k = 0; k + 2 < t.size(); k += 3) {
                    // A triangle that names a vertex out of range is dropped alone and the rest of
                    // the mesh is kept.
                    if (t[k] >= v.size() || t[k + 1] >= v.size() || t[k + 2] >= v.size())
                        continue;
                    for (size_t j = 0; j < 3; ++j)
                        out.push_back(glm::vec3(world * glm::vec4(v[t[k + j]], 1)));
                }
                break;
            }
            default:
                break;
        }
        // Checked after each object, so the list can pass the limit by one object's triangles.
        // Build tests its own count against the same limit.
        if (out.size() > kMaxTriangles * 3)
            break;
    }
    return out;
}

std::shared_ptr<const NavMesh> NavMesh::Build(const MapData& map, std::string* error,
                                              const NavAgent& agent) {
    // The unfiltered list lives only in this block, so its memory is released before the grids are
    // allocated. A triangle with a non-finite corner is left out whole, as it would spoil the
    // bounds and the grid size.
    std::vector<glm::vec3> triangles;
    {
        const std::vector<glm::vec3> all = SolidTriangles(map);
        triangles.reserve(all.size());
        for (size_t i = 0; i + 2 < all.size(); i += 3)
            if (Finite(all[i]) && Finite(all[i + 1]) && Finite(all[i + 2]))
                triangles.insert(triangles.end(), {all[i], all[i + 1], all[i + 2]});
    }
    if (triangles.empty())
        return Fail(error, "the map has no solid shapes");
    if (triangles.size() > kMaxTriangles * 3)
        return Fail(error, "the map has too many triangles");
    glm::vec3 lo = triangles[0], hi = triangles[0];
    for (const glm::vec3& v : triangles) {
        lo = glm::min(lo, v);
        hi = glm::max(hi, v);
    }
    const float limit = engine::maps::kMaxCoordinate;
    // A stray shape far out cannot stretch the grid past the coordinate limit; what lies outside
    // the bounds is clipped when rasterized.
    lo = glm::clamp(lo, glm::vec3(-limit), glm::vec3(limit));
    hi = glm::clamp(hi, glm::vec3(-limit), glm::vec3(limit)) + glm::vec3(0, agent.height, 0);
    const float extent = std::max(hi.x - lo.x, hi.z - lo.z);
    // An extent of 600 m keeps 0.5 m cells, while 3072 m gets 2 m cells.
    const float cell = std::max(kCell, extent / static_cast<float>(kMaxCellsPerSide));
    // Heights live in 13 bits of cells; a taller map gets taller cells.
    const float cellHeight = std::max(kCellHeight, (hi.y - lo.y) / 8000.0f);

    rcConfig cfg{};
    cfg.cs = cell;
    cfg.ch = cellHeight;
    cfg.walkableSlopeAngle = agent.maxSlopeDeg;
    // From here the walker is measured in cells, rounded to the cautious side: height and radius
    // up, climb down. With cells of 0.5 by 0.2 m, a height of 1.7 takes 9 cells, a climb of 0.5
    // only 2, and a radius of 0.4 takes 1.
    cfg.walkableHeight = static_cast<int>(std::ceil(agent.height / cfg.ch));
    cfg.walkableClimb = static_cast<int>(std::floor(agent.climb / cfg.ch));
    cfg.walkableRadius = static_cast<int>(std::ceil(agent.radius / cfg.cs));
    cfg.maxEdgeLen = static_cast<int>(12.0f / cfg.cs);
    cfg.maxSimplificationError = 1.3f;
    // Areas count cells, so at 0.5 m an isolated patch under 64 cells (16 square metres) is
    // dropped. Coarser cells raise that size on the ground.
    cfg.minRegionArea = 8 * 8;
    cfg.mergeRegionArea = 20 * 20;
    // Detour takes at most six vertices per polygon and refuses to pack more.
    cfg.maxVertsPerPoly = 6;
    cfg.detailSampleDist = cfg.cs * 6;
    cfg.detailSampleMaxError = cfg.ch;
    rcVcopy(cfg.bmin, &lo.x);
    rcVcopy(cfg.bmax, &hi.x);
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
    // The slack of 2 allows for rounding when the extent is divided into cells.
    if (cfg.width <= 0 || cfg.height <= 0 || cfg.width > kMaxCellsPerSide + 2 ||
        cfg.height > kMaxCellsPerSide + 2)
        return Fail(error, "the map's extent cannot be cut");

    rcContext ctx(false);
    Heightfields h;
    const int vertexCount = static_cast<int>(triangles.size());
    const int triangleCount = vertexCount / 3;
    // The triangles already list their own corners in order, so the index list simply counts up.
    std::vector<int> indices(triangles.size());
    for (int i = 0; i < vertexCount; ++i)
        indices[static_cast<size_t>(i)] = i;
    std::vector<unsigned char> areas(static_cast<size_t>(triangleCount), 0);
    const float* verts = &triangles[0].x;
    h.solid = rcAllocHeightfield();
    if (!h.solid || !rcCreateHeightfield(&ctx, *h.solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax,
                                         cfg.cs, cfg.ch))
        return Fail(error, "no room for the heightfield");
    // Only triangles shallow enough get a walkable area; steeper ones keep 0 but are still
    // rasterized, so they stand as obstacles.
    rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, verts, vertexCount, indices.data(),
                            triangleCount, areas.data());
    if (!rcRasterizeTriangles(&ctx, verts, vertexCount, indices.data(), areas.data(), triangleCount,
                              *h.solid, cfg.walkableClimb))
        return Fail(error, "the shapes could not be rasterized");
    // The order counts: this filter makes low steps walkable again, and the next two then take
    // away ledges and places too low to stand in. Run last, it could give back what they had
    // removed.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *h.solid);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *h.solid);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *h.solid);
    h.compact = rcAllocCompactHeightfield();
    if (!h.compact || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb,
                                                 *h.solid, *h.compact))
        return Fail(error, "no walkable ground");
    // Monotone regions: several times quicker to cut than watershed ones on
    // open maps, and the paths over them are as good once straightened.
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *h.compact))
        return Fail(error, "the ground could not be split into regions");
    // The ground under a team's gate is its own area, so a walker of the
    // other team can leave it out of his paths.
    if (const auto rules = backend::battle::MapRulesOf(map))
        for (size_t g = 0; g < rules->gates.size() && g < kMaxNavGates; ++g) {
            // Gates past kMaxNavGates, and those of no team 1 or 2, stay ordinary ground that Bar
            // cannot shut.
            const backend::battle::GateSpot& gate = rules->gates[g];
            if (gate.team != 1 && gate.team != 2)
                continue;
            // The box reaches one walker's height below the gate, so the floor is caught even
            // where the leaf hangs above it. Marking has to precede the region step, because
            // regions do not cross from one area into another and that keeps the gate's strip in
            // polygons of its own. Where two boxes overlap, the later gate takes the ground.
            const glm::vec3 lo = gate.min - glm::vec3(kGateMargin, agent.height, kGateMargin);
            const glm::vec3 hi = gate.max + glm::vec3(kGateMargin, 0, kGateMargin);
            rcMarkBoxArea(&ctx, &lo.x, &hi.x, GateArea(g), *h.compact);
        }
    if (!rcBuildRegionsMonotone(&ctx, *h.compact, 0, cfg.minRegionArea, cfg.mergeRegionArea))
        return Fail(error, "the ground could not be split into regions");
    h.contours = rcAllocContourSet();
    if (!h.contours ||
        !rcBuildContours(&ctx, *h.compact, cfg.maxSimplificationError, cfg.maxEdgeLen, *h.contours))
        return Fail(error, "the ground's outlines could not be traced");
    h.polys = rcAllocPolyMesh();
    if (!h.polys || !rcBuildPolyMesh(&ctx, *h.contours, cfg.maxVertsPerPoly, *h.polys))
        return Fail(error, "the ground could not be cut into polygons");
    h.detail = rcAllocPolyMeshDetail();
    if (!h.detail || !rcBuildPolyMeshDetail(&ctx, *h.polys, *h.compact, cfg.detailSampleDist,
                                            cfg.detailSampleMaxError, *h.detail))
        return Fail(error, "the ground's heights could not be sampled");
    if (h.polys->npolys <= 0)
        return Fail(error, "no walkable ground");
    // The query filter goes by flags, and a polygon left at 0 is never walked. Area 3 is gate 2
    // and gets kWalkFlag with GateFlag(2): passable by default, shut once that flag is barred.
    for (int i = 0; i < h.polys->npolys; ++i) {
        const unsigned char area = h.polys->areas[i];
        h.polys->flags[i] = area == RC_WALKABLE_AREA ? kWalkFlag
                            : area >= 1 && area <= kMaxNavGates
                                ? static_cast<uint16_t>(kWalkFlag | GateFlag(area - 1u))
                                : 0;
    }

    dtNavMeshCreateParams params{};
    params.verts = h.polys->verts;
    params.vertCount = h.polys->nverts;
    params.polys = h.polys->polys;
    params.polyAreas = h.polys->areas;
    params.polyFlags = h.polys->flags;
    params.polyCount = h.polys->npolys;
    params.nvp = h.polys->nvp;
    params.detailMeshes = h.detail->meshes;
    params.detailVerts = h.detail->verts;
    params.detailVertsCount = h.detail->nverts;
    params.detailTris = h.detail->tris;
    params.detailTriCount = h.detail->ntris;
    // Detour wants these in metres, unlike the cell counts in cfg. The vertices are still in
    // cells, which is why the bounds and both cell sizes go along.
    params.walkableHeight = agent.height;
    params.walkableRadius = agent.radius;
    params.walkableClimb = agent.climb;
    rcVcopy(params.bmin, h.polys->bmin);
    rcVcopy(params.bmax, h.polys->bmax);
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    params.buildBvTree = true;
    unsigned char* data = nullptr;
    int size = 0;
    if (!dtCreateNavMeshData(&params, &data, &size))
        return Fail(error, "the mesh could not be packed");
    std::shared_ptr<NavMesh> mesh(new NavMesh());
    mesh->agent_ = agent;
    mesh->polygons_ = static_cast<size_t>(h.polys->npolys);
    mesh->mesh_ = dtAllocNavMesh();
    // DT_TILE_FREE_DATA hands the packed block to the mesh, which frees it with its tile. If no
    // mesh could be allocated, nothing has taken the block and it is freed here.
    if (!mesh->mesh_ || dtStatusFailed(mesh->mesh_->init(data, size, DT_TILE_FREE_DATA))) {
        if (!mesh->mesh_)
            dtFree(data);
        return Fail(error, "the mesh could not be loaded");
    }
    return mesh;
}

NavMesh::~NavMesh() {
    dtFreeNavMesh(mesh_);
}

NavQuery::NavQuery(std::shared_ptr<const NavMesh> mesh) : mesh_(std::move(mesh)) {
    filter_ = std::make_unique<dtQueryFilter>();
    filter_->setIncludeFlags(kWalkFlag);
    query_ = dtAllocNavMeshQuery();
    // The second figure caps the search nodes. A search that runs out of them ends with the best
    // partial route it has.
    if (query_ && mesh_)
        query_->init(&mesh_->Detour(), 2048);
}

NavQuery::~NavQuery() {
    dtFreeNavMeshQuery(query_);
}

// Replaces the whole set of shut gates and stays in force for later calls on this query; 0 opens
// them all. The filter also governs snapping, so a point on barred ground is moved to the nearest
// open polygon in range or is not found.
void NavQuery::Bar(uint16_t gateFlags) {
    filter_->setExcludeFlags(gateFlags);
}

std::optional<glm::vec3> NavQuery::Nearest(const glm::vec3& point, float reach) {
    if (!query_ || !mesh_ || !Finite(point))
        return std::nullopt;
    // Reach applies sideways only; up and down the box spans one and a half walker heights each
    // way.
    const float half[3] = {reach, mesh_->Agent().height * 1.5f, reach};
    dtPolyRef ref = 0;
    glm::vec3 out;
    // Detour reports success even when the box holds no polygon, so the reference has to be tested
    // as well.
    if (dtStatusFailed(query_->findNearestPoly(&point.x, half, filter_.get(), &ref, &out.x)) ||
        !ref)
        return std::nullopt;
    return out;
}

// True means there is a route to walk, not that it arrives: an unreachable goal gives a path to
// the nearest ground found. Reaches tells the two apart. On failure the corners are left empty.
bool NavQuery::Path(const glm::vec3& from, const glm::vec3& to, std::vector<glm::vec3>* corners) {
    if (corners)
        corners->clear();
    if (!query_ || !mesh_ || !Finite(from) || !Finite(to))
        return false;
    const float half[3] = {3.0f, mesh_->Agent().height * 1.5f, 3.0f};
    dtPolyRef start = 0, end = 0;
    glm::vec3 a, b;
    if (dtStatusFailed(query_->findNearestPoly(&from.x, half, filter_.get(), &start, &a.x)) ||
        dtStatusFailed(query_->findNearestPoly(&to.x, half, filter_.get(), &end, &b.x)) || !start ||
        !end)
        return false;
    dtPolyRef polys[kMaxPathPolys];
    int count = 0;
    if (dtStatusFailed(query_->findPath(start, end, &a.x, &b.x, filter_.get(), polys, &count,
                                        kMaxPathPolys)) ||
        count == 0)
        return false;
    glm::vec3 goal = b;
    // The search ends on another polygon when the goal is cut off, for instance behind a barred
    // gate, or when the route outgrows the buffer.
    if (polys[count - 1] != end) {
        // The goal is not reachable: walk to the closest point of the last polygon.
        bool over = false;
        query_->closestPointOnPoly(polys[count - 1], &b.x, &goal.x, &over);
    }
    float straight[kMaxCorners * 3];
    int n = 0;
    if (dtStatusFailed(query_->findStraightPath(&a.x, &goal.x, polys, count, straight, nullptr,
                                                nullptr, &n, kMaxCorners)) ||
        n == 0)
        return false;
    // The first corner is the snapped start, which can differ from the point passed in.
    if (corners)
        for (int i = 0; i < n; ++i)
            corners->push_back({straight[i * 3], straight[i * 3 + 1], straight[i * 3 + 2]});
    return true;
}

// Compares the path's last corner with the goal snapped to the mesh, since a goal off the ground
// would never match exactly. A last corner right below a goal 3 m up fails on height. A path cut
// off at the corner limit counts as not reaching either.
bool NavQuery::Reaches(const glm::vec3& from, const glm::vec3& to) {
    std::vector<glm::vec3> corners;
    if (!Path(from, to, &corners))
        return false;
    const auto goal = Nearest(to);
    if (!goal)
        return false;
    // Path returns true only with at least one corner, so back() is valid here.
    const glm::vec3 gap = corners.back() - *goal;
    return std::hypot(gap.x, gap.z) < 0.5f && std::abs(gap.y) < 1.0f;
}

// Moves along the ground towards the target, sliding on mesh edges and barred gates instead of
// crossing them. It suits short steps, as the walk searches only nearby polygons. On failure the
// start comes back unchanged, so the walker stays put.
glm::vec3 NavQuery::Slide(const glm::vec3& from, const glm::vec3& to) {
    if (!query_ || !mesh_ || !Finite(from) || !Finite(to))
        return from;
    const float half[3] = {2.0f, mesh_->Agent().height, 2.0f};
    dtPolyRef start = 0;
    glm::vec3 a;
    if (dtStatusFailed(query_->findNearestPoly(&from.x, half, filter_.get(), &start, &a.x)) ||
        !start)
        return from;
    glm::vec3 out;
    dtPolyRef visited[16];
    int n = 0;
    if (dtStatusFailed(
            query_->moveAlongSurface(start, &a.x, &to.x, filter_.get(), &out.x, visited, &n, 16)))
        return from;
    // The surface move does not settle the height, so it is read from the last polygon visited,
    // where the move ended. If that lookup fails, the unsettled height stands.
    if (n > 0) {
        float height = out.y;
        if (dtStatusSucceed(query_->getPolyHeight(visited[n - 1], &out.x, &height)))
            out.y = height;
    }
    return out;
}

}  // namespace backend::bots
