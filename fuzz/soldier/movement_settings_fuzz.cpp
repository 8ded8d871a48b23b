// Feeds arbitrary bytes, as a realtime value, to the reader of a player's
// movement settings (the battle parameters of the actor data), in both
// formats. The reader may refuse a mistyped value with its own error; any
// other exception, a crash or a sanitizer finding is a fault.

#include <cstdint>
#include <span>

#include "engine/core/log.h"
#include "engine/realtime/codec.h"
#include "engine/realtime/value.h"
#include "game/soldier/control/soldier_control_settings.h"

namespace rt = engine::realtime;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        engine::Log::SetEnabled(false);
        return true;
    }();
    (void)quiet;
    rt::Value value;
    if (!rt::DecodeValue(std::span<const uint8_t>(data, size), value))
        return 0;
    const rt::Table* table = value.If<rt::Table>();
    if (!table)
        return 0;
    try {
        const SoldierControlSettings settings(*table);
        // Every stance's speed can be asked for.
        for (const bool walk : {false, true})
            for (const bool crouch : {false, true})
                (void)settings.GetSpeed(walk, crouch);
        (void)settings.Clone();
    } catch (const rt::ValueError&) {
    }
    return 0;
}
