// Feeds a "cnf" array (any JSON text) to the front configuration. Nothing may
// escape Update; an item reads the same after being written back; a clan
// price text reads, reads as nothing, or fails with std::invalid_argument,
// and the prices Update keeps are those of the last item that read.

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/core/statics.h"
#include "engine/json/json_read.h"
#include "fuzz/fuzz_check.h"
#include "game/foundation/configuration.h"

using Cost = Configuration::JSON_ClanActionCost;
using GameLogic::JSON::JSON_FrontConfig;
using Json = nlohmann::json;

namespace {

// What a price text gives: a price, nothing, or a failure (nullopt outside).
std::optional<std::optional<Cost>> ReadCost(std::string_view text) {
    try {
        std::optional<Cost> cost = Cost::FromJsonText(text);
        if (cost) {
            const Json written = {{"vcur", cost->vcur}, {"rcur", cost->rcur}};
            FUZZ_CHECK(Cost::FromJsonText(written.dump()) == cost);
        }
        return cost;
    } catch (const std::invalid_argument&) {
        return std::nullopt;
    } catch (const engine::json::Error&) {
        return std::nullopt;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::Log::SetEnabled(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Json cnf = Json::parse(data, data + size, nullptr, false);
    if (cnf.is_discarded())
        return 0;

    std::optional<Cost> creation;
    std::optional<Cost> nameTag;
    if (cnf.is_array()) {
        for (const Json& element : cnf) {
            const engine::json::Context ctx("a front item");
            std::optional<JSON_FrontConfig> item;
            try {
                item = JSON_FrontConfig::FromJson(element, ctx);
            } catch (const engine::json::Error&) {
                continue;  // a bad item is skipped by the reader
            }
            const JSON_FrontConfig again =
                JSON_FrontConfig::FromJson(Json{{"i", item->i}, {"v", item->v}}, ctx);
            FUZZ_CHECK(again.i == item->i && again.v == item->v);
            if (item->i != 110 && item->i != 111)
                continue;
            const auto cost = ReadCost(item->v);
            if (cost && *cost)
                (item->i == 110 ? creation : nameTag) = **cost;
        }
    }

    Configuration::Update(cnf);
    FUZZ_CHECK(Configuration::ClanCreationCost() == creation);
    FUZZ_CHECK(Configuration::ClanNameTagChangingCost() == nameTag);
    Configuration::BuildType();
    engine::Statics::ResetAll();
    return 0;
}
