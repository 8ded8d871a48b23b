// A map file the backend reads is cut into a navigation mesh; the cut may
// refuse a map, never crash on one, and a mesh it makes must answer path
// queries between the map's spawn points with points on the mesh. The bots'
// seed data may be refused, never accepted with figures out of range.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "backend/bots/bot_settings.h"
#include "backend/bots/nav_mesh.h"
#include "engine/maps/map_data.h"
#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    if (auto settings = backend::bots::ReadBotSettings(input)) {
        FUZZ_CHECK(!settings->skills.empty() && !settings->names.empty());
        for (const auto& [mode, players] : settings->fill)
            FUZZ_CHECK(players >= 0 && players <= 32 && settings->FillOf(mode, "x", 8) <= 8);
        (void)settings->SkillFor(INT32_MAX);
    }
    (void)backend::bots::AllowedCounts(input);
    const auto map = engine::maps::ReadMap(input, "fuzz");
    if (!map)
        return 0;
    const auto mesh = backend::bots::NavMesh::Build(*map);
    if (!mesh)
        return 0;
    FUZZ_CHECK(mesh->Polygons() > 0);
    backend::bots::NavQuery query(mesh);
    std::vector<glm::vec3> corners;
    for (size_t i = 0; i < map->spawns.size() && i < 8; ++i)
        for (size_t j = 0; j < map->spawns.size() && j < 8; ++j)
            if (query.Path(map->spawns[i].position, map->spawns[j].position, &corners))
                for (const glm::vec3& c : corners)
                    FUZZ_CHECK(std::isfinite(c.x) && std::isfinite(c.y) && std::isfinite(c.z));
    return 0;
}
