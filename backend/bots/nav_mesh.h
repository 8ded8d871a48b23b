#pragma once
// A battle map's navigation mesh, built with Recast from the map's solid
// shapes (the same colliders the sight test sees, plus the invisible edge
// blockers), and the path queries the bots walk by, with Detour.
//
// The ground under a team's gate carries that gate's flag, so a walker
// barred by the closed gate can leave it out (NavQuery::Bar).
//
// A mesh is read-only once built and shared by every room on its map; a
// query holds Detour's search state, so each user keeps its own.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/maps/map_data.h"

class dtNavMesh;
class dtNavMeshQuery;
class dtQueryFilter;

namespace backend::bots {

// Polygon flags: walkable ground, and the ground under the map's team gate
// i (for the first kMaxNavGates of them).
inline constexpr uint16_t kWalkFlag = 1;
inline constexpr size_t kMaxNavGates = 15;
constexpr uint16_t GateFlag(size_t gate) {
    return gate < kMaxNavGates ? static_cast<uint16_t>(2u << gate) : 0;
}

// The soldier the mesh is cut for.
struct NavAgent {
    float radius = 0.4f;
    float height = 1.8f;
    float climb = 1.3f;  // a step or a jump up
    float maxSlopeDeg = 45.0f;
};

class NavMesh {
public:
    // Null with the reason when the map has no walkable ground or is too
    // large to cut (a map file is outside input).
    static std::shared_ptr<const NavMesh> Build(const engine::maps::MapData& map,
                                                std::string* error = nullptr,
                                                const NavAgent& agent = {});
    ~NavMesh();
    NavMesh(const NavMesh&) = delete;
    NavMesh& operator=(const NavMesh&) = delete;

    const dtNavMesh& Detour() const { return *mesh_; }
    size_t Polygons() const { return polygons_; }
    const NavAgent& Agent() const { return agent_; }

private:
    NavMesh() = default;
    dtNavMesh* mesh_ = nullptr;
    size_t polygons_ = 0;
    NavAgent agent_;
};

// The solid shapes of a map as world triangles (three vertices each), the
// ground the mesh is cut from.
std::vector<glm::vec3> SolidTriangles(const engine::maps::MapData& map);

class NavQuery {
public:
    explicit NavQuery(std::shared_ptr<const NavMesh> mesh);
    ~NavQuery();
    NavQuery(const NavQuery&) = delete;
    NavQuery& operator=(const NavQuery&) = delete;

    // Leaves the ground of these gates (GateFlag bits) out of what follows.
    void Bar(uint16_t gateFlags);

    // The nearest point of the mesh within `reach` horizontally (and a soldier's
    // height vertically).
    std::optional<glm::vec3> Nearest(const glm::vec3& point, float reach = 3.0f);
    // The corners of a path from one point to another, the last one the goal
    // (or the nearest reachable point to it); false when no part of the mesh
    // joins them.
    bool Path(const glm::vec3& from, const glm::vec3& to, std::vector<glm::vec3>* corners);
    // True when the path found ends at the goal itself.
    bool Reaches(const glm::vec3& from, const glm::vec3& to);
    // Where a walker from `from` towards `to` ends up staying on the mesh.
    glm::vec3 Slide(const glm::vec3& from, const glm::vec3& to);

private:
    std::shared_ptr<const NavMesh> mesh_;
    dtNavMeshQuery* query_ = nullptr;
    std::unique_ptr<dtQueryFilter> filter_;
};

}  // namespace backend::bots
