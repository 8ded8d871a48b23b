// Feeds any text to the start-up road's readers. The first byte picks one:
// 0 the base lists applied to their owners (achievements, abilities,
// contracts, maps, the front configuration), which accept or refuse the
// text and never throw; 1 the base data, which reads or fails with an
// engine::json::Error, its bought-pack list with std::invalid_argument;
// 2 a bought-pack list alone, whose ids join back into the same text.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/json/json_read.h"
#include "fuzz/fuzz_check.h"
#include "game/scenes/base_data_json_load_manager.h"
#include "game/scenes/base_json_load_manager.h"

namespace {

void BaseLists(const std::string& text) {
    const auto loader = BaseJsonLoadManager::Create();
    (void)loader->OnBaseLists(text);
}

void BaseData(std::string_view text) {
    try {
        const auto data = GameLogic::JSON::JSON_BaseData::FromText(text);
        if (data)
            (void)BaseDataJsonLoadManager::ParseBoughtPacks(data->bpa);
    } catch (const engine::json::Error&) {
    } catch (const std::invalid_argument&) {
    }
}

void BoughtPacks(std::string_view text) {
    try {
        const auto ids = BaseDataJsonLoadManager::ParseBoughtPacks(text);
        std::string joined;
        for (int32_t id : ids) {
            if (!joined.empty())
                joined += ',';
            joined += std::to_string(id);
        }
        // Every accepted list is plain decimals between single commas.
        if (text.find_first_not_of("0123456789,") == std::string_view::npos &&
            text.find(",0") == std::string_view::npos && (text.empty() || text[0] != '0'))
            FUZZ_CHECK(joined == text);
    } catch (const std::invalid_argument&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 3) {
        case 0:
            BaseLists(text);
            break;
        case 1:
            BaseData(text);
            break;
        default:
            BoughtPacks(text);
            break;
    }
    return 0;
}
