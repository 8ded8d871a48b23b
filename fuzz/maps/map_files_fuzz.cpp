// Map files reach the client inside a downloaded bundle. The reader may
// refuse an input, never crash on it; a map it accepts must hold only what
// its users can walk without checks of their own: parents before children,
// layers 0..31, mesh indices inside their vertices, gates naming objects.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/maps/map_data.h"
#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto map = engine::maps::ReadMap(input, "fuzz");
    if (!map)
        return 0;
    for (size_t i = 0; i < map->objects.size(); ++i) {
        const engine::maps::MapObject& o = map->objects[i];
        FUZZ_CHECK(o.parent >= -1 && o.parent < static_cast<int32_t>(i));
        FUZZ_CHECK(o.layer >= 0 && o.layer < 32);
        for (uint32_t t : o.shape.triangles)
            FUZZ_CHECK(t < o.shape.vertices.size());
        (void)map->WorldMatrix(i);
    }
    for (const engine::maps::Gate& g : map->gates)
        FUZZ_CHECK(map->Find(g.door) >= 0);
    return 0;
}
