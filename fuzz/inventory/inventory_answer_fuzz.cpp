// Feeds arbitrary text to the inventory answer's reader. A failure is the
// typed reader's Error, never anything else; a text that reads, reads the
// same twice.

#include <cstdint>
#include <string_view>

#include "engine/json/json_read.h"
#include "fuzz/fuzz_check.h"
#include "game/profile/json_inventory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const auto a = GameLogic::JSON::JSON_Inventory::Parse(text);
        const auto b = GameLogic::JSON::JSON_Inventory::Parse(text);
        FUZZ_CHECK(a.has_value() == b.has_value());
        if (a) {
            FUZZ_CHECK(a->result == b->result && a->st == b->st);
            FUZZ_CHECK(a->data.has_value() == b->data.has_value());
            if (a->data && b->data) {
                FUZZ_CHECK(a->data->ch.has_value() == b->data->ch.has_value());
                FUZZ_CHECK(!a->data->we || a->data->we->size() == b->data->we->size());
            }
        }
    } catch (const engine::json::Error&) {
    }
    return 0;
}
