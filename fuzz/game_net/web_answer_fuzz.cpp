// Feeds arbitrary text to the readers of the web answers that carry signed
// requests and item ids. A missing or mistyped member may throw its named
// error (a std::runtime_error); nothing else may escape or crash.

#include <cstdint>
#include <stdexcept>
#include <string_view>

#include <nlohmann/json.hpp>

#include "game/net/json_gm_request_response.h"
#include "game/net/json_helper.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        if (auto typed = GameLogic::JSON::JSON_GMRequestResponse::FromText(text))
            (void)typed->ToString();
    } catch (const std::runtime_error&) {
    }
    const nlohmann::json answer = nlohmann::json::parse(text, nullptr, false);
    if (answer.is_discarded())
        return 0;
    (void)JSONHelper::IsResultTrue(answer);
    using Parse = void (*)(const nlohmann::json&);
    const Parse readers[] = {
        [](const nlohmann::json& j) { (void)JSONHelper::ParseUpgradeID(j); },
        [](const nlohmann::json& j) { (void)JSONHelper::ParseWeaponID(j); },
        [](const nlohmann::json& j) { (void)JSONHelper::ParseWearID(j); },
        [](const nlohmann::json& j) { (void)JSONHelper::ParseTauntID(j); },
        [](const nlohmann::json& j) { (void)JSONHelper::ParseEnhancerID(j); },
    };
    for (Parse parse : readers) {
        try {
            parse(answer);
        } catch (const std::runtime_error&) {
        }
    }
    return 0;
}
