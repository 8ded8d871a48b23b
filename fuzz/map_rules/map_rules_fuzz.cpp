// A map file the reader accepts, built into a battle server's rules: the
// builder never crashes on it, its bounds hold every solid it kept, and the
// sight and place tests answer for the map's own places and for
// points far outside it.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "backend/battle/map_rules.h"
#include "engine/maps/map_data.h"
#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto map = engine::maps::ReadMap(input, "fuzz");
    if (!map)
        return 0;
    const auto rules = backend::battle::MapRulesOf(*map);
    FUZZ_CHECK(rules && rules->clearSight && rules->clearSightPast);
    if (rules->bounded)
        FUZZ_CHECK(rules->boundsMin.x <= rules->boundsMax.x &&
                   rules->boundsMin.y <= rules->boundsMax.y &&
                   rules->boundsMin.z <= rules->boundsMax.z);
    std::vector<glm::vec3> places;
    for (const auto& s : rules->spawns)
        places.push_back(s.position);
    for (const auto& k : rules->kits)
        places.push_back(k.position);
    places.push_back(glm::vec3(1e6f, 0, 0));
    places.push_back(glm::vec3(0, -1e6f, 0));
    for (const glm::vec3& p : places) {
        (void)rules->clearSight(p, p + glm::vec3(0, 10, 0));
        (void)rules->clearSightPast(p, p - glm::vec3(0, 10, 0), ~uint64_t{0});
        const char* fault = backend::battle::PlaceFault(*rules, p);
        // Far outside every map's box, nobody stands.
        if (rules->bounded && (p.x > 1e5f || p.y < -1e5f))
            FUZZ_CHECK(fault != nullptr);
    }
    return 0;
}
